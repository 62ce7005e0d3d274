// The map's geometry as primitives of its display object.
#include <iostream>
#include <locale>
#include <sstream>

#include "maps/QelMap.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"

namespace {

// Fallback colours used when the map's own colour is unset: blue for the min set, red for the max
// set.
double const kBlue[3] = {0.0, 0.0, 1.0};
double const kRed[3] = {1.0, 0.0, 0.0};

// A colour counts as set when its red is above -1e-7.
double const* Chosen(double const* colour, double const* fallback) {
  // Only red is looked at: a red of -1 gives the fallback, while 0.0 counts as set, so black is a
  // usable colour.
  return colour[0] > -1e-7 ? colour : fallback;
}

Cartesian At(double const* values, std::size_t i) {
  // The index counts points, not doubles: i = 2 reads values[6] to values[8].
  return Cartesian(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
}

// The elements of a segment (six doubles: both ends), built with the list of the two ends they
// keep and no other: a wire has hundreds of thousands of them.
std::vector<Cartesian> const kNoVertices;

std::vector<Cartesian> Ends(double const* s) {
  return {Cartesian(s[0], s[1], s[2], 1.0), Cartesian(s[3], s[4], s[5], 1.0)};
}

LineElement* SegmentLine(double const* s, double const* rgb, double width) {
  // The first end, not the midpoint, is passed as the element's point.
  LineElement* line = new LineElement(kNoVertices, rgb, Cartesian(s[0], s[1], s[2], 1.0), width, 1.0);
  line->SetVertices(Ends(s));
  return line;
}

CylinderElement* SegmentCylinder(double const* s, double const* rgb) {
  CylinderElement* cylinder =
      new CylinderElement(kNoVertices, rgb, Cartesian(s[0], s[1], s[2], 1.0), 0.03, 1.0, 8, 0);
  cylinder->SetVertices(Ends(s));
  return cylinder;
}

// Integer division drops an incomplete tail, as the loops' i + 6 test does: 13 doubles make 2
// segments.
std::size_t Segments(std::vector<double> const& segments) { return segments.size() / 6; }

}  // namespace

void QelMap::DeletePrimitives() {
  // The loop runs over a copy of the list; the object's own list is then emptied so that it keeps
  // no pointer to a deleted primitive.
  std::vector<Primitive*> const old = Displayobject::GetPrimitives();
  for (Primitive* p : old) delete p;
  SetPrimitives(std::vector<Primitive*>());
}

void QelMap::FillPrimitivesSolid() {
  // Unless the flag is exactly 1 this returns before DeletePrimitives, so the primitives already
  // held stay as they are.
  if (get_transparent() != 1) return;
  PolyCollection* collection = new PolyCollection();
  DeletePrimitives();
  auto add = [&](double const* v, double const* n, unsigned int const* t, int nt, int nv,
                 double const* rgb) {
    // A negative count is taken as 0; converted straight to size_t it would become a huge loop
    // bound.
    for (std::size_t i = 0; i < std::size_t(nt > 0 ? nt : 0); ++i) {
      unsigned int const i0 = t[3 * i], i1 = t[3 * i + 1], i2 = t[3 * i + 2];
      // The sign of nv is tested first, because a negative count cast to unsigned would be huge
      // and let bad vertex numbers through.
      if (nv < 0 || i0 >= unsigned(nv) || i1 >= unsigned(nv) || i2 >= unsigned(nv)) {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        // Prints offsets into the coordinate array, so vertex 7 shows as 21; the 3ull factor keeps
        // a large number from wrapping at 32 bits.
        line << 3ull * i0 << " " << 3ull * i1 << " " << 3ull * i2 << " (" << nv << ")\n";
        std::cout << line.str();
        continue;
      }
      std::vector<Cartesian> const corners = {At(v, i0), At(v, i1), At(v, i2)};
      Cartesian const centroid = (corners[0] + corners[1] + corners[2]) / 3.0;
      TriangleElement* triangle = new TriangleElement(corners, rgb, centroid, GetAlpha(), 0);
      // Normals are picked by the same vertex numbers as the corners, so n must hold nv triples
      // just as v does.
      triangle->SetNormals({At(n, i0), At(n, i1), At(n, i2)});
      collection->add_primitive(triangle);
    }
  };
  // Exactly -1 selects the min and max pair; any other count uses the single surface.
  if (number_of_contours == -1) {
    add(min_vertices, min_normals, min_indices, min_ntriangles, min_nvertices, Chosen(colour, kBlue));
    add(max_vertices, max_normals, max_indices, max_ntriangles, max_nvertices, Chosen(colour2, kRed));
  } else {
    add(vertices, normals, indices, ntriangles, nvertices, colour);
  }
  collection->SetAlpha(GetAlpha());
  collection->set_transparent(1);
  add_primitive(collection);
}

void QelMap::FillPrimitivesChickenWire() {
  DeletePrimitives();
  // This flag decides which one of the two collections exists; the other pointer stays null, so
  // each later use must test the same flag.
  bool const solid = line_style == SOLID;
  bool const two = number_of_contours < 0;
  std::size_t const count =
      two ? Segments(line_vertices_min) + Segments(line_vertices_max) : Segments(line_vertices);
  PolyCollection* cylinders = solid ? new PolyCollection() : nullptr;
  LineCollection* lines = solid ? nullptr : new LineCollection();
  if (solid)
    cylinders->reserve(count);
  else
    lines->reserve(count);
  auto add = [&](std::vector<double> const& segments, double const* rgb) {
    // Written as i + 6 <= size because size - 6 would wrap around for an unsigned size below 6.
    for (std::size_t i = 0; i + 6 <= segments.size(); i += 6) {
      if (solid)
        cylinders->add_primitive(SegmentCylinder(&segments[i], rgb));
      else
        lines->add_primitive(SegmentLine(&segments[i], rgb, line_width));
    }
  };
  if (two) {
    add(line_vertices_min, Chosen(colour, kBlue));
    add(line_vertices_max, Chosen(colour2, kRed));
  } else {
    add(line_vertices, colour);
  }
  if (solid)
    add_primitive(cylinders);
  else
    add_primitive(lines);
}

void QelMap::FillPrimitivesContours() {
  DeletePrimitives();
  LineCollection* lines = new LineCollection();
  lines->reserve(Segments(line_vertices_min) + Segments(line_vertices_max));
  auto add = [&](std::vector<double> const& segments, double const* rgb) {
    for (std::size_t i = 0; i + 6 <= segments.size(); i += 6)
      lines->add_primitive(SegmentLine(&segments[i], rgb, line_width));
  };
  // Both sets are drawn whatever number_of_contours holds, unlike in the chicken wire.
  add(line_vertices_min, Chosen(colour, kBlue));
  add(line_vertices_max, Chosen(colour2, kRed));
  add_primitive(lines);
}

void QelMap::FillPrimitivesMask() {
  DeletePrimitives();
  PolyCollection* quads = new PolyCollection();
  std::size_t const sets = mask_vertices.size();
  for (std::size_t i = 0; i < sets; ++i) {
    // Shades from blue towards red by set number: with 4 sets red is 0, 0.25, 0.5 and 0.75, never
    // 1. Without sets the loop does not run, so nothing is divided by zero.
    double const rgb[3] = {double(i) / sets, 0.0, 1.0 - double(i) / sets};
    std::vector<double> const& q = mask_vertices[i];
    // A quad is 12 doubles, four corners of three; 30 doubles give 2 quads and the last 6 are
    // ignored.
    for (std::size_t k = 0; k + 12 <= q.size(); k += 12) {
      std::vector<Cartesian> const corners = {At(&q[k], 0), At(&q[k], 1), At(&q[k], 2), At(&q[k], 3)};
      quads->add_primitive(new QuadElement(corners, rgb, corners[0], 1.0, 0));
    }
  }
  add_primitive(quads);
}

void QelMap::FillPrimitivesDots() {
  if (get_transparent() != 1) return;
  DeletePrimitives();
  auto add = [&](double const* v, unsigned int const* t, int nt, int nv, double const* rgb) {
    for (std::size_t i = 0; i < std::size_t(nt > 0 ? nt : 0); ++i) {
      unsigned int const* corner = t + 3 * i;
      // A triangle naming a vertex beyond the set is left out.
      if (nv < 0 || corner[0] >= unsigned(nv) || corner[1] >= unsigned(nv) || corner[2] >= unsigned(nv))
        continue;
      // Dots are made per triangle corner, not per vertex: two triangles sharing an edge give 6
      // dots for 4 vertices. Each dot is a primitive of the object itself, not of a collection.
      for (int k = 0; k < 3; ++k) {
        Cartesian const p = At(v, corner[k]);
        add_primitive(new Point(p, rgb, p, dot_size, 1.0));
      }
    }
  };
  if (number_of_contours == -1) {
    add(min_vertices, min_indices, min_ntriangles, min_nvertices, Chosen(colour, kBlue));
    add(max_vertices, max_indices, max_ntriangles, max_nvertices, Chosen(colour2, kRed));
  } else {
    add(vertices, indices, ntriangles, nvertices, colour);
  }
}

// Appends dots over a triangle by halving its edges until they are no longer than spacing. With
// edges of 4, a spacing of 1.5 and addCorners set, it splits to 2, then 1, and stops after 18
// points. The points are allocated here and left to the holder of the list.
void SubdivideDotPrimitives(std::vector<Primitive*>& points, Cartesian const& a,
                            Cartesian const& b, Cartesian const& c, double const& spacing,
                            double const& size, double* colour, bool addCorners) {
  if (addCorners) {
    points.push_back(new Point(a, colour, a, size, 1.0));
    points.push_back(new Point(b, colour, a, size, 1.0));
    points.push_back(new Point(c, colour, a, size, 1.0));
  }
  // A spacing that is not positive would split without end.
  if (!(spacing > 0)) return;
  // The test is strict, so an edge exactly as long as spacing is not split.
  bool const ab = (a - b).length() > spacing;
  bool const ac = (a - c).length() > spacing;
  bool const bc = (b - c).length() > spacing;
  // The default point only fills the place of an unsplit edge's midpoint; the calls below test the
  // same flags and never pass it on.
  Cartesian const mab = ab ? Cartesian::MidPoint(a, b) : Cartesian();
  Cartesian const mac = ac ? Cartesian::MidPoint(a, c) : Cartesian();
  Cartesian const mbc = bc ? Cartesian::MidPoint(b, c) : Cartesian();
  // A corner triangle is followed only when both edges meeting at that corner were split. One long
  // edge alone ends the recursion.
  if (ab && ac) SubdivideDotPrimitives(points, a, mab, mac, spacing, size, colour, false);
  if (ab && bc) SubdivideDotPrimitives(points, b, mbc, mab, spacing, size, colour, false);
  if (ac && bc) SubdivideDotPrimitives(points, c, mac, mbc, spacing, size, colour, false);
  // Only the middle triangle asks for its corners, which are the three midpoints. The corner calls
  // pass false, otherwise those midpoints would be added again.
  if (ab && ac && bc) SubdivideDotPrimitives(points, mab, mbc, mac, spacing, size, colour, true);
}
