/*
 * Picks crystal operations by moving a padded box around the molecule and testing where it lands,
 * then makes moved copies of the atoms for the operations picked. A Symmetry object builds a
 * temporary molecule_extents_t in its constructor, keeps the list of operations it returns, and
 * drops the box. Copies are made from that list on the first request and cached until cleared,
 * while matrices and operator numbers are worked out afresh at each call. Position in the list
 * ties the results together: entry i of the matrices and of the numbers belongs to the i-th chosen
 * operation. Each path turns an operation into a matrix through OperationMatrix, and the callers
 * differ in how they treat a refusal.
 */
#include "symmetry/symmetry.h"

#include <cmath>
#include <iostream>

#include <mmdb2/mmdb_manager.h>

#include "geometry/plane.h"
#include "geometry/volume.h"
#include "support/sgtable/sgtable.h"

namespace {

// Printed where a refused operation still yields a result, in Symmetry::trans_sel and
// GetSymmetryMatrices; the searches for operations skip a refusal silently.
char const kBadMatrix[] = "!!!!!!!!!!!!!! something BAD with CMMDBCryst.GetTMatrix";

// GetTMatrix of the operation; T stays the identity where mmdb2 refuses. Returns mmdb2's code
// (0 for a usable matrix).
int OperationMatrix(mmdb::Cryst* cryst, symm_trans_t const& op, mmdb::mat44& T) {
  mmdb::Mat4Init(T);
  return cryst->GetTMatrix(T, op.isym(), op.x(), op.y(), op.z(), nullptr);
}

matrix ToMatrix(mmdb::mat44 const& T) {
  matrix M(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M(r, c) = T[r][c];
  return M;
}

// The nearest cell index, halves rounding up.
int CellIndex(double f) {
  // 2.4 gives 2 and 2.5 gives 3; below zero, -0.5 has floor -1 and a remainder of 0.5, so it goes
  // up to 0.
  double const lower = std::floor(f);
  return static_cast<int>(f - lower < 0.5 ? lower : std::ceil(f));
}

// The count must be the one the array was made with: 6 for box atoms, n for molecule copies.
void DeleteAtoms(CAtom** atoms, int n) {
  for (int i = 0; i < n; ++i) delete atoms[i];
  delete[] atoms;
}

}  // namespace

Cell_Translation::Cell_Translation(int a_, int b_, int c_) : a(a_), b(b_), c(c_) {}

bool symm_trans_t::is_identity() const {
  return symm_no == 0 && shift_a == 0 && shift_b == 0 && shift_c == 0;
}

std::string symm_trans_t::str() const {
  return " #s " + std::to_string(symm_no) + ":" + std::to_string(shift_a) + ":" +
         std::to_string(shift_b) + ":" + std::to_string(shift_c);
}

molecule_extents_t::molecule_extents_t(CAtom** atoms, int n) {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
  if (n > 0) {
    // Starting values beyond ordinary coordinates, so that the first atom replaces all six.
    // Without atoms the zeros above stay, and the padding alone makes the box.
    xmax = ymax = zmax = -100000000.0f;
    xmin = ymin = zmin = 100000000.0f;
  }
  for (int i = 0; i < n; ++i) {
    float const x = static_cast<float>(atoms[i]->x);
    float const y = static_cast<float>(atoms[i]->y);
    float const z = static_cast<float>(atoms[i]->z);
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
    if (z > zmax) zmax = z;
    if (z < zmin) zmin = z;
  }
  float const xmid = (xmax + xmin) * 0.5f;
  float const ymid = (ymax + ymin) * 0.5f;
  float const zmid = (zmax + zmin) * 0.5f;

  left = Cartesian(double(xmin) - 5.0, ymid, zmid, 1.0);
  right = Cartesian(double(xmax) + 5.0, ymid, zmid, 1.0);
  front = Cartesian(xmid, ymid, double(zmin) - 5.0, 1.0);
  back = Cartesian(xmid, ymid, double(zmax) + 5.0, 1.0);
  bottom = Cartesian(xmid, double(ymin) - 5.0, zmid, 1.0);
  top = Cartesian(xmid, double(ymax) + 5.0, zmid, 1.0);
  // Opposite faces lie equally far from the middle, so the mean of the six points is the middle of
  // the box.
  centre = (front + back + left + right + top + bottom) * 0.16666666;

  Cartesian const faces[6] = {front, back, left, right, bottom, top};
  // point_is_in_box reads the six atoms by position, so this order must match its indices.
  box_atoms = new CAtom*[6];
  for (int i = 0; i < 6; ++i) {
    box_atoms[i] = new mmdb::Atom;
    box_atoms[i]->SetCoordinates(faces[i].x, faces[i].y, faces[i].z, 1.0, 99.9);
  }
}

molecule_extents_t::~molecule_extents_t() { DeleteAtoms(box_atoms, 6); }

// mmdb2's return code is dropped here: a refused operation gives six atoms at the unmoved place.
// That is why which_box checks the operation itself before calling this.
CAtom** molecule_extents_t::trans_sel(CMMDBCryst* cryst, symm_trans_t op) const {
  mmdb::mat44 T;
  OperationMatrix(cryst, op, T);
  CAtom** moved = new CAtom*[6];
  for (int i = 0; i < 6; ++i) {
    moved[i] = new mmdb::Atom;
    moved[i]->SetCoordinates(box_atoms[i]->x, box_atoms[i]->y, box_atoms[i]->z, 1.0, 99.9);
    moved[i]->Transform(T);
  }
  return moved;
}

// Works along the box's own axes, taken from opposite face points, so it also holds for a rotated
// box. On each axis p must lie between the two faces. With front at z -5 and back at z 5, dz is
// -10 along z: a point at z 2 gives 30 against the back and -70 against the front, so it is
// inside, while z 6 gives -10 against the back and is outside.
bool molecule_extents_t::point_is_in_box(Cartesian p, CAtom** six) const {
  Cartesian const F(six[0]->x, six[0]->y, six[0]->z, 1.0);
  Cartesian const B(six[1]->x, six[1]->y, six[1]->z, 1.0);
  Cartesian const L(six[2]->x, six[2]->y, six[2]->z, 1.0);
  Cartesian const R(six[3]->x, six[3]->y, six[3]->z, 1.0);
  Cartesian const Bo(six[4]->x, six[4]->y, six[4]->z, 1.0);
  Cartesian const T(six[5]->x, six[5]->y, six[5]->z, 1.0);
  Cartesian const dz = F - B;
  Cartesian const dx = R - L;
  Cartesian const dy = T - Bo;
  return Cartesian::DotProduct(dz, p - B) >= 0 && Cartesian::DotProduct(dx, p - L) >= 0 &&
         Cartesian::DotProduct(dy, p - Bo) >= 0 && Cartesian::DotProduct(dz, p - F) <= 0 &&
         Cartesian::DotProduct(dx, p - R) <= 0 && Cartesian::DotProduct(dy, p - T) <= 0;
}

std::vector<symm_trans_t> molecule_extents_t::which_box(Cartesian c, CMMANManager* manager,
                                                        CAtom**, int, Cartesian, Cartesian,
                                                        Cartesian, Cartesian) {
  qelsgtable::Resolve(manager);
  mmdb::Cryst* cryst = manager->GetCrystData();
  std::vector<symm_trans_t> found;
  double fx, fy, fz;
  cryst->Orth2Frac(c.x, c.y, c.z, fx, fy, fz);
  int const cx = CellIndex(fx), cy = CellIndex(fy), cz = CellIndex(fz);
  int const nops = cryst->GetNumberOfSymOps();
  for (int op = 0; op < nops; ++op)
    for (int i = cx - 1; i <= cx + 1; ++i)
      for (int j = cy - 1; j <= cy + 1; ++j)
        for (int k = cz - 1; k <= cz + 1; ++k) {
          // Only operator 0 without any shift is the molecule itself; operator 0 with a shift is a
          // true neighbour and is tested like the others.
          if (op == 0 && i == 0 && j == 0 && k == 0) continue;
          symm_trans_t const st(op, i, j, k);
          // A refused operation has no place in the crystal: it is not around the centre.
          mmdb::mat44 T;
          if (OperationMatrix(cryst, st, T) != 0) continue;
          CAtom** moved = trans_sel(cryst, st);
          if (point_is_in_box(c, moved)) found.push_back(st);
          DeleteAtoms(moved, 6);
        }
  return found;
}

std::vector<symm_trans_t> molecule_extents_t::GetUnitCellOps(CMMANManager* manager, int na,
                                                             int nb, int nc) {
  qelsgtable::Resolve(manager);
  mmdb::Cryst* cryst = manager->GetCrystData();
  std::vector<symm_trans_t> found;
  double fx, fy, fz;
  cryst->Orth2Frac(0.0, 0.0, 0.0, fx, fy, fz);
  int const ox = CellIndex(fx), oy = CellIndex(fy), oz = CellIndex(fz);
  int const nops = cryst->GetNumberOfSymOps();

  // With na 1, nb 0, nc 0 and four operators this gives 4 x 3 = 12 entries, the identity among
  // them. A negative count beside a positive one leaves its loop empty, and so the result too.
  if (na > 0 || nb > 0 || nc > 0) {
    for (int op = 0; op < nops; ++op)
      for (int i = ox - na; i <= ox + na; ++i)
        for (int j = oy - nb; j <= oy + nb; ++j)
          for (int k = oz - nc; k <= oz + nc; ++k) found.emplace_back(op, i, j, k);
    return found;
  }

  matrix const M = ToMatrix(cryst->RO);
  Cartesian const o(0.0, 0.0, 0.0, 1.0);
  Cartesian const a = M * Cartesian(1.0, 0.0, 0.0, 1.0);
  Cartesian const b = M * Cartesian(0.0, 1.0, 0.0, 1.0);
  Cartesian const cc = M * Cartesian(0.0, 0.0, 1.0, 1.0);
  Volume cell;
  // In each triple the cross product of second minus first and third minus first points into the
  // cell, for right-handed edges. Swapping two points would turn that face the opposite way to the
  // other five.
  cell.AddPlane(Plane(o, a, b));
  cell.AddPlane(Plane(o, b, cc));
  cell.AddPlane(Plane(o, cc, a));
  cell.AddPlane(Plane(cc, b + cc, a + cc));
  cell.AddPlane(Plane(a, a + cc, a + b + cc));
  cell.AddPlane(Plane(b, a + b, a + b + cc));

  // The index is a bit pattern: 1 stands for right, 2 for front, 4 for top. The edge table below
  // depends on it, since each of its pairs differs in exactly one bit; 0 and 4, for example,
  // differ only in y.
  Cartesian const K[8] = {
      Cartesian(left.x, bottom.y, back.z, 1.0),  Cartesian(right.x, bottom.y, back.z, 1.0),
      Cartesian(left.x, bottom.y, front.z, 1.0), Cartesian(right.x, bottom.y, front.z, 1.0),
      Cartesian(left.x, top.y, back.z, 1.0),     Cartesian(right.x, top.y, back.z, 1.0),
      Cartesian(left.x, top.y, front.z, 1.0),    Cartesian(right.x, top.y, front.z, 1.0)};
  std::vector<Cartesian> points(K, K + 8);
  for (Cartesian const& p : {front, back, top, bottom, left, right}) points.push_back(p);
  points.push_back((top + bottom) * 0.5);
  // Edge midpoints, tried only when none of the points above lands in the cell.
  static int const edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 4}, {2, 6},
                                   {1, 5}, {3, 7}, {0, 2}, {4, 6}, {1, 3}, {5, 7}};
  std::vector<Cartesian> midpoints;
  for (auto const& e : edges) midpoints.push_back(Cartesian::MidPoint(K[e[0]], K[e[1]]));

  // An operation counts as reaching the cell when at least one sample point of the moved box lands
  // in it: 15 points first, then the 12 edge midpoints.
  auto any_inside = [&cell](matrix const& T, std::vector<Cartesian> const& ps) {
    for (Cartesian const& p : ps)
      if (cell.PointInVolume(T * p)) return true;
    return false;
  };
  for (int op = 0; op < nops; ++op)
    for (int i = ox - 2; i <= ox + 2; ++i)
      for (int j = oy - 2; j <= oy + 2; ++j)
        for (int k = oz - 2; k <= oz + 2; ++k) {
          symm_trans_t const st(op, i, j, k);
          mmdb::mat44 T;
          // Without this check the identity left in T would test the unmoved box and could list
          // the refused operation.
          if (OperationMatrix(cryst, st, T) != 0) continue;  // refused: not in the cell
          matrix const TM = ToMatrix(T);
          if (any_inside(TM, points) || any_inside(TM, midpoints)) found.push_back(st);
        }
  return found;
}

Symmetry::Symmetry(CMMANManager* manager, CAtom** atoms_, int n_, Cartesian centre_,
                   Cartesian p1_, Cartesian p2_, Cartesian p3_, Cartesian p4_, int unitCell,
                   int na, int nb, int nc)
    : molhnd(manager), atoms(atoms_), n(n_), centre(centre_), p1(p1_), p2(p2_), p3(p3_),
      p4(p4_) {
  // Comes before the operations are chosen, because the operators they run over are read from the
  // crystal data.
  qelsgtable::Resolve(molhnd);
  cryst = molhnd->GetCrystData();
  molecule_extents_t box(atoms, n);
  if (unitCell)
    symm_trans = box.GetUnitCellOps(molhnd, na, nb, nc);
  else
    symm_trans = box.which_box(centre, molhnd, atoms, n, p1, p2, p3, p4);
}

Symmetry::~Symmetry() { clear_symmetries(); }

CAtom** Symmetry::trans_sel(symm_trans_t const& op) const {
  mmdb::mat44 T;
  // Only reported: the copies are still made, at the source atoms' own positions, so the arrays
  // stay in step with the chosen operations.
  if (OperationMatrix(cryst, op, T) != 0) std::cout << kBadMatrix << std::endl;
  CAtom** copies = new CAtom*[n];
  for (int i = 0; i < n; ++i) {
    copies[i] = new mmdb::Atom;
    copies[i]->Copy(atoms[i]);
    // Whoever deletes such a copy must first set this pointer to null, as clear_symmetries does.
    copies[i]->residue = atoms[i]->residue;
    copies[i]->Transform(T);
  }
  return copies;
}

// The argument has no effect. A second call appends a second full set: with three operations there
// are then six arrays, and index 4 is again operation 1. With no atoms nothing is added, so the
// getters report no copies even when operations were chosen.
void Symmetry::AddSymmetry(float) {
  if (n < 1) return;
  for (symm_trans_t const& op : symm_trans) symmetries.push_back(trans_sel(op));
}

void Symmetry::MakeCopiesIfNone() {
  if (symmetries.empty() && !symm_trans.empty()) AddSymmetry(0.0f);
}

// The vector is a copy, but the arrays it points to are the object's own.
std::vector<CAtom**> Symmetry::GetSymmetries() {
  MakeCopiesIfNone();
  return symmetries;
}

CAtom** Symmetry::GetSymmetry(int i) {
  MakeCopiesIfNone();
  if (i < 0 || i >= static_cast<int>(symmetries.size())) return nullptr;
  return symmetries[i];
}

int Symmetry::GetNumSymmetries() {
  MakeCopiesIfNone();
  return static_cast<int>(symmetries.size());
}

void Symmetry::clear_symmetries() {
  for (CAtom** copies : symmetries) {
    // mmdb2's atom destructor takes out of its residue the atom whose index matches its own;
    // a copy belongs to no residue, so it must not point at one when deleted.
    for (int i = 0; i < n; ++i) copies[i]->residue = nullptr;
    DeleteAtoms(copies, n);
  }
  // An empty list makes the next getter build the copies again from the chosen operations.
  symmetries.clear();
}

std::vector<matrix> Symmetry::GetSymmetryMatrices() const {
  std::vector<matrix> matrices;
  for (symm_trans_t const& op : symm_trans) {
    mmdb::mat44 T;
    int const rc = OperationMatrix(cryst, op, T);
    // Added even after a refusal, as the identity, so that the list keeps one matrix per operation
    // and lines up with GetSymmetryMatrixNumbers.
    matrices.push_back(ToMatrix(T));
    if (rc != 0) std::cout << kBadMatrix << std::endl;
  }
  return matrices;
}

// The shifts are left out, so an operator chosen in several cells appears several times.
std::vector<int> Symmetry::GetSymmetryMatrixNumbers() const {
  std::vector<int> numbers;
  for (symm_trans_t const& op : symm_trans) numbers.push_back(op.isym());
  return numbers;
}

std::vector<Cartesian> Symmetry::GetUnitCell() const {
  // RO takes fractional to orthogonal coordinates, so the unit steps along the fractional axes
  // come out as the cell edges.
  matrix const M = ToMatrix(cryst->RO);
  return {M * Cartesian(1.0, 0.0, 0.0, 1.0), M * Cartesian(0.0, 1.0, 0.0, 1.0),
          M * Cartesian(0.0, 0.0, 1.0, 1.0)};
}
