#ifndef QEL_SYMMETRY_SYMMETRY_H
#define QEL_SYMMETRY_SYMMETRY_H

// Crystal symmetry mates: which symmetry operations, each with a whole-cell shift, give copies
// of a molecule that matter for the view (around the view centre, filling the unit cell, or a
// block of cells), and the copies, matrices and cell edges the scripting layer draws from.
// Every manager handed in is first made to resolve its space group from the engine's table.

#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "qel_export.h"
#include "symmetry/mmdb_names.h"

// Whole-cell shifts along a, b and c.
class QEL_EXPORT Cell_Translation {
 public:
  int a;
  int b;
  int c;
  Cell_Translation(int a, int b, int c);
};

// One chosen operation: the 0-based operator number of the crystal description and the
// whole-cell shifts along a, b and c.
class QEL_EXPORT symm_trans_t {
 public:
  symm_trans_t(int op, int a, int b, int c) : symm_no(op), shift_a(a), shift_b(b), shift_c(c) {}
  int isym() const { return symm_no; }
  int x() const { return shift_a; }
  int y() const { return shift_b; }
  int z() const { return shift_c; }
  bool is_identity() const;
  // " #s " and op:a:b:c, e.g. " #s 2:0:-1:1".
  std::string str() const;

 private:
  int symm_no;
  int shift_a;
  int shift_b;
  int shift_c;
};

// The axis-aligned box around a set of atoms, padded by 5 Å on every side, with its six face
// points and six free-standing atoms placed on them (front, back, left, right, bottom, top).
// Front and back are the faces of least and greatest z, left and right of x, bottom and top of y.
class QEL_EXPORT molecule_extents_t {
 public:
  // Extremes over the atoms' coordinates in single precision; no atoms give the cube -5..5.
  molecule_extents_t(CAtom** atoms, int n);
  ~molecule_extents_t();
  molecule_extents_t(molecule_extents_t const&) = delete;
  molecule_extents_t& operator=(molecule_extents_t const&) = delete;

  Cartesian get_front() const { return front; }
  Cartesian get_back() const { return back; }
  Cartesian get_left() const { return left; }
  Cartesian get_right() const { return right; }
  Cartesian get_top() const { return top; }
  Cartesian get_bottom() const { return bottom; }
  Cartesian get_centre() const { return centre; }

  // Six new atoms: the box atoms moved by the operation (occupancy 1, B 99.9). The caller
  // deletes the atoms and the array.
  CAtom** trans_sel(CMMDBCryst* cryst, symm_trans_t op) const;
  // Whether p lies in the box whose face points are the six atoms (box-atom order); faces
  // count as inside.
  bool point_is_in_box(Cartesian p, CAtom** six) const;

  // The operations whose moved box holds the centre, over the 27 cells around it; the identity
  // is left out. Only the centre and the manager are read.
  std::vector<symm_trans_t> which_box(Cartesian centre, CMMANManager* manager, CAtom** atoms,
                                      int n, Cartesian, Cartesian, Cartesian, Cartesian);
  // All of na, nb, nc below 1: the operations whose moved box reaches into the unit cell.
  // Otherwise every operation over the block of cells -na..na, -nb..nb, -nc..nc around the
  // origin's cell, untested.
  std::vector<symm_trans_t> GetUnitCellOps(CMMANManager* manager, int na, int nb, int nc);

 private:
  Cartesian front, back, left, right, top, bottom, centre;
  CAtom** box_atoms;
};

// The symmetry mates of a set of atoms, chosen once at construction; the copies are made on
// request and owned by the object. The manager and the atoms must outlive it.
class QEL_EXPORT Symmetry {
 public:
  // unitCell non-zero: the operations of GetUnitCellOps(na, nb, nc); otherwise those around
  // the centre. The four further points are kept and not used.
  Symmetry(CMMANManager* manager, CAtom** atoms, int n, Cartesian centre, Cartesian, Cartesian,
           Cartesian, Cartesian, int unitCell, int na, int nb, int nc);
  ~Symmetry();
  Symmetry(Symmetry const&) = delete;
  Symmetry& operator=(Symmetry const&) = delete;

  // n new atoms, copies of the atoms moved by the operation, referring to the source atoms'
  // residues without belonging to them. The caller owns the array and the atoms.
  CAtom** trans_sel(symm_trans_t const& op) const;
  // Appends one array of copies per chosen operation, whatever is there already.
  void AddSymmetry(float);
  // The copy arrays, made first when there are none; they stay owned by the object and are
  // valid until clear_symmetries or destruction.
  std::vector<CAtom**> GetSymmetries();
  // The i-th copy array; null for an index out of range.
  CAtom** GetSymmetry(int i);
  int GetNumSymmetries();
  // Deletes every copy; the chosen operations stay.
  void clear_symmetries();
  // One 4x4 orthogonal-space matrix per chosen operation (translation in column 3, in Å).
  std::vector<matrix> GetSymmetryMatrices() const;
  std::vector<int> GetSymmetryMatrixNumbers() const;
  // The cell edges a, b and c.
  std::vector<Cartesian> GetUnitCell() const;

 private:
  void MakeCopiesIfNone();

  std::vector<symm_trans_t> symm_trans;
  CMMANManager* molhnd;
  CAtom** atoms;
  int n;
  Cartesian centre, p1, p2, p3, p4;
  CMMDBCryst* cryst;
  std::vector<CAtom**> symmetries;
};

#endif
