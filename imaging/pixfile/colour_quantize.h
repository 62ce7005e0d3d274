#ifndef QEL_PIXFILE_COLOUR_QUANTIZE_H
#define QEL_PIXFILE_COLOUR_QUANTIZE_H

#include <cstdint>
#include <vector>

#include "qel_export.h"

// A node of the octree over the RGB cube used by ColourQuantize. Leaves at depth 8 hold the
// pixels themselves; pruning moves them up into the parent. The tree owns its nodes.
class QEL_EXPORT ColourNode {
 public:
  ColourNode();
  ColourNode(int rmin, int gmin, int bmin, int rmax, int gmax, int bmax, int depth);
  ~ColourNode();
  ColourNode(ColourNode const&) = delete;
  ColourNode& operator=(ColourNode const&) = delete;

  bool Contains(int r, int g, int b) const;
  void AddPixel(int r, int g, int b, unsigned long position);
  // Appends every node of the subtree that holds pixels, in pre-order.
  void GetN2(std::vector<ColourNode*>& nodes);
  // Squared distances of the pixels held by the children from this box's centre.
  uint32_t GetChildrenE() const;
  // Mean red, green and blue of the held pixels; (0, 0, 0) when none are held.
  std::vector<unsigned char> GetAverage() const;
  // Merges this node's pixels into its parent while the running colour count is above floor;
  // a parent that held nothing is appended to new_colours. The two-argument form uses 256.
  void PruneMyBranch(unsigned long& ncolours, std::vector<ColourNode*>& new_colours);
  void PruneMyBranch(unsigned long& ncolours, std::vector<ColourNode*>& new_colours,
                     unsigned long floor);

  unsigned long ntotal;
  unsigned long nheld;
  std::vector<unsigned char> reds;
  std::vector<unsigned char> greens;
  std::vector<unsigned char> blues;
  std::vector<unsigned long> pixel_indices;
  int rmax, gmax, bmax;
  int rmin, gmin, bmin;
  std::vector<ColourNode*> children;
  ColourNode* parent;
  int depth;
};

// Reduces an RGB image (3 bytes per pixel, top row first) to at most max_colours colours.
// Releases *indices if set, then hands back a new width x height buffer of palette indices
// (released by the caller with delete[]) and the palette, 3 bytes per colour. Returns 0.
QEL_EXPORT int ColourQuantize(int width, int height, unsigned char const* rgb,
                              unsigned int max_colours, unsigned char*& indices,
                              std::vector<unsigned char>& palette);

#endif
