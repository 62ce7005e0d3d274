#ifndef QEL_ATOMCOLOUR_ATOMTINT_MODULE_POINTER_FAMILY_H
#define QEL_ATOMCOLOUR_ATOMTINT_MODULE_POINTER_FAMILY_H

// Native storage for plain numbers handed to scripts: cells of one value and arrays of n.
// Cells start at 0; arrays are cleared, a negative count making an empty one, and their lengths
// are recorded for the scripting entries' bounds until they are deleted. The cast and
// frompointer functions, and the relabelling pair, return their argument.

#include "qel_export.h"

QEL_EXPORT int* new_intp();
QEL_EXPORT void delete_intp(int* p);
QEL_EXPORT void intp_assign(int* p, int value);
QEL_EXPORT int intp_value(int* p);
QEL_EXPORT int* intp_cast(int* p);
QEL_EXPORT int* intp_frompointer(int* p);

QEL_EXPORT double* new_doublep();
QEL_EXPORT void delete_doublep(double* p);
QEL_EXPORT void doublep_assign(double* p, double value);
QEL_EXPORT double doublep_value(double* p);
QEL_EXPORT double* doublep_cast(double* p);
QEL_EXPORT double* doublep_frompointer(double* p);

QEL_EXPORT double* new_realtypep();
QEL_EXPORT void delete_realtypep(double* p);
QEL_EXPORT void realtypep_assign(double* p, double value);
QEL_EXPORT double realtypep_value(double* p);
QEL_EXPORT double* realtypep_cast(double* p);
QEL_EXPORT double* realtypep_frompointer(double* p);

QEL_EXPORT float* new_floatp();
QEL_EXPORT void delete_floatp(float* p);
QEL_EXPORT void floatp_assign(float* p, float value);
QEL_EXPORT float floatp_value(float* p);
QEL_EXPORT float* floatp_cast(float* p);
QEL_EXPORT float* floatp_frompointer(float* p);

QEL_EXPORT int* new_inta(int n);
QEL_EXPORT void delete_inta(int* p);
QEL_EXPORT int inta_getitem(int* p, int i);
QEL_EXPORT void inta_setitem(int* p, int i, int value);
QEL_EXPORT int* inta_cast(int* p);
QEL_EXPORT int* inta_frompointer(int* p);

QEL_EXPORT double* new_doublea(int n);
QEL_EXPORT void delete_doublea(double* p);
QEL_EXPORT double doublea_getitem(double* p, int i);
QEL_EXPORT void doublea_setitem(double* p, int i, double value);
QEL_EXPORT double* doublea_cast(double* p);
QEL_EXPORT double* doublea_frompointer(double* p);

QEL_EXPORT double* new_realtypea(int n);
QEL_EXPORT void delete_realtypea(double* p);
QEL_EXPORT double realtypea_getitem(double* p, int i);
QEL_EXPORT void realtypea_setitem(double* p, int i, double value);
QEL_EXPORT double* realtypea_cast(double* p);
QEL_EXPORT double* realtypea_frompointer(double* p);

QEL_EXPORT float* new_floata(int n);
QEL_EXPORT void delete_floata(float* p);
QEL_EXPORT float floata_getitem(float* p, int i);
QEL_EXPORT void floata_setitem(float* p, int i, float value);
QEL_EXPORT float* floata_cast(float* p);
QEL_EXPORT float* floata_frompointer(float* p);

QEL_EXPORT double* double_to_realtype(double* p);
QEL_EXPORT double* realtype_to_double(double* p);

#endif
