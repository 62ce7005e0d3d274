/*
 * Checks a growable array that its callers hold as a plain pointer to the first element, with size
 * and capacity stored just in front of it. The calls take the address of that pointer, since
 * growing may move the block. Size and capacity are read straight from memory, so the tests pin
 * the growth rule as well as the contents. An array begins with zervarray_new_ or
 * zervarray_new_size_, which set the pointer, and ends with zervarray_free_.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "xtalfiles/zerv_array.h"

namespace {

// The header in front of the elements: size, then capacity.
int Capacity(void* elements) { return static_cast<const int32_t*>(elements)[-1]; }
int Size(void* elements) { return static_cast<const int32_t*>(elements)[-2]; }

std::vector<int> Contents(int* a) { return std::vector<int>(a, a + zervarray_size_(&a)); }

TEST(GrowableArray, CapacityFollowsTheGrowthRule) {
  int* a;
  zervarray_new_(&a);
  EXPECT_EQ(zervarray_size_(&a), 0);
  EXPECT_EQ(Capacity(a), 0);
  // Appending one at a time reallocates at sizes 1, 4, 7, 11, 16, 22.
  const struct {
    int size, capacity;
  } steps[] = {{1, 3}, {3, 3}, {4, 6}, {6, 6}, {7, 10}, {10, 10}, {11, 15}, {16, 21}, {22, 28}};
  // An append that finds no room sets the capacity to n * 12 / 10 + 2 for the new size n, in whole
  // numbers: 4 gives 4 + 2 = 6 and 7 gives 8 + 2 = 10. Here n is both the count and the next
  // value, so element i must end up as i.
  int n = 0;
  for (auto const& s : steps) {
    while (n < s.size) {
      zervarray_append_(&a, &n, sizeof n);
      n++;
    }
    EXPECT_EQ(Size(a), s.size);
    EXPECT_EQ(Capacity(a), s.capacity) << s.size;
  }
  for (int i = 0; i < n; i++) EXPECT_EQ(a[i], i);
  zervarray_free_(&a);
}

TEST(GrowableArray, NewSizeResizeAndReserve) {
  double* d;
  zervarray_new_size_(&d, 10, sizeof(double));
  EXPECT_EQ(Size(d), 10);
  EXPECT_EQ(Capacity(d), 14);
  for (int i = 0; i < 10; i++) d[i] = i;
  double* before = d;
  zervarray_resize_(&d, 4, sizeof(double));  // shrinking only lowers the size
  EXPECT_EQ(d, before);
  EXPECT_EQ(Size(d), 4);
  EXPECT_EQ(Capacity(d), 14);
  zervarray_resize_(&d, 20, sizeof(double));
  EXPECT_EQ(Capacity(d), 26);
  EXPECT_EQ(d[3], 3.0);
  zervarray_reserve_(&d, 2, sizeof(double));  // below the size: the size is cut
  EXPECT_EQ(Size(d), 2);
  EXPECT_EQ(Capacity(d), 2);
  EXPECT_EQ(d[1], 1.0);
  zervarray_reserve_(&d, 50, sizeof(double));
  EXPECT_EQ(Size(d), 2);
  // Reserving takes the number as it stands, whereas resizing to 20 above added spare room: 24 + 2
  // = 26.
  EXPECT_EQ(Capacity(d), 50);
  zervarray_free_(&d);
}

TEST(GrowableArray, AppendInsertAndDelete) {
  int* a;
  zervarray_new_(&a);
  int seven = 7;
  zervarray_append_n_(&a, &seven, 3, sizeof(int));
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 7, 7}));
  const int list[] = {1, 2, 3};
  zervarray_append_list_(&a, list, 3, sizeof(int));
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 7, 7, 1, 2, 3}));
  int nine = 9;
  zervarray_insert_(&a, 0, &nine, sizeof(int));
  EXPECT_EQ(Contents(a), (std::vector<int>{9, 7, 7, 7, 1, 2, 3}));
  zervarray_insert_(&a, zervarray_size_(&a), &seven, sizeof(int));  // at the size: appends
  EXPECT_EQ(Contents(a), (std::vector<int>{9, 7, 7, 7, 1, 2, 3, 7}));
  zervarray_delete_ordered_(&a, 1, sizeof(int));
  EXPECT_EQ(Contents(a), (std::vector<int>{9, 7, 7, 1, 2, 3, 7}));
  zervarray_delete_(&a, 0, sizeof(int));  // the last element fills the hole
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 7, 7, 1, 2, 3}));
  zervarray_delete_(&a, 5, sizeof(int));  // the last one itself
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 7, 7, 1, 2}));
  zervarray_delete_last_(&a);
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 7, 7, 1}));
  zervarray_free_(&a);

  int* b;
  zervarray_new_(&b);
  for (int v : {10, 11, 12}) zervarray_append_(&b, &v, sizeof v);
  // Distinct values show what moved: 12 jumps into the hole and the order is lost.
  zervarray_delete_(&b, 0, sizeof(int));
  EXPECT_EQ(Contents(b), (std::vector<int>{12, 11}));
  zervarray_free_(&b);
}

// Thirteen bytes is no multiple of a word, and inserting at the front shifts the whole array each
// time. Checking the first and last byte of an element catches a shift by a wrong size. Element i
// was inserted at step 39 - i.
TEST(GrowableArray, ElementsOfAnySize) {
  struct Wide {
    char text[13];
  };
  Wide* w;
  zervarray_new_(&w);
  for (int i = 0; i < 40; i++) {
    Wide e{};
    e.text[0] = static_cast<char>('a' + i % 26);
    e.text[12] = static_cast<char>(i);
    zervarray_insert_(&w, 0, &e, sizeof e);
  }
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(w[i].text[0], 'a' + (39 - i) % 26);
    EXPECT_EQ(w[i].text[12], 39 - i);
  }
  zervarray_free_(&w);
}

TEST(GrowableArray, LargeSizesDoNotOverflowTheCapacity) {
  // n * 12 overflows an int above about 178 million elements.
  char* big;
  zervarray_new_size_(&big, 200000000, 1);
  EXPECT_EQ(Size(big), 200000000);
  EXPECT_EQ(Capacity(big), 240000002);
  // Touching the last element shows that the block really reaches that far.
  big[199999999] = 1;
  zervarray_free_(&big);
}

TEST(GrowableArrayDeathTest, AnAllocationThatCannotBeMadeEndsTheProgram) {
  char* a;
  zervarray_new_(&a);
  // The death checks run in a child process, so the array here stays valid for the free below. The
  // first request, over 10^15 bytes, fails in the allocator; the second does not even fit a size_t
  // and has its own message.
  EXPECT_DEATH(zervarray_resize_(&a, 2000000000, 1 << 20), "Failure in zerv_utils_realloc");
  EXPECT_DEATH(zervarray_resize_(&a, 2147483647, SIZE_MAX / 4), "out of range");
  zervarray_free_(&a);
}

}  // namespace
