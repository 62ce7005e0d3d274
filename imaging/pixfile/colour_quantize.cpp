/*
 * Reduces the colours of an RGB image by sorting its pixels into an octree over the colour cube
 * and folding branches together until few enough nodes hold pixels. Pixels travel with their
 * running number in the image, first down to a leaf and then upwards again as branches are pruned.
 * A work list names the nodes that hold pixels, and its length is the current number of colours.
 * Passes over that list merge nodes whose parents spread little in colour, raising the limit
 * between passes. What is left in the list becomes the palette, and the pixel numbers turn each
 * node's place in it into the output indices.
 */
#include "imaging/pixfile/colour_quantize.h"

#include <cstdio>

#include "imaging/pixfile/image_size.h"

ColourNode::ColourNode() : ColourNode(0, 0, 0, 255, 255, 255, 0) {}

ColourNode::ColourNode(int rmin_, int gmin_, int bmin_, int rmax_, int gmax_, int bmax_, int depth_)
    : ntotal(0),
      nheld(0),
      rmax(rmax_),
      gmax(gmax_),
      bmax(bmax_),
      rmin(rmin_),
      gmin(gmin_),
      bmin(bmin_),
      parent(nullptr),
      depth(depth_) {}

ColourNode::~ColourNode() {
  for (ColourNode* child : children) delete child;
}

bool ColourNode::Contains(int r, int g, int b) const {
  return r >= rmin && r <= rmax && g >= gmin && g <= gmax && b >= bmin && b <= bmax;
}

// Both counters go up before the descent; nheld is taken back once a child accepts the pixel, so
// it stays equal to the length of this node's own vectors while ntotal counts what passed through.
// The eight children are made on the first pixel that needs them. The root spans 256 values a side
// at depth 0 and each level halves that, so a box at depth 8 is a single colour.
void ColourNode::AddPixel(int r, int g, int b, unsigned long position) {
  ++ntotal;
  ++nheld;
  if (depth <= 7) {
    if (children.empty()) {
      // The midpoint belongs to the upper half: 0 to 255 gives 128 and splits into 0-127 and
      // 128-255, so the children neither overlap nor leave a gap.
      const int rmid = (rmin + rmax + 1) / 2, gmid = (gmin + gmax + 1) / 2,
                bmid = (bmin + bmax + 1) / 2;
      for (int k = 0; k < 8; ++k) {
        // The bits of k choose the halves: k = 5 is upper red, lower green and upper blue.
        const bool rh = k & 1, gh = k & 2, bh = k & 4;
        ColourNode* child = new ColourNode(rh ? rmid : rmin, gh ? gmid : gmin, bh ? bmid : bmin,
                                           rh ? rmax : rmid - 1, gh ? gmax : gmid - 1,
                                           bh ? bmax : bmid - 1, depth + 1);
        child->parent = this;
        children.push_back(child);
      }
    }
    for (ColourNode* child : children) {
      if (child->Contains(r, g, b)) {
        child->AddPixel(r, g, b, position);
        --nheld;
        return;
      }
    }
  }
  // Leaves keep their pixels; so does a node whose box misses the pixel, rather than lose it.
  reds.push_back(static_cast<unsigned char>(r));
  greens.push_back(static_cast<unsigned char>(g));
  blues.push_back(static_cast<unsigned char>(b));
  pixel_indices.push_back(position);
}

void ColourNode::GetN2(std::vector<ColourNode*>& nodes) {
  if (nheld) nodes.push_back(this);
  for (ColourNode* child : children) child->GetN2(nodes);
}

uint32_t ColourNode::GetChildrenE() const {
  if (children.empty()) return 0;
  // This is the same midpoint as used for splitting. In a box of 0 to 1 a side the centre is 1, so
  // a held pixel (0, 0, 0) adds 3 and (1, 1, 1) adds nothing. Pixels held further down than the
  // direct children are not counted.
  const int cr = (rmin + rmax + 1) / 2, cg = (gmin + gmax + 1) / 2, cb = (bmin + bmax + 1) / 2;
  uint32_t e = 0;
  for (const ColourNode* child : children) {
    for (size_t i = 0; i < child->reds.size(); ++i) {
      const int dr = child->reds[i] - cr, dg = child->greens[i] - cg, db = child->blues[i] - cb;
      e += uint32_t(dr * dr + dg * dg + db * db);
    }
  }
  return e;
}

std::vector<unsigned char> ColourNode::GetAverage() const {
  std::vector<unsigned char> mean(3, 0);
  const size_t n = reds.size();
  if (n == 0) return mean;
  unsigned long long sr = 0, sg = 0, sb = 0;
  for (size_t i = 0; i < n; ++i) {
    sr += reds[i];
    sg += greens[i];
    sb += blues[i];
  }
  // The division truncates: reds 10 and 13 average to 11.
  mean[0] = static_cast<unsigned char>(sr / n);
  mean[1] = static_cast<unsigned char>(sg / n);
  mean[2] = static_cast<unsigned char>(sb / n);
  return mean;
}

void ColourNode::PruneMyBranch(unsigned long& ncolours, std::vector<ColourNode*>& new_colours) {
  PruneMyBranch(ncolours, new_colours, 256);
}

void ColourNode::PruneMyBranch(unsigned long& ncolours, std::vector<ColourNode*>& new_colours,
                               unsigned long floor) {
  if (ncolours <= floor || !parent) return;
  parent->reds.insert(parent->reds.end(), reds.begin(), reds.end());
  parent->greens.insert(parent->greens.end(), greens.begin(), greens.end());
  parent->blues.insert(parent->blues.end(), blues.begin(), blues.end());
  parent->pixel_indices.insert(parent->pixel_indices.end(), pixel_indices.begin(), pixel_indices.end());
  reds.clear();
  greens.clear();
  blues.clear();
  pixel_indices.clear();
  // The parent's count must be tested before this node's pixels are added to it. A parent that
  // already held pixels is already a colour, so two become one; an empty parent merely takes this
  // node's place. Three siblings pruned in turn thus leave the count unchanged once and lower it
  // twice.
  if (parent->nheld)
    --ncolours;
  else
    new_colours.push_back(this->parent);
  parent->nheld += nheld;
  nheld = 0;
}

int ColourQuantize(int width, int height, unsigned char const* rgb, unsigned int max_colours,
                   unsigned char*& indices, std::vector<unsigned char>& palette) {
  // The caller must pass null or an array from new[], since it is released before the input is
  // looked at.
  delete[] indices;
  indices = nullptr;
  std::printf("Adding pixels\n");
  std::fflush(stdout);

  size_t npix = 0;
  // Refused sizes or a null image count as zero pixels: the result is then an empty palette and a
  // zero-length buffer, still to be released.
  if (!pixfile_detail::image_bytes(width, height, 3, npix) || !rgb) npix = 0;
  npix /= 3;
  // A palette needs at least one colour, and an index is one byte.
  const unsigned long max = max_colours == 0 ? 1 : max_colours > 256 ? 256 : max_colours;

  ColourNode root;
  // Rows follow each other, so a pixel's position row x width + column is its running number.
  for (size_t i = 0; i < npix; ++i) {
    const unsigned char* p = rgb + 3 * i;
    root.AddPixel(p[0], p[1], p[2], static_cast<unsigned long>(i));
  }

  std::vector<ColourNode*> list;
  if (root.nheld) list.push_back(&root);
  for (ColourNode* child : root.children) child->GetN2(list);
  unsigned long n = list.size();
  uint32_t threshold = 0;

  while (n > max) {
    std::vector<ColourNode*> candidates, kept;
    for (ColourNode* node : list) {
      // The root has no parent and is therefore kept whatever the threshold.
      if (node->parent && node->parent->GetChildrenE() <= threshold)
        candidates.push_back(node);
      else
        kept.push_back(node);
    }
    std::vector<ColourNode*> fresh;
    unsigned long count = n;
    if (!candidates.empty()) {
      if (n >= 1000) {
        for (ColourNode* node : candidates) {
          if (count > max)
            node->PruneMyBranch(count, fresh, max);
          else
            fresh.push_back(node);
        }
      } else {
        for (size_t i = 0; i < candidates.size(); ++i) {
          candidates[i]->PruneMyBranch(count, fresh, max);
          // The count falls by at most one per prune and stops at max. The following call then
          // changes nothing, so candidate i still holds its pixels when it is carried over here
          // with the rest.
          if (fresh.size() + kept.size() + (candidates.size() - i) <= max) {
            fresh.insert(fresh.end(), candidates.begin() + long(i), candidates.end());
            break;
          }
        }
      }
      list = fresh;
      // The order of this list decides the palette numbers.
      list.insert(list.end(), kept.begin(), kept.end());
      n = list.size();
    }
    if (n > max) {
      // Start above every 32-bit energy so that some parent always qualifies.
      uint32_t lowest = 0xffffffffu;
      const ColourNode* previous = nullptr;
      for (const ColourNode* node : list) {
        const ColourNode* p = node->parent;
        // Siblings often stand together in the list, so remembering the last parent saves
        // computing its energy again; a repeat elsewhere costs time but cannot change the minimum.
        if (!p || p == previous) continue;
        previous = p;
        const uint32_t e = p->GetChildrenE();
        if (e < lowest) lowest = e;
      }
      // With the lowest energy as limit at least one node qualifies in the next pass. Pixels only
      // move upwards, so the passes end at the latest when the root holds everything.
      threshold = lowest;
    }
    if (2ull * max < n) {
      // Saturate: a wrapped product could fall below every energy and stall the passes.
      const unsigned long long t = static_cast<unsigned long long>(threshold) * (2ull * n / max);
      threshold = t > 0xffffffffull ? 0xffffffffu : uint32_t(t);
    }
  }

  palette.clear();
  indices = new unsigned char[npix]();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::vector<unsigned char> mean = list[i]->GetAverage();
    palette.insert(palette.end(), mean.begin(), mean.end());
    // The list has at most 256 entries here, so i fits in a byte.
    for (unsigned long position : list[i]->pixel_indices)
      indices[position] = static_cast<unsigned char>(i);
  }
  return 0;
}
