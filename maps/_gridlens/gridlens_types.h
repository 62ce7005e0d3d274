#ifndef QEL_MAPS_GRIDLENS_MODULE_TYPES_H
#define QEL_MAPS_GRIDLENS_MODULE_TYPES_H

// The module's wrapped types, registered once per process in table order.

#include <vector>

#include "support/pyobjref/pyobjref.h"

namespace gridlens {

struct Types {
  qelpy::TypeInfo* primitive_list;
  qelpy::TypeInfo* displayobject_list;
  qelpy::TypeInfo* doublep;
  qelpy::TypeInfo* xmap;
  qelpy::TypeInfo* floata;
  qelpy::TypeInfo* matrix_list;
  qelpy::TypeInfo* realtypep;
  qelpy::TypeInfo* text_pointer;
  qelpy::TypeInfo* text;
  qelpy::TypeInfo* double_pointer;
  qelpy::TypeInfo* qelxmap;
  qelpy::TypeInfo* intp;
  qelpy::TypeInfo* realtype_pointer;
  qelpy::TypeInfo* volume;
  qelpy::TypeInfo* displayobject;
  qelpy::TypeInfo* double_list;
  qelpy::TypeInfo* floatp;
  qelpy::TypeInfo* text_list;
  qelpy::TypeInfo* cartesian;
  qelpy::TypeInfo* billboard;
  qelpy::TypeInfo* billboard_pointer;
  qelpy::TypeInfo* lighting;
  qelpy::TypeInfo* primitive;
  qelpy::TypeInfo* int_list;
  qelpy::TypeInfo* qelmap;
  qelpy::TypeInfo* double_list_list;
  qelpy::TypeInfo* doublea;
  qelpy::TypeInfo* plane;
  qelpy::TypeInfo* matrix;
  qelpy::TypeInfo* int_list_list;
  qelpy::TypeInfo* clipper_xmap;
  qelpy::TypeInfo* realtypea;
  qelpy::TypeInfo* quat;
  qelpy::TypeInfo* field;
  qelpy::TypeInfo* cartesian_list;
  qelpy::TypeInfo* float_pointer;
  qelpy::TypeInfo* int_pointer;
  qelpy::TypeInfo* inta;
  qelpy::TypeInfo* billboard_list;
  qelpy::TypeInfo* ofstream;
};

// Valid once the module has been initialised.
Types const& T();

// The families of entries, each appended in table order.
void AppendDrawSorted(std::vector<PyMethodDef>* table);
void AppendDisplayobjectEntries(std::vector<PyMethodDef>* table);
void AppendClipMapPoints(std::vector<PyMethodDef>* table);
void AppendVectorProxies(std::vector<PyMethodDef>* table);
// QelMap's, then XMap's and QelXMap's; installs the translation of clipper's messages.
void AppendMapEntries(std::vector<PyMethodDef>* table);

}  // namespace gridlens

#endif
