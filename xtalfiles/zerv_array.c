/* Type-blind growable arrays with their size and capacity in front of the elements. */

#include "xtalfiles/zerv_array.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "xtalfiles/library_utils.h"

/* Keeps arrays of any element type in one heap block: an eight-byte header with the size and
   capacity, then the elements. The caller holds a pointer to the first element, and header_of
   steps back from it to reach the counts. One of the two new routines must create an array before
   the others can work on it. Appending and inserting grow through zervarray_resize_, which may
   move the block and rewrite the caller's pointer, so other copies of that pointer go stale. */
typedef struct {
  int32_t size;
  int32_t capacity;
} ArrayHeader;

/* Must equal the size of ArrayHeader, two 32-bit ints, because header_of subtracts it and
   set_block adds it. */
#define HEADER_BYTES 8

static char **handle_of(void *handle_address) { return (char **)handle_address; }

static ArrayHeader *header_of(void *handle_address) {
  return (ArrayHeader *)(*handle_of(handle_address) - HEADER_BYTES);
}

/* Block bytes for a capacity; a size that cannot be represented ends the program like a
 * failed allocation would. */
static size_t block_bytes(int capacity, size_t element_size) {
  /* The limit is divided rather than the product formed, so the test itself cannot wrap around. */
  if (capacity < 0 || (element_size && (size_t)capacity > (SIZE_MAX - HEADER_BYTES) / element_size)) {
    fputs("zervarray: array size out of range\n", stderr);
    abort();
  }
  return (size_t)capacity * element_size + HEADER_BYTES;
}

/* The capacity the growth rule gives for n elements, limited to what an int holds. */
static int grown_capacity(int n) {
  /* A fifth more plus two: n = 10 gives 14 and n = 0 gives 2. The long long keeps n * 12 from
     overflowing an int. */
  long long capacity = (long long)n * 12 / 10 + 2;
  return capacity > INT_MAX ? INT_MAX : (int)capacity;
}

static void set_block(void *handle_address, ArrayHeader *block) {
  *handle_of(handle_address) = (char *)block + HEADER_BYTES;
}

void zervarray_new_(void *handle_address) {
  ArrayHeader *block = (ArrayHeader *)zerv_utils_malloc(HEADER_BYTES);
  block->size = 0;
  block->capacity = 0;
  set_block(handle_address, block);
}

/* The n elements count as present at once but are not initialised here. */
void zervarray_new_size_(void *handle_address, int n, size_t element_size) {
  int capacity = grown_capacity(n);
  ArrayHeader *block = (ArrayHeader *)zerv_utils_malloc(block_bytes(capacity, element_size));
  block->size = n;
  block->capacity = capacity;
  set_block(handle_address, block);
}

/* Shrinking only lowers the size and keeps the block, so later growth up to the old capacity needs
   no reallocation. */
void zervarray_resize_(void *handle_address, int n, size_t element_size) {
  ArrayHeader *block = header_of(handle_address);
  if (block->capacity < n) {
    int capacity = grown_capacity(n);
    block = (ArrayHeader *)zerv_utils_realloc(block, block_bytes(capacity, element_size));
    block->capacity = capacity;
    set_block(handle_address, block);
  }
  block->size = n;
}

/* Takes the capacity exactly, without the growth rule. It may also shrink the block, and then the
   size is cut to match. */
void zervarray_reserve_(void *handle_address, int capacity, size_t element_size) {
  ArrayHeader *block = header_of(handle_address);
  block = (ArrayHeader *)zerv_utils_realloc(block, block_bytes(capacity, element_size));
  block->capacity = capacity;
  if (block->size > capacity) block->size = capacity;
  set_block(handle_address, block);
}

static int checked_sum(int size, int count) {
  long long n = (long long)size + count;
  if (n > INT_MAX) {
    fputs("zervarray: array size out of range\n", stderr);
    abort();
  }
  return (int)n;
}

/* The element must not lie inside this array, since the resize may move the block before the copy
   is made. */
void zervarray_append_(void *handle_address, const void *element, size_t element_size) {
  int n = checked_sum(header_of(handle_address)->size, 1);
  zervarray_resize_(handle_address, n, element_size);
  memcpy(*handle_of(handle_address) + (size_t)(n - 1) * element_size, element, element_size);
}

void zervarray_append_n_(void *handle_address, const void *element, int count,
                         size_t element_size) {
  int old = header_of(handle_address)->size;
  zervarray_resize_(handle_address, checked_sum(old, count), element_size);
  char *data = *handle_of(handle_address);
  for (int i = 0; i < count; i++) memcpy(data + (size_t)(old + i) * element_size, element, element_size);
}

void zervarray_append_list_(void *handle_address, const void *list, int count,
                            size_t element_size) {
  int old = header_of(handle_address)->size;
  zervarray_resize_(handle_address, checked_sum(old, count), element_size);
  if (count > 0)
    memcpy(*handle_of(handle_address) + (size_t)old * element_size, list, (size_t)count * element_size);
}

void zervarray_insert_(void *handle_address, int index, const void *element, size_t element_size) {
  int old = header_of(handle_address)->size;
  zervarray_resize_(handle_address, checked_sum(old, 1), element_size);
  char *data = *handle_of(handle_address);
  /* The ranges overlap, hence memmove. Inserting at 1 into three elements shifts two of them up. */
  memmove(data + (size_t)(index + 1) * element_size, data + (size_t)index * element_size,
          (size_t)(old - index) * element_size);
  memcpy(data + (size_t)index * element_size, element, element_size);
}

void zervarray_delete_ordered_(void *handle_address, int index, size_t element_size) {
  ArrayHeader *block = header_of(handle_address);
  char *data = *handle_of(handle_address);
  memmove(data + (size_t)index * element_size, data + (size_t)(index + 1) * element_size,
          (size_t)(block->size - index - 1) * element_size);
  block->size--;
}

/* Does not keep the order: the last element fills the gap, so deleting index 1 of a, b, c, d
   leaves a, d, c. */
void zervarray_delete_(void *handle_address, int index, size_t element_size) {
  ArrayHeader *block = header_of(handle_address);
  char *data = *handle_of(handle_address);
  if (index != block->size - 1)
    memcpy(data + (size_t)index * element_size, data + (size_t)(block->size - 1) * element_size,
           element_size);
  block->size--;
}

void zervarray_delete_last_(void *handle_address) { header_of(handle_address)->size--; }

int zervarray_size_(void *handle_address) { return header_of(handle_address)->size; }

/* The allocation starts at the header, so the caller's own pointer must never be passed to free.
   That pointer is not cleared. */
void zervarray_free_(void *handle_address) { free(header_of(handle_address)); }
