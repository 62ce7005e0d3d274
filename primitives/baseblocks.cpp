/*
 * Turns nucleotide residues into closed slabs of triangle fans and quads. DrawBaseBlocks finds the
 * residues through a temporary selection and gathers the slabs in one PolyCollection, while
 * DrawBaseBlock fetches the ring atoms, makes a vector e of half the slab's thickness across the
 * ring plane and hands it to AddFan and AddSide. Both depend on the order of the atoms for faces
 * that look outward, so the rims and edges below must keep their direction.
 */
#include "primitives/baseblocks.h"

#include <string>
#include <vector>

#include "molecule/nabasepairs.h"
#include "molecule/splineinfo.h"
#include "primitives/polygons.h"

namespace {

double const kWhite[4] = {1.0, 1.0, 1.0, 1.0};

// The fan over the rim points, each moved by `offset`, round their mean (the closing point
// counted twice), which is also its origin.
void AddFan(PolyCollection* collection, std::vector<Cartesian> const& rim,
            Cartesian const& offset, double const* colour) {
  // Slot 0 is kept for the centre, which is the mean of the other points only.
  std::vector<Cartesian> points(1);
  for (Cartesian const& p : rim) points.push_back(p + offset);
  points[0] = Cartesian::MidPoint(std::vector<Cartesian>(points.begin() + 1, points.end()));
  collection->add_primitive(new TriangleFanElement(points, colour, points[0], 1.0, 0));
}

// The side face of the rim edge x-y.
void AddSide(PolyCollection* collection, Cartesian const& x, Cartesian const& y,
             Cartesian const& e, double const* colour) {
  // Counter-clockwise seen from outside as long as x to y runs the way the upper fan's rim does;
  // with x and y swapped the face would look inward.
  std::vector<Cartesian> const points = {x - e, y - e, y + e, x + e};
  collection->add_primitive(
      new QuadElement(points, colour, Cartesian::MidPoint(points), 1.0, 0));
}

}  // namespace

void DrawBaseBlock(PolyCollection* collection, CResidue* residue, double* colour,
                   CParamsManager const& params) {
  float const thickness = params.GetFloat("base_block_thickness");
  // A thickness of 0.2 puts 0.18 on each side of the ring; 0.03 would leave 0.01 and gets 0.1
  // instead.
  float h = static_cast<float>(thickness - 0.02);
  if (h < 0.02) h = static_cast<float>(0.1);
  if (!collection || !residue) return;
  double const* rgb = colour ? colour : kWhite;

  auto at = [residue](char const* name, Cartesian& p) {
    CAtom* a = residue->GetAtom(name, nullptr, "");
    if (a) p = AtToCart(a);
    return a != nullptr;
  };
  Cartesian N1, C2, N3, C4, C5, C6, N9, C8, N7;
  if (!at("N1", N1) || !at("C2", C2) || !at("N3", N3) || !at("C4", C4) || !at("C5", C5) ||
      !at("C6", C6))
    return;
  bool const purine = at("N9", N9) && at("C8", C8) && at("N7", N7);

  // The product points to the side from which N1, C2, N3 run counter-clockwise, hence the reversed
  // rim of the lower fan.
  Cartesian e = Cartesian::CrossProduct(N1 - C2, C2 - N3);
  e.normalize(h);
  Cartesian const down = -e;

  AddFan(collection, {N1, C2, N3, C4, C5, C6, N1}, e, rgb);
  AddFan(collection, {C6, C5, C4, N3, C2, N1, C6}, down, rgb);
  AddSide(collection, N1, C2, e, rgb);
  AddSide(collection, C2, N3, e, rgb);
  AddSide(collection, C5, C6, e, rgb);
  AddSide(collection, C6, N1, e, rgb);
  AddSide(collection, N3, C4, e, rgb);
  if (purine) {
    // This rim runs from C5 to C4 where the six-membered one runs from C4 to C5, so both rings
    // turn the same way about e.
    AddFan(collection, {C5, C4, N9, C8, N7, C5}, e, rgb);
    AddFan(collection, {N7, C8, N9, C4, C5, N7}, down, rgb);
    AddSide(collection, C4, N9, e, rgb);
    AddSide(collection, N9, C8, e, rgb);
    AddSide(collection, C8, N7, e, rgb);
    AddSide(collection, N7, C5, e, rgb);
  } else {
    // Inside a purine's slab this edge needs no face.
    AddSide(collection, C4, C5, e, rgb);
  }
}

void DrawBaseBlocks(Displayobject& obj, CMMANManager* molecule, int, CAtom** atoms, int nAtoms,
                    AtomColourVector* colours, CParamsManager const& params) {
  PolyCollection* blocks = new PolyCollection();
  if (molecule) {
    int const sugars = SelectSugarCarbons(molecule);
    for (int i = 0; atoms && i < nAtoms; ++i) {
      CResidue* residue = SugarCarbonResidue(molecule, atoms[i], sugars);
      if (!residue) continue;
      double* colour = colours ? colours->GetRGB(i) : nullptr;
      DrawBaseBlock(blocks, residue, colour, params);
      // GetRGB hands over an array for each atom, to be freed here; deleting null is harmless.
      delete[] colour;
    }
    molecule->DeleteSelection(sugars);
  }
  blocks->SetAlpha(obj.GetAlpha());
  obj.add_primitive(blocks);
}
