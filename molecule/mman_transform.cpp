// Moving the molecule: transforms recorded in transformMatrix, single-model transforms and
// symmetry copies, superposition and coordinate or serial copies between managers.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include <mmdb2/mmdb_coormngr.h>

#include "geometry/matrix.h"
#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "support/sgtable/sgtable.h"

using namespace mman_detail;

namespace {

using Mat = double[4][4];

void Identity(Mat& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

void CopyMat(Mat const& from, Mat& to) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) to[r][c] = from[r][c];
}

// A x B into out (out may not alias A or B).
void Multiply(Mat const& a, Mat const& b, Mat& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a[r][k] * b[k][c];
      out[r][c] = s;
    }
}

// Element (row r, column c) at index 4c + r.
void FromColumnMajor(const double* values, Mat& m) {
  // A translation therefore sits at indexes 12, 13 and 14.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = values[4 * c + r];
}

// The atoms of the model in chain, residue and atom order; empty for a missing model.
std::vector<CAtom*> ModelAtoms(CMMDBManager& mgr, int model) {
  std::vector<CAtom*> out;
  if (model < 1 || !mgr.GetModel(model)) return out;
  for (CResidue* res : Residues(mgr, model))
    for (CAtom* atom : ResidueAtoms(res)) out.push_back(atom);
  return out;
}

// Moves the model by the matrix, or by its inverse.
void MoveModel(CModel* mdl, Mat& t, bool inverse) {
  // The inverse goes through a separate buffer and then replaces t, so callers must pass a matrix
  // they no longer need. The move is not entered in transformMatrix, so ResetTransform does not
  // undo it.
  if (inverse) {
    Mat inv;
    mmdb::Mat4Inverse(t, inv);
    CopyMat(inv, t);
  }
  mdl->ApplyTransform(t);
}

// Contacts of the two lists within dist1..dist2, the first list moved by the matrix when one is
// given and bricking asked for explicitly (mmdb moves the list it bricks).
std::vector<mmdb::Contact> Contacts(CMMDBManager& searcher, std::vector<CAtom*>& l1,
                                    std::vector<CAtom*>& l2, double dist1, double dist2,
                                    Mat* moveSecond = nullptr) {
  std::vector<mmdb::Contact> out;
  // Returning early keeps the data pointers of empty vectors away from the library.
  if (l1.empty() || l2.empty()) return out;
  mmdb::PContact contacts = nullptr;
  int n = 0;
  searcher.SeekContacts(l1.data(), int(l1.size()), l2.data(), int(l2.size()), dist1, dist2, 0,
                        contacts, n, 0, moveSecond, 0, moveSecond ? mmdb::BRICK_ON_2 : 0);
  // The contacts are copied out so that the library's array can be freed here and callers own
  // nothing.
  for (int i = 0; i < n; ++i) out.push_back(contacts[i]);
  delete[] contacts;
  return out;
}

}  // namespace

void CMMANManager::ResetTransform() { UnSetTransform(true); }

// Moves the atoms and folds t into the record. The newest matrix goes on the left, so
// transformMatrix always leads from the starting coordinates to the current ones: after A and then
// B it holds B x A, and its inverse undoes both in one step.
void CMMANManager::RecordTransform(double const (&t)[4][4]) {
  ApplyTransform(t);
  transformed = true;
  // Multiply may not write into its own input, hence the temporary.
  Mat product;
  Multiply(t, transformMatrix, product);
  CopyMat(product, transformMatrix);
}

int CMMANManager::SetTransform(double (&t)[4][4], bool reset) {
  Mat copy;
  // ResetTransform overwrites transformMatrix with the identity, which would wipe t if it were
  // that same array.
  CopyMat(t, copy);  // t may be this manager's own record
  if (reset) ResetTransform();
  RecordTransform(copy);
  return 0;
}

int CMMANManager::SetTransform(matrix const& t, bool reset) {
  if (t.get_rows() < 4 || t.get_columns() < 4) return 1;
  Mat m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = t(r, c);
  return SetTransform(m, reset);
}

int CMMANManager::SetTransform(std::vector<float> const& rotation,
                               std::vector<float> const& translation, bool reset) {
  // Vectors of the wrong size are an error only without reset. With reset they mean just going
  // back to the starting coordinates, which counts as success.
  if (rotation.size() != 9 || translation.size() != 3) {
    if (!reset) return 1;
    ResetTransform();
    return 0;
  }
  Mat t;
  Identity(t);
  for (int r = 0; r < 3; ++r) {
    // The nine rotation values are read row by row, so rotation[5] lands in t[1][2].
    for (int c = 0; c < 3; ++c) t[r][c] = rotation[3 * r + c];
    t[r][3] = translation[r];
  }
  // The stored centre follows the shift so that a later rotation about an axis still uses it. With
  // reset this has no lasting effect, because ResetTransform clears centreDefined.
  if (centreDefined)
    for (int i = 0; i < 3; ++i) rotationCentre[i] += translation[i];
  if (reset) ResetTransform();
  RecordTransform(t);
  return 0;
}

// Rotates by an angle in degrees about an axis through rotationCentre. The centre is the
// unweighted mean of the selection, or of all atoms when none is given, and it is kept for later
// calls until a new selection comes or UnSetTransform clears it. Successive small turns thus share
// one pivot.
int CMMANManager::SetTransform(double angle, std::vector<float> const& axis, int selHnd) {
  if (axis.size() < 3) return 1;
  if (!centreDefined || selHnd > 0) {
    std::vector<CAtom*> atoms = selHnd > 0 ? SelectionAtoms(*this, selHnd) : AllAtoms(*this);
    // No atoms, no centre: nothing to rotate about.
    if (atoms.empty()) return 0;
    double sum[3] = {0.0, 0.0, 0.0};
    for (CAtom* a : atoms) {
      sum[0] += a->x;
      sum[1] += a->y;
      sum[2] += a->z;
    }
    for (int i = 0; i < 3; ++i) rotationCentre[i] = sum[i] / double(atoms.size());
    centreDefined = true;
  }
  // Tested after the centre is worked out, so a call with angle 0 and a selection only sets the
  // pivot.
  if (angle > -0.0001 && angle < 0.0001) return 0;
  Mat t;
  // The library expects radians: 90 degrees becomes about 1.5708.
  mmdb::GetVecTMatrix(t, angle * M_PI / 180.0, axis[0], axis[1], axis[2], rotationCentre[0],
                      rotationCentre[1], rotationCentre[2]);
  RecordTransform(t);
  return 0;
}

// With undo the atoms go back to where they were before the first recorded transform. Without it
// they stay put and only the record is dropped, which makes the present coordinates the new
// starting point.
void CMMANManager::UnSetTransform(bool undo) {
  if (undo && transformed) {
    Mat inverse;
    // The inverse has to be taken before transformMatrix is set to the identity below.
    mmdb::Mat4Inverse(transformMatrix, inverse);
    ApplyTransform(inverse);
  }
  Identity(transformMatrix);
  transformed = false;
  centreDefined = false;
}

int CMMANManager::ReApplyTransform(bool reset) {
  if (reset) ResetTransform();
  // This bypasses RecordTransform, so the record is not multiplied by itself. After a reset the
  // matrix is the identity and the atoms stay at their starting coordinates.
  ApplyTransform(transformMatrix);
  return 0;
}

std::vector<float> CMMANManager::GetTransform() {
  std::vector<float> out;
  // Written row by row, with the translation at indexes 3, 7 and 11. ApplyTransformtoModel reads
  // column by column, so this result must be transposed before it is passed there.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.push_back(float(transformMatrix[r][c]));
  return out;
}

// Only the moving atoms decide the fit, but RecordTransform then moves the whole molecule. On
// failure the library's code is returned and nothing has moved.
int CMMANManager::TransformToSuperposeAtoms(CAtom** moving, int n, CAtom** target) {
  Mat t;
  int const rc = mmdb::SuperposeAtoms(t, moving, n, target);
  if (rc != mmdb::SPOSEAT_Ok) return rc;
  RecordTransform(t);
  return 0;
}

// Fits the shared CA, N, C and CB atoms of r1 onto r2 and sums the absolute diagonal of the
// rotation. Equal orientations give 3, a quarter turn about z gives 1, and -10 marks a pair that
// could not be fitted. Larger means better aligned. Neither residue is moved.
double CMMANManager::DeltaResidueOrientation(CResidue* r1, CResidue* r2) {
  std::vector<CAtom*> a1, a2;
  for (const char* name : {"CA", "N", "C", "CB"}) {
    CAtom* p = r1 ? r1->GetAtom(name, nullptr, "*") : nullptr;
    CAtom* q = r2 ? r2->GetAtom(name, nullptr, "*") : nullptr;
    // A name is used only when both residues have it, which keeps a1 and a2 paired by index;
    // glycine, for instance, is compared without CB.
    if (!p || !q) continue;
    a1.push_back(p);
    a2.push_back(q);
  }
  Mat t;
  if (a1.empty() || mmdb::SuperposeAtoms(t, a1.data(), int(a1.size()), a2.data()) != mmdb::SPOSEAT_Ok)
    return -10.0;
  return std::fabs(t[0][0]) + std::fabs(t[1][1]) + std::fabs(t[2][2]);
}

// Pairs each selected residue of other with a nearby residue of this molecule by CA atoms,
// collects matching atoms within d2, and superposes this molecule on them. Returns the number of
// pairs, or -1 for no usable input, -2 for output selections of different size, -3 for fewer than
// three pairs and -4 for a failed fit. The output selections are already filled when -2, -3 or -4
// comes back.
int CMMANManager::TransformToSuperposeCloseAtoms(CMMANManager* other, int otherSel, double d1,
                                                 double d2, int thisOut, int otherOut) {
  if (!other) return -1;
  qelsgtable::Resolve(other);
  if (SelectionAtoms(*other, otherSel).empty()) return -1;
  std::vector<CResidue*> residues;
  {
    TempSelection resSel(*other);
    // Turns the atom selection into the residues that hold at least one of its atoms.
    other->Select(resSel.get(), mmdb::STYPE_RESIDUE, otherSel, mmdb::SKEY_NEW);
    PPCResidue table = nullptr;
    int n = 0;
    other->GetSelIndex(resSel.get(), table, n);
    for (int i = 0; i < n && table; ++i)
      if (table[i]) residues.push_back(table[i]);
  }
  if (residues.empty()) return -1;

  std::vector<CAtom*> cas;
  {
    TempSelection caSel(*this);
    // Asking for element C keeps out calcium atoms, which share the name CA.
    Select(caSel.get(), mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "CA",
           "C", "*", mmdb::SKEY_NEW);
    cas = SelectionAtoms(*this, caSel.get());
  }

  // Pairs in the order they are matched; the output selections only record them.
  std::vector<CAtom*> mine, theirs;
  for (CResidue* r : residues) {
    CAtom* ca = r->GetAtom("CA", nullptr, "*");
    if (!ca || cas.empty()) continue;
    mmdb::PContact contacts = nullptr;
    int nc = 0;
    SeekContacts(ca, cas.data(), int(cas.size()), 0.0, d1, 0, contacts, nc);
    CAtom* chosen = nullptr;
    // A lone neighbour within d1 is taken without looking at its orientation.
    if (nc == 1) {
      chosen = cas[contacts[0].id2];
    } else if (nc > 1) {
      // Among several neighbours the lowest distance minus orientation score wins, and it must
      // beat d1 - 1.5. With d1 = 4 the limit is 2.5: a CA at 2.0 scoring 3 gives -1 and qualifies,
      // one at 3.9 scoring 1 gives 2.9 and does not. A failed fit adds 10 to the distance, which
      // rules the candidate out for ordinary values of d1.
      double best = d1 - 1.5;
      for (int i = 0; i < nc; ++i) {
        CAtom* candidate = cas[contacts[i].id2];
        double const value =
            contacts[i].dist - DeltaResidueOrientation(candidate->GetResidue(), r);
        if (value < best) {
          best = value;
          chosen = candidate;
        }
      }
    }
    delete[] contacts;
    if (!chosen) continue;
    CResidue* m = chosen->GetResidue();
    for (CAtom* a : ResidueAtoms(r)) {
      if (!a->isInSelection(otherSel)) continue;
      CAtom* b = m->GetAtom(a->name, a->element, "*");
      if (!b) continue;
      double const dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
      // Distances are measured on the coordinates as they stand, before any superposition.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > d2) continue;
      // Atoms are added with OR and the index is left stale, so atoms already in the output
      // selections stay there; MakeSelIndex brings both up to date after the loop.
      SelectAtom(thisOut, b, mmdb::SKEY_OR, false);
      other->SelectAtom(otherOut, a, mmdb::SKEY_OR, false);
      mine.push_back(b);
      theirs.push_back(a);
    }
  }
  MakeSelIndex(thisOut);
  other->MakeSelIndex(otherOut);

  // A selection holds an atom once, while mine may hold it twice. If two residues of other choose
  // the same partner, its CA may be selected once against two on the other side, and the sizes
  // differ.
  if (SelectionAtoms(*this, thisOut).size() != SelectionAtoms(*other, otherOut).size()) return -2;
  int const n = int(mine.size());
  if (n < 3) return -3;
  Mat t;
  if (mmdb::SuperposeAtoms(t, mine.data(), n, theirs.data()) != mmdb::SPOSEAT_Ok) return -4;
  RecordTransform(t);
  return n;
}

int CMMANManager::ApplyTransformtoModel(int model, double* values, unsigned char inverse) {
  CModel* mdl = model >= 1 ? GetModel(model) : nullptr;
  if (!mdl || !values) return 1;
  Mat t;
  FromColumnMajor(values, t);
  MoveModel(mdl, t, inverse);
  return 0;
}

int CMMANManager::GetLibTMatrix(double (&t)[4][4], int op, int a, int b, int c) {
  GetTMatrix(t, op, a, b, c);
  return 0;
}

int CMMANManager::ApplySymmetrytoModel(int model, int op, int a, int b, int c,
                                       unsigned char inverse) {
  CModel* mdl = model >= 1 ? GetModel(model) : nullptr;
  if (!mdl) return 1;
  Mat t;
  // A nonzero result means there is no matrix for this operator, so the model is left untouched.
  if (GetTMatrix(t, op, a, b, c) != 0) return 1;
  MoveModel(mdl, t, inverse);
  return 0;
}

// Counts contacts between the model under a symmetry operator and the selection, or the model
// itself when selHnd is not positive. Returns -1 for an empty selection, -2 for a model without
// atoms, and 0 both for no contacts and for an operator without a matrix.
int CMMANManager::IfSymmetryNeighbours(int selHnd, int model, int op, int a, int b, int c,
                                       double dist) {
  // Distances outside 0.1 to 100 fall back to 10, so 0 and 150 both search within 10.
  if (dist < 0.1 || dist > 100.0) dist = 10.0;
  std::vector<CAtom*> list1;
  if (selHnd > 0) {
    list1 = SelectionAtoms(*this, selHnd);
    if (list1.empty()) return -1;
  }
  std::vector<CAtom*> list2;
  {
    TempSelection modelSel(*this);
    SelectAtoms(modelSel.get(), 0, 0, mmdb::SKEY_NEW);
    for (CAtom* atom : SelectionAtoms(*this, modelSel.get()))
      if (atom->GetModelNum() == model) list2.push_back(atom);
  }
  if (list2.empty()) return -2;
  if (selHnd <= 0) list1 = list2;
  Mat t;
  if (GetTMatrix(t, op, a, b, c) != 0) return 0;
  return int(Contacts(*this, list2, list1, 0.0, dist, &t).size());
}

// Appends a copy of the model and carries over compound IDs, energy types, ordinals and bonds. The
// copy is the last model, so its number is the model count. A missing source still adds a model,
// an empty one.
int CMMANManager::CopyModel(int model) {
  CModel* source = model >= 1 ? GetModel(model) : nullptr;
  // Copied before it joins the manager: a copy takes over the source's model number.
  CModel* copy = new CModel();
  if (source) copy->Copy(source);
  AddModel(copy);
  PDBCleanup(mmdb::PDBCLEAN_SERIAL);
  int const newNo = GetNumberOfModels();
  if (!source) return newNo;

  std::vector<CResidue*> from = Residues(*this, model), to = Residues(*this, newNo);
  if (compoundIdHandle >= 1)
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
      mmdb::pstr id = nullptr;
      if (from[i]->GetUDData(compoundIdHandle, id) == mmdb::UDDATA_Ok && id)
        to[i]->PutUDData(compoundIdHandle, id);
      // The library hands out a fresh string on each read, so it is released here; deleting null
      // does nothing.
      delete[] id;
    }

  std::vector<CAtom*> src = ModelAtoms(*this, model), dst = ModelAtoms(*this, newNo);
  size_t const n = std::min(src.size(), dst.size());
  for (size_t i = 0; i < n; ++i)
    for (int handle : {energyTypeHandle, atomOrdinalHandle}) {
      int value = 0;
      if (handle >= 1 && src[i]->GetUDData(handle, value) == mmdb::UDDATA_Ok)
        dst[i]->PutUDData(handle, value);
    }

  int position = GetUDDHandle(mmdb::UDR_ATOM, "tmp_atom_int");
  if (position < 1) position = RegisterUDInteger(mmdb::UDR_ATOM, "tmp_atom_int");
  if (position < 1) return newNo;
  // Each source atom stores its place in src, which translates a bond partner into the matching
  // atom of the copy: if src[2] is bonded to src[5], dst[2] is bonded to dst[5].
  for (size_t i = 0; i < src.size(); ++i) src[i]->PutUDData(position, int(i));
  for (size_t i = 0; i < n; ++i) {
    mmdb::PAtomBond bonds = nullptr;
    int nBonds = 0;
    src[i]->GetBonds(bonds, nBonds);
    // Cleared first so that AddBond starts from an empty list.
    dst[i]->FreeBonds();
    for (int k = 0; k < nBonds && bonds; ++k) {
      CAtom* partner = bonds[k].atom;
      int at = -1;
      // Bonds leading out of the model are dropped. The model check also guards against positions
      // left on other models' atoms by an earlier call.
      if (!partner || partner->GetModelNum() != model ||
          partner->GetUDData(position, at) != mmdb::UDDATA_Ok || at < 0 || size_t(at) >= n)
        continue;
      dst[i]->AddBond(dst[at], bonds[k].order, nBonds);
    }
  }
  return newNo;
}

int CMMANManager::GenerateSymmetryModel(int model, int op, int a, int b, int c) {
  Mat t;
  // The matrix is fetched before copying, so an unusable operator adds no model.
  if (GetTMatrix(t, op, a, b, c) != 0) return -1;
  int const newNo = CopyModel(model);
  CModel* mdl = GetModel(newNo);
  if (!mdl) return -1;
  mdl->ApplyTransform(t);
  return newNo;
}

int CMMANManager::GenerateTransformedModel(int model, double* values) {
  int const newNo = CopyModel(model);
  return ApplyTransformtoModel(newNo, values, 0) == 0 ? newNo : -1;
}

// Thins the selection so that of two atoms of one model within dist, the one with the higher
// serial number is deselected: with serials 10 and 14, atom 14 goes. An atom still counts against
// others when it is itself removed. A model of 0 or less covers all models, and the result is the
// number removed.
int CMMANManager::ExcludeOverlappedAtoms(int selHnd, double dist, int model) {
  std::vector<CAtom*> const selected = SelectionAtoms(*this, selHnd);
  std::set<CAtom*> removed;
  for (long long m = 1; m <= GetNumberOfModels(); ++m) {
    if (model > 0 && m != model) continue;
    std::vector<CAtom*> l;
    for (CAtom* atom : selected)
      if (atom->GetModelNum() == m) l.push_back(atom);
    for (mmdb::Contact const& contact : Contacts(*this, l, l, 0.0, dist)) {
      CAtom* p = l[contact.id1];
      CAtom* q = l[contact.id2];
      if (q->serNum < p->serNum) removed.insert(p);
    }
  }
  // Removed by the atom itself: serial numbers may repeat from model to model.
  for (CAtom* atom : removed) SelectAtom(selHnd, atom, mmdb::SKEY_CLR, false);
  if (!removed.empty()) MakeSelIndex(selHnd);
  return int(removed.size());
}

// The atoms are compared where they are, pair by pair, without fitting. Pairs 3 and 4 apart give
// the root of 12.5, about 3.54.
double CMMANManager::AtomicRMSDistance(CAtom** a, int n, CAtom** b) {
  if (n <= 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double const dx = a[i]->x - b[i]->x, dy = a[i]->y - b[i]->y, dz = a[i]->z - b[i]->z;
    sum += dx * dx + dy * dy + dz * dz;
  }
  return std::sqrt(sum / n);
}

int CMMANManager::MoveFragment(int n, CAtom** atoms, Cartesian shift) {
  // The shift is not recorded in transformMatrix, so ResetTransform does not take it back.
  for (int i = 0; i < n; ++i) {
    atoms[i]->x += shift.x;
    atoms[i]->y += shift.y;
    atoms[i]->z += shift.z;
  }
  return 0;
}

namespace {

void CountMismatch(const char* what, size_t source, size_t target) {
  std::printf("ERROR copying %s - different number of atoms\nAtoms in source: %zu atoms in target %zu\n",
              what, source, target);
  std::fflush(stdout);
}

}  // namespace

int CMMANManager::CopyCoordinates(CMMDBManager* source, int model) {
  if (!source) return 1;
  qelsgtable::Resolve(source);
  std::vector<CAtom*> target = GetNumberOfModels() == 1 ? AllAtoms(*this) : ModelAtoms(*this, 1);
  std::vector<CAtom*> from = ModelAtoms(*source, model);
  // Atoms are paired purely by position, so equal counts are the only check; both molecules must
  // list their atoms in the same order.
  if (from.size() != target.size()) {
    CountMismatch("coordinates", from.size(), target.size());
    return 1;
  }
  for (size_t i = 0; i < from.size(); ++i) {
    target[i]->x = from[i]->x;
    target[i]->y = from[i]->y;
    target[i]->z = from[i]->z;
  }
  return 0;
}

// Stores the source's serial numbers under the key atomSerial and returns its handle, which
// callers need for reading them back. Pairing is by position, and -1 reports failure.
int CMMANManager::LoadSerial(CMMDBManager* source) {
  if (!source) return -1;
  qelsgtable::Resolve(source);
  std::vector<CAtom*> mine = AllAtoms(*this), theirs = AllAtoms(*source);
  if (mine.size() != theirs.size()) {
    CountMismatch("serial numbers", theirs.size(), mine.size());
    return -1;
  }
  int handle = GetUDDHandle(mmdb::UDR_ATOM, "atomSerial");
  if (handle < 1) handle = RegisterUDInteger(mmdb::UDR_ATOM, "atomSerial");
  if (handle < 1) {
    std::printf("ERROR registering atom serial data.\n");
    std::fflush(stdout);
    return -1;
  }
  for (size_t i = 0; i < mine.size(); ++i) mine[i]->PutUDData(handle, theirs[i]->serNum);
  return handle;
}

// Matches atoms by model, chain, residue, name, element and alternate location instead of by
// position, so the molecules may differ in size. Unmatched atoms keep 0, and the result counts the
// source atoms that found a match. The caller supplies a registered integer key.
int CMMANManager::LoadSerialFromDifferentModel(CMMDBManager* source, int key) {
  for (CAtom* atom : AllAtoms(*this)) atom->PutUDData(key, 0);
  if (!source) return 0;
  qelsgtable::Resolve(source);
  int count = 0;
  for (CAtom* s : AllAtoms(*source)) {
    CAtom* mine = GetAtom(s->GetModelNum(), s->GetChainID(), s->GetSeqNum(), s->GetInsCode(),
                          s->name, s->element, s->altLoc);
    if (!mine) continue;
    mine->PutUDData(key, s->serNum);
    ++count;
  }
  return count;
}
