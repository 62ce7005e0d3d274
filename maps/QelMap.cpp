/*
 * Turns a copied density grid into surfaces, wires or contour lines and hands them on to be built
 * as primitives. define_field must come first, and it contours nothing itself;
 * update_map_triangles then picks the engine run by plot type, stores the results in the object's
 * arrays and line lists, and ends in FillPrimitives. Zooms and non-zero moves go through that same
 * path, while the plain setters wait for the next update. For surfaces and wires, a contour count
 * of -1 means two levels, kept in separate min and max sets beside the single set.
 */
#include "maps/QelMap.h"

#include <cmath>
#include <cstring>

#include "maps/CIsoSurface.h"
#include "maps/clip_map_points.h"

QelMap::QelMap(float minLevel, float maxLevel, float radius_, float clipRadius,
               Cartesian const& centre_, int plotType, float lineWidth, float dotSize,
               float dotSpacing, int lineStyle, int lightStyle, int numberOfContours,
               float levelStep, Plane const& plane_)
    : plane(plane_),
      light_style(lightStyle),
      line_style(lineStyle),
      plot_type(plotType),
      line_width(lineWidth),
      dot_size(dotSize),
      dot_spacing(dotSpacing),
      clip_radius(clipRadius),
      min_contour_level(minLevel),
      max_contour_level(maxLevel),
      // A move or a zoom before SetContourLevel contours at the lower level, not at garbage.
      contour_level(minLevel),
      contour_level_step(levelStep),
      number_of_contours(numberOfContours < 0 ? -1 : numberOfContours),
      radius(radius_),
      centre(centre_) {
  Displayobject::set_transparent(0);
  // A red of -1 marks a colour as unset, which lets the drawing code fall back to its own colours.
  for (int k = 0; k < 3; ++k) colour[k] = colour2[k] = -1.0;
}

QelMap::~QelMap() {
  DeletePrimitives();
  delete[] min_normals;
  delete[] min_vertices;
  delete[] min_indices;
  delete[] max_normals;
  delete[] max_vertices;
  delete[] max_indices;
  delete[] normals;
  delete[] vertices;
  delete[] indices;
  delete[] field.values;
}

std::vector<Primitive*> const& QelMap::GetPrimitives() const { return Displayobject::GetPrimitives(); }

std::vector<Primitive*> const& QelMap::GetSurfacePrimitives() const {
  return Displayobject::GetSurfacePrimitives();
}

std::vector<BillBoard*> const& QelMap::GetImagePrimitives() const {
  return Displayobject::GetImagePrimitives();
}

// Every negative count is folded to -1 (-3 becomes -1) because update_map_triangles and most of
// the drawing code test for exactly -1. Switching between one and two levels needs an update
// afterwards, since each mode reads different arrays.
void QelMap::SetNumberOfContours(int n) { number_of_contours = n < 0 ? -1 : n; }

void QelMap::ZoomIn() {
  contour_level += 1.0f;
  update_map_triangles();
}

void QelMap::ZoomOut() {
  contour_level -= 1.0f;
  update_map_triangles();
}

void QelMap::SetColour(double r, double g, double b, double alpha) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  if (alpha > 0) Displayobject::SetAlpha(alpha);
}

// Both colours share the object's single alpha, so the latest call with an alpha above 0 sets it
// for both.
void QelMap::SetColour2(double r, double g, double b, double alpha) {
  colour2[0] = r;
  colour2[1] = g;
  colour2[2] = b;
  if (alpha > 0) Displayobject::SetAlpha(alpha);
}

void QelMap::define_field(Field f) {
  delete[] field.values;
  field.values = nullptr;
  // Widened before multiplying, so that the product of the counts is formed in size_t and not in a
  // narrower type.
  std::size_t const n = std::size_t(f.nx) * f.ny * f.nz;
  bool const has = f.values != nullptr && n > 0;
  if (has) {
    field.values = new float[n];
    std::memcpy(field.values, f.values, n * sizeof(float));
  }
  // A null or empty grid is stored as null values with zero counts, which update_map_triangles
  // recognises as nothing to contour.
  field.nx = has ? f.nx : 0;
  field.ny = has ? f.ny : 0;
  field.nz = has ? f.nz : 0;
  field.dx = f.dx;
  field.dy = f.dy;
  field.dz = f.dz;
  field.origin.x = f.origin.x;
  field.origin.y = f.origin.y;
  field.origin.z = f.origin.z;
  // The statistics are this grid's own, not widened by earlier ones.
  Field const fresh;
  field.max = fresh.max;
  field.min = fresh.min;
  field.GenerateStats();
}

void QelMap::update_map_triangles() {
  // Without a grid of at least two points along each axis there is nothing to contour (the
  // cell counts would wrap): the plot type's geometry is made empty.
  bool const grid = field.values != nullptr && field.nx >= 2 && field.ny >= 2 && field.nz >= 2;
  // The engine takes cells, one fewer than the points along each axis: 2 points make 1 cell.
  unsigned int const cx = grid ? field.nx - 1 : 0, cy = grid ? field.ny - 1 : 0,
                     cz = grid ? field.nz - 1 : 0;
  double const ox = field.origin.x, oy = field.origin.y, oz = field.origin.z;
  bool const twoLevels = number_of_contours == -1;

  if (plot_type == MARCHINGCUBES) {
    CIsoSurface<float> iso;
    // Runs one level and stores it in the given slots. Replace frees the old array and takes
    // ownership of the new one, so no two slots may share an array. The results are read back from
    // iso, which holds only the latest run.
    auto make = [&](float level, double*& v, double*& n, unsigned int*& t, int& nt, int& nv) {
      if (grid) iso.GenerateSurface(field.values, level, cx, cy, cz, field.dx, field.dy, field.dz);
      Replace(v, iso.returnVertices(ox, oy, oz));
      Replace(n, iso.returnNormals_new());
      Replace(t, iso.returnIndices());
      nt = int(iso.GetNumberOfTriangles());
      nv = int(iso.GetNumberOfVertices());
    };
    if (twoLevels) {
      // The lower level has to run first: the last-made set below is read from iso, which must
      // still hold the upper level's surface.
      make(min_contour_level, min_vertices, min_normals, min_indices, min_ntriangles, min_nvertices);
      make(max_contour_level, max_vertices, max_normals, max_indices, max_ntriangles, max_nvertices);
      // The last-made set is the same surface in its own arrays.
      Replace(vertices, iso.returnVertices(ox, oy, oz));
      Replace(normals, iso.returnNormals_new());
      Replace(indices, iso.returnIndices());
      ntriangles = int(iso.GetNumberOfTriangles());
      nvertices = int(iso.GetNumberOfVertices());
    } else {
      make(min_contour_level, vertices, normals, indices, ntriangles, nvertices);
    }
    FillPrimitives();
  } else if (plot_type == CHICKENWIRE) {
    CIsoSurface<float> iso;
    // The grid origin goes into the run itself here, whereas the surface branch applies it when
    // the vertices are fetched.
    auto wire = [&](float level, float level2) {
      if (grid)
        iso.GenerateChickenWire(field.values, level, level2, 1, cx, cy, cz, field.dx, field.dy,
                                field.dz, ox, oy, oz);
      return iso.GetChickenVertices();
    };
    if (twoLevels) {
      line_vertices_min = wire(min_contour_level, max_contour_level);
      line_vertices_max = wire(max_contour_level, max_contour_level);
      // No new run: this is the upper level's wire again, still held by iso.
      line_vertices = iso.GetChickenVertices();
    } else {
      line_vertices = wire(min_contour_level, max_contour_level);
    }
    // Clipping applies to the wire only, and without positions the whole wire is kept. Each list
    // is clipped on its own, so the two levels stay separate.
    if (!clip_positions.empty()) {
      line_vertices = ClipMapPoints(line_vertices, clip_positions, clip_radius);
      line_vertices_min = ClipMapPoints(line_vertices_min, clip_positions, clip_radius);
      line_vertices_max = ClipMapPoints(line_vertices_max, clip_positions, clip_radius);
    }
    FillPrimitives();
  } else if (plot_type == CONTOURS) {
    float const M = field.Max(), m = field.Min();
    float low, high;
    // The range is made symmetric about zero from the extreme of larger magnitude: a maximum of 3
    // and a minimum of -1 give -3 to 3, a maximum of 1 and a minimum of -4 give -4 to 4.
    if (std::fabs(M) > std::fabs(m)) {
      low = -M;
      high = M;
    } else {
      low = m;
      high = -m;
    }
    CIsoSurface<float> iso;
    // The range is split at zero so that each sign can be drawn in its own colour: the negative
    // half goes to the min list, the positive half to the max list. The first list is taken before
    // the second run reuses iso.
    if (grid) iso.GenerateContours(field, low, 0.0f, contour_level_step, plane);
    line_vertices_min = iso.GetChickenVertices();
    if (grid) iso.GenerateContours(field, 0.0f, high, contour_level_step, plane);
    line_vertices_max = iso.GetChickenVertices();
    FillPrimitives();
  } else if (plot_type == MASK) {
    FillPrimitives();
  }
}

void QelMap::FillPrimitives() {
  // Dots take precedence over the plot type, so the switch below serves only the other line
  // styles. A plot type it doesn't know leaves the primitives as they are.
  if (line_style == DOTS) {
    FillPrimitivesDots();
    return;
  }
  switch (plot_type) {
    case MARCHINGCUBES:
      FillPrimitivesSolid();
      break;
    case CHICKENWIRE:
      FillPrimitivesChickenWire();
      break;
    case CONTOURS:
      FillPrimitivesContours();
      break;
    case MASK:
      FillPrimitivesMask();
      break;
    default:
      break;
  }
}

void QelMap::move_origin(Cartesian const& shift) {
  // A zero shift skips the costly re-contouring. A NaN component fails these tests too, so a shift
  // of only zeros and NaNs leaves the centre alone.
  if (std::fabs(shift.x) > 0 || std::fabs(shift.y) > 0 || std::fabs(shift.z) > 0) {
    centre += shift;
    update_map_triangles();
  }
  // The screen-drag overload builds its shift from these before calling here; clearing them
  // afterwards keeps the same drag from being applied twice.
  dx = dy = dz = 0;
}

void QelMap::move_origin(double x, double y, double z) { move_origin(Cartesian(x, y, z, 1.0)); }

void QelMap::move_origin(double const* xyz) { move_origin(Cartesian(xyz)); }

void QelMap::move_origin(std::vector<double> const& xyz) { move_origin(Cartesian(xyz)); }
