#ifndef QEL_TESTS_CHAINSMITH_LIPID_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_LIPID_FIXTURE_H

// Small lipid-like molecules as HETATM records with their bonds laid by hand: a zig-zag alkane,
// a fatty acid in either listing order with or without hydrogens, and a schematic phospholipid.

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/molecule/chainsmith_bondlists_fixture.h"
#include "tests/molecule/chainsmith_bonding_fixture.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace lipidtest {

// Atoms added one by one, numbered in file order from 0, and the bonds between them.
class Het {
 public:
  int Atom(const char* name, const char* res, char chain, double x, double y, double z,
           const char* element) {
    pdb_.Atom(name, res, chain, "1", x, y, z, element);
    return count_++;
  }
  void Bond(int a, int b) { bonds_.emplace_back(a, b); }
  Het& Model(int n) {
    pdb_.Model(n);
    return *this;
  }
  Het& EndModel() {
    pdb_.EndModel();
    return *this;
  }
  int Count() const { return count_; }
  // The records as HETATM lines, without the closing END.
  std::string Records() const {
    std::string text = pdb_.Text();
    text.erase(text.size() - 4);
    for (size_t at = 0; (at = text.find("ATOM  ", at)) != std::string::npos; at += 6)
      text.replace(at, 6, "HETATM");
    return text;
  }
  std::vector<std::pair<int, int>> const& Bonds() const { return bonds_; }

 private:
  moltest::Pdb pdb_;
  std::vector<std::pair<int, int>> bonds_;
  int count_ = 0;
};

// Chain position k (from 0) of a zig-zag carbon chain along x, bonds 1.54 A.
inline Cartesian ChainPoint(int k, double shift = 0.0) {
  return Cartesian(1.26 * k + shift, 0.88 * (k % 2), 0.0, 1.0);
}

inline std::string CarbonName(int k) {
  return " C" + std::to_string(k) + (k < 10 ? " " : "");
}

// n-octadecane C1 ... C18 without hydrogens, residue ODE of the chain.
inline void Octadecane(Het& het, char chain = 'A', double shift = 0.0) {
  int previous = -1;
  for (int k = 1; k <= 18; ++k) {
    Cartesian const p = ChainPoint(k - 1, shift);
    int const a = het.Atom(CarbonName(k).c_str(), "ODE", chain, p.x, p.y, p.z, " C");
    if (previous >= 0) het.Bond(previous, a);
    previous = a;
  }
}

struct FattyAcidShape {
  bool carboxylFirst = true;  // C1 O1 O2 C2 ... C18, else C18 ... C2 C1 O1 O2
  bool hydrogens = false;     // two on every chain carbon, three on C18, listed after it
  double shift = 0.0;
  bool acidHydrogen = false;  // HO2 on O2, listed after it
};

// Stearic acid (residue STE, chain A): C1 carries O1 and O2.
inline void FattyAcid(Het& het, FattyAcidShape const& s = {}) {
  std::vector<int> carbon(19, -1);
  auto addCarbon = [&](int k) {
    Cartesian const p = ChainPoint(k - 1, s.shift);
    carbon[k] = het.Atom(CarbonName(k).c_str(), "STE", 'A', p.x, p.y, p.z, " C");
    if (!s.hydrogens || k == 1) return;
    const char* const suffix[3] = {"A", "B", "C"};
    int const nH = k == 18 ? 3 : 2;
    double const dz[3] = {0.9, -0.9, 0.0};
    for (int h = 0; h < nH; ++h) {
      std::string const name = "H" + std::to_string(k) + suffix[h];
      int const a = het.Atom(name.c_str(), "STE", 'A', p.x + (h == 2 ? 0.9 : 0.0), p.y - 0.5,
                             p.z + dz[h], " H");
      het.Bond(carbon[k], a);
    }
  };
  auto addOxygens = [&]() {
    Cartesian const p = ChainPoint(0, s.shift);
    int const o1 = het.Atom(" O1 ", "STE", 'A', p.x - 0.7, p.y + 1.0, 0.0, " O");
    int const o2 = het.Atom(" O2 ", "STE", 'A', p.x - 0.7, p.y - 1.0, 0.0, " O");
    het.Bond(carbon[1], o1);
    het.Bond(carbon[1], o2);
    if (s.acidHydrogen) het.Bond(o2, het.Atom("HO2 ", "STE", 'A', p.x - 1.2, p.y - 1.6, 0.0, " H"));
  };
  if (s.carboxylFirst) {
    addCarbon(1);
    addOxygens();
    for (int k = 2; k <= 18; ++k) addCarbon(k);
  } else {
    for (int k = 18; k >= 1; --k) addCarbon(k);
    addOxygens();
  }
  for (int k = 1; k < 18; ++k) het.Bond(carbon[k], carbon[k + 1]);
}

// A schematic phospholipid (residue PLP, chain A), head first: choline N with three methyls,
// CA-CB, the phosphate O11-P(O12)(O13)-O14, glycerol G3-G2-G1, and on G2 and G1 the ester
// oxygens O21 and O31 with acyl chains C21 (=O22) ... C30 and C31 (=O32) ... C40.
inline void Phospholipid(Het& het) {
  int n = 0;
  auto at = [&](const char* name, const char* element) {
    ++n;
    // Places without meaning, no three of them on a line.
    return het.Atom(name, "PLP", 'A', 1.3 * n, 1.2 * std::sin(1.7 * n), 1.2 * std::cos(2.3 * n),
                    element);
  };
  int const N = at(" N  ", " N");
  for (const char* m : {" CN1", " CN2", " CN3"}) het.Bond(N, at(m, " C"));
  int const ca = at(" CA ", " C"), cb = at(" CB ", " C");
  het.Bond(N, ca);
  het.Bond(ca, cb);
  int const o11 = at(" O11", " O"), p = at(" P  ", " P");
  het.Bond(cb, o11);
  het.Bond(o11, p);
  het.Bond(p, at(" O12", " O"));
  het.Bond(p, at(" O13", " O"));
  int const o14 = at(" O14", " O");
  het.Bond(p, o14);
  int const g3 = at(" G3 ", " C"), g2 = at(" G2 ", " C"), g1 = at(" G1 ", " C");
  het.Bond(o14, g3);
  het.Bond(g3, g2);
  het.Bond(g2, g1);
  for (int chain = 0; chain < 2; ++chain) {
    int const base = 20 + 10 * chain;
    int const ester = at(chain == 0 ? " O21" : " O31", " O");
    het.Bond(chain == 0 ? g2 : g1, ester);
    int previous = ester;
    for (int k = base + 1; k <= base + 10; ++k) {
      int const c = at((" C" + std::to_string(k)).c_str(), " C");
      het.Bond(previous, c);
      previous = c;
      if (k == base + 1) het.Bond(c, at(chain == 0 ? " O22" : " O32", " O"));
    }
  }
}

// Reads the records (with END) and lays the fixture's bonds on the atom table.
inline std::unique_ptr<mmantest::Molecule> Read(std::string const& records,
                                                std::vector<std::pair<int, int>> const& bonds) {
  qeltest::TempDir dir;
  std::string const path = dir.file("lipid.pdb");
  qeltest::WriteFile(path, records + "END\n");
  auto mol = std::make_unique<mmantest::Molecule>();
  EXPECT_EQ(mol->ReadCoorFile(path.c_str()), 0) << records;
  PPCAtom table = nullptr;
  int n = 0;
  mol->GetAtomTable(table, n);
  for (auto const& b : bonds) {
    EXPECT_LT(b.second, n);
    if (b.first < n && b.second < n) handbonds::Bond(table[b.first], table[b.second]);
  }
  return mol;
}

inline std::unique_ptr<mmantest::Molecule> Read(Het const& het) {
  return Read(het.Records(), het.Bonds());
}

}  // namespace lipidtest

#endif
