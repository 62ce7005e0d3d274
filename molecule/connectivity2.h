#ifndef QEL_MOLECULE_CONNECTIVITY2_H
#define QEL_MOLECULE_CONNECTIVITY2_H

// Labelled lists of atom and point pairs: distances, hydrogen bonds, contacts, matched atoms of
// two structures, atoms joined to points and points displaced by vectors. Each connection has its
// atom ends (not owned: their molecules must outlive the list), a drawable segment with a label
// and, when the list keeps them, an integer tag.

#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/simpleconnection.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class CMMANManager;

// Kinds, by what a connection holds (drawn first end to second end):
//   0 two points (a to b)                 3 two atoms (first to second)
//   1 an atom and a point (atom to point) 4 an atom and a vector (atom to atom + vector)
//   2 an atom and a point (point to atom) 5 a point and a vector (point to point + vector)
// Calls for another kind do nothing, and so do null atoms and point arrays. Connection i is
// element i of every list in use; drawables is the master count. The drawing code and the
// scripting layer read the members in place.
class QEL_EXPORT Connectivity2 {
 public:
  int kind;
  int secondParameter;  // kept as given; nothing reads it
  int tagSwitch;        // > 0: tags are kept
  bool selectionInForce;
  int nAtomEnds;    // 1 for kinds 1, 2, 4; 2 for kind 3; else 0
  int keepsPoints;  // 1 for kinds 4 and 5
  std::vector<CAtom*> atoms1;  // kind 2's atom too, though drawn second
  std::vector<CAtom*> atoms2;
  std::vector<Cartesian> points;  // the vectors of kinds 4 and 5
  std::vector<SimpleConnection> drawables;
  std::vector<int> tags;
  // One flag per connection while a tag selection is in force (SelectVectors).
  std::vector<bool> selection;

  Connectivity2(int kind, int secondParameter, int tagSwitch);
  ~Connectivity2();

  // The tag is kept only when the list keeps tags (callers of untagged lists pass -1). While a
  // selection is in force, a connection added goes in unselected.
  void AddConnection(CAtom* atom, double* point, const std::string& label, int tag);
  void AddConnection(double* a, double* b, const std::string& label, int tag);
  void AddConnection(CAtom* first, CAtom* second, const std::string& label, int tag);
  // Kind 3: only a pair not yet listed in either order.
  void AddUniqueConnection(CAtom* first, CAtom* second, const std::string& label, int tag);
  // Puts the connection at the position, before the one there or in its place; it takes that
  // one's selection flag. A position at or past the end inserts nothing.
  void InsertConnection(bool replace, unsigned int position, CAtom* atom, double* point,
                        const std::string& label, int tag);
  void InsertConnection(bool replace, unsigned int position, double* a, double* b,
                        const std::string& label, int tag);
  void InsertConnection(bool replace, unsigned int position, CAtom* first, CAtom* second,
                        const std::string& label, int tag);
  // The drawables again from the atoms' current positions (kinds 1 to 4); with relabel, a kind-3
  // label becomes the distance ("%.1f").
  void UpdateCoordinates(bool relabel);
  // Removes every connection and drops the tag selection.
  void Clear();

  // end 1 (any end for kind 2) or 2; null, "" or (0, 0, 0) outside the lists.
  CAtom* GetAtom(int index, int end);
  std::string GetAtomID(int index, int end);
  // which 1 and 2: the drawable's ends; 3: the stored vector.
  Cartesian GetCoordinate(int index, int which);
  // 0 when set, 1 outside the tags list.
  int SetTag(int index, int value);
  // -1 outside the tags list.
  int GetTag(int index);
  // A new double[6], minimum x, y, z then maximum x, y, z of the drawables' ends (+-9999999.9
  // when empty); the caller frees it with delete[].
  double* Extent();
  // Root mean square distance of the atom pairs; -1 for an empty list or one without two atom ends.
  double GetRMSD();

  // Positions in increasing order whose given end is the atom (end 1, or any end of a list with
  // one atom end; end 2; other ends: either end).
  std::vector<unsigned int> FindConnections(CAtom* atom, int end);
  // The pair's positions, then with eitherOrder those of the reversed pair.
  std::vector<unsigned int> FindConnections(CAtom* first, CAtom* second, bool eitherOrder);
  int FindNofConnections(CAtom* atom, int end);
  void RemoveConnection(CAtom* atom, int end);
  void RemoveConnection(CAtom* first, CAtom* second);
  void DeleteConnection(int position);
  // Positions not in the list are ignored; the rest keep their order.
  void DeleteConnections(std::vector<unsigned int> positions, bool all);
  void DeleteConnections();
  // Tags from lowest to highest (no upper limit when highest < 0); the number deleted, 0 for an
  // untagged list.
  int DeleteTaggedConnections(int lowest, int highest);
  // Flags the connections whose tag is one of the n given; n < 0 drops the selection. 1 for an
  // untagged list, else 0.
  int SelectVectors(int n, int* tagList);
  // A new selection (the caller's) of the end's atoms in the molecule of its first atom; -1
  // without atoms there or outside an mmdb manager.
  int GetSelection(int end);
  // Moves the structure of the second ends (which 1) or of the first ends onto the other ends:
  // 0, the fit's status when it fails (nothing moves), or -1 (under three pairs, no two atom ends
  // or no engine molecule).
  int Superpose(int which);
  // One line per connection: atom labels and the connection's label, aligned in columns without
  // headings, else "heading: label" for each end.
  std::string Print(const std::string& firstHeading, const std::string& secondHeading);

  // Pairs found by comparing structures (kind 3; other kinds add nothing but return the counts).
  // Residue positions are indices in the chain. An empty name list pairs every atom of the first
  // residue with its namesake of the same element (and alternate location in the range
  // operations); names pair the named atoms of both residues. Every temporary selection is
  // deleted before returning.
  // Residue a1 to a2 (either way, both inclusive) with the same steps from b1 in b1's chain; -1
  // for a null residue or a1 and a2 in different chains. The fourth residue is not read.
  int AddRangeConnections(CResidue* a1, CResidue* a2, CResidue* b1, CResidue* unused,
                          const std::vector<std::string>& names, int tag);
  // Each residue of selection A with the first residue of selection B of its sequence number and
  // insertion code.
  int AddRangeWithSameIdConnections(CMMANManager* molA, int selA, CMMANManager* molB, int selB,
                                    const std::vector<std::string>& names, int tag);
  // Each residue of the chain from r1 to r2 with the residue of the key atom near its own key
  // atom (one contact taken as it is; of several, the lowest distance minus orientation score
  // below radius - 1.5), pairs at most maxDistance apart; direction 1 puts the chain's atom first.
  // -1 for a null residue or two chains.
  int AddCloseRangeConnections(int direction, CResidue* r1, CResidue* r2, CMMANManager* mol,
                               double radius, double maxDistance,
                               const std::vector<std::string>& names, std::string keyAtom,
                               int tag);
  // Each residue of selection A (all atoms for a handle below 1) with the residue of the CA of B
  // near its CA, as above; its selected atoms paired by name and element, labelled with the
  // distance. -1 when selection A holds nothing. The text is not read.
  int AddCloseAtoms(CMMANManager* molA, int selA, CMMANManager* molB, int selB, double radius,
                    double maxDistance, char* unused, int tag);
  // The i-th atoms of the two selections, labelled with their distance; the smaller count.
  int AddContactFromSelHandle(CMMANManager* molA, int selA, CMMANManager* molB, int selB, int tag);
  // Contacts between selection A and selection B (for a handle below 1: the model of A's first
  // atom, every model when modelSwitch > 0), added once (tag -1) unless their bond relation is
  // non-zero and below lowestRelation or their alternate locations differ; the number accepted,
  // repeats included. The last argument is not read.
  int AddContacts(CMMANManager* molA, int selA, CMMANManager* molB, int selB, double minDistance,
                  double maxDistance, int seqSeparation, int modelSwitch, int lowestRelation,
                  int unused);
  // Pairs the atoms of two residues by the largest common subgraph of their bond graphs (of the
  // given alternate locations); of equally large matches the one whose atoms superpose best.
  // Hydrogens: mode <= 0 like any atom, 2 hidden, other modes excluded. With check, a match must
  // agree with the pairs listed. The match size, 0 for none, -1 or -2 for a first or second
  // residue without graph vertices. The float is not read.
  int MatchGraphs(CResidue* r1, char* altLoc1, CResidue* r2, char* altLoc2, int hydrogenMode,
                  int tag, float unused, bool check);

 private:
  struct Ends {
    CAtom* first = nullptr;
    CAtom* second = nullptr;
    bool hasPoint = false;
    Cartesian point;
    SimpleConnection drawable;
  };
  bool MakeAtomPoint(CAtom* atom, double* point, const std::string& label, Ends& ends) const;
  bool MakePoints(double* a, double* b, const std::string& label, Ends& ends) const;
  bool MakeAtoms(CAtom* first, CAtom* second, const std::string& label, Ends& ends) const;
  void Append(const Ends& ends, int tag, bool selected);
  void Insert(bool replace, unsigned int position, const Ends& ends, int tag);
  // Keeps the connections whose flag is true, in order, in every list in use.
  void Keep(const std::vector<bool>& keep);
};

#endif
