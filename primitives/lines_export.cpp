// PostScript and POV-Ray writers of the lines and points.

#include <iostream>

#include "primitives/dashes.h"
#include "primitives/exportframe.h"
#include "primitives/lines.h"

namespace {

// One segment line per dash; the clip test is made once, on the two vertices.
void WritePsDashes(std::ofstream& fp, ExportFrame const& frame, Primitive const& line,
                   std::vector<Cartesian> const& vertices, double dash_length, Volume const& v) {
  // The size is tested first because the clip test is told to read two vertices and the dashes use
  // both.
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [&](Cartesian const& a, Cartesian const& b) {
                         WritePsSegment(fp, frame, a, b, line.GetSize(), line.GetColour());
                       });
}

// POV-Ray has no lines: thin cylinders and spheres of radius size / 50 stand for them.
void WritePovRod(std::ofstream& fp, ExportFrame const& frame, Cartesian const& a,
                 Cartesian const& b, Primitive const& line) {
  // Both ends pass through ViewPoint only here, so the clip tests work on the untransformed
  // vertices. A size of 5 gives a radius of 0.1.
  WritePovCylinder(fp, frame.ViewPoint(a), frame.ViewPoint(b), line.GetSize() / 50.0, line);
}

void WritePovBead(std::ofstream& fp, ExportFrame const& frame, Cartesian const& at,
                  Primitive const& line) {
  // The radius matches the rod's, so a bead centred on a rod's end rounds that end off flush.
  WritePovSphere(fp, frame.ViewPoint(at), line.GetSize() / 50.0, line);
}

}  // namespace

// LineElement overrides neither writer, so segments inside a collection are exported by this
// method and by DrawPostScript below, just like a stand-alone Line.
void Line::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WritePovRod(fp, frame, vertices[0], vertices[1], *this);
  WritePovBead(fp, frame, vertices[0], *this);
  WritePovBead(fp, frame, vertices[1], *this);
}

void Line::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  // PostScript output needs the offsets and scales as well; the POV-Ray writers build the frame
  // without them.
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WritePsSegment(fp, frame, vertices[0], vertices[1], size, colour);
}

// The dashes, then a sphere at each vertex.
void DashLineElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  // Dash ends in the middle of the segment stay flat, as beads go only on the two vertices.
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [&](Cartesian const& a, Cartesian const& b) {
                         WritePovRod(fp, frame, a, b, *this);
                       });
  WritePovBead(fp, frame, vertices[0], *this);
  WritePovBead(fp, frame, vertices[1], *this);
}

void DashLineElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  // Passing *this lets one helper serve DashLineElement and DashLine, which share no dashed base
  // class; it reads size and colour through the getters of Primitive.
  WritePsDashes(fp, frame, *this, vertices, dash_length, v);
}

// Every full dash has a sphere at both its ends; the half dash at vertex 0 has none.
void DashLine::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  // Relies on ForEachDash reporting the half dash first. Captured by reference, the flag is
  // cleared at the end of the first call: three dashes give three rods and four beads.
  bool first = true;
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [&](Cartesian const& a, Cartesian const& b) {
                         WritePovRod(fp, frame, a, b, *this);
                         if (!first) {
                           WritePovBead(fp, frame, a, *this);
                           WritePovBead(fp, frame, b, *this);
                         }
                         first = false;
                       });
}

void DashLine::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsDashes(fp, frame, *this, vertices, dash_length, v);
}

// Every consecutive pair joined, each with a sphere at its start; no clip test.
void LineStrip::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  // Writing k + 1 < size() avoids size() - 1, which would wrap to a huge value for an empty
  // vector. Four vertices give rods 0-1, 1-2 and 2-3 with beads at 0, 1 and 2; a single vertex
  // writes nothing.
  for (std::size_t k = 0; k + 1 < vertices.size(); ++k) {
    WritePovRod(fp, frame, vertices[k], vertices[k + 1], *this);
    WritePovBead(fp, frame, vertices[k], *this);
  }
}

void LineStrip::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "LineStrip::DrawPostScript not yet implemented\n";
}

void Point::DrawPovray(QEL_POVRAY_ARGS) {
  // Guards the vertices[0] reads below; PointElement uses this writer too, since it does not
  // override it.
  if (vertices.empty()) return;
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (!frame.Inside(vertices[0], v)) return;
  WritePovSphere(fp, frame.ViewPoint(vertices[0]), size / 50.0, *this);
}

void Point::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
