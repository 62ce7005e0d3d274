#ifndef QEL_XTALFILES_ZERV_ARRAY_H
#define QEL_XTALFILES_ZERV_ARRAY_H

/* Type-blind growable arrays. The caller keeps a plain pointer to the elements; the element
 * count and the capacity (two 32-bit ints) sit just in front of them. Every routine takes the
 * address of that pointer, because growing may move the block. */

#include <stddef.h>

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* handle_address is the address of the caller's element pointer (for example &values). */
QEL_EXPORT void zervarray_new_(void *handle_address);
QEL_EXPORT void zervarray_new_size_(void *handle_address, int n, size_t element_size);
QEL_EXPORT void zervarray_resize_(void *handle_address, int n, size_t element_size);
QEL_EXPORT void zervarray_reserve_(void *handle_address, int capacity, size_t element_size);
QEL_EXPORT void zervarray_append_(void *handle_address, const void *element, size_t element_size);
QEL_EXPORT void zervarray_append_n_(void *handle_address, const void *element, int count,
                                    size_t element_size);
QEL_EXPORT void zervarray_append_list_(void *handle_address, const void *list, int count,
                                       size_t element_size);
QEL_EXPORT void zervarray_insert_(void *handle_address, int index, const void *element,
                                  size_t element_size);
QEL_EXPORT void zervarray_delete_ordered_(void *handle_address, int index, size_t element_size);
QEL_EXPORT void zervarray_delete_(void *handle_address, int index, size_t element_size);
QEL_EXPORT void zervarray_delete_last_(void *handle_address);
QEL_EXPORT int zervarray_size_(void *handle_address);
QEL_EXPORT void zervarray_free_(void *handle_address);

#ifdef __cplusplus
}
#endif

#endif
