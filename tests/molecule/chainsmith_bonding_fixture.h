#ifndef QEL_TESTS_CHAINSMITH_BONDING_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_BONDING_FIXTURE_H

// Bonds written by hand with mmdb2's AddBond, for fixtures that need bonds without a dictionary.

#include "molecule/mmdb_compat.h"

namespace handbonds {

inline void Bond(CAtom* a, CAtom* b) {
  if (!a || !b) return;
  a->AddBond(b, 1);
  b->AddBond(a, 1);
}

// In every chain of every model: N-CA, CA-C, C-O, CA-CB-CG-CD-CE as far as the residue has them,
// and C-N to the next residue. Residues without a backbone are passed over.
inline void BondPeptide(CMMDBManager& mol) {
  for (int m = 1; m <= mol.GetNumberOfModels(); ++m) {
    CModel* model = mol.GetModel(m);
    for (int c = 0; model && c < model->GetNumberOfChains(); ++c) {
      CChain* chain = model->GetChain(c);
      CAtom* previousC = nullptr;
      for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
        CResidue* res = chain->GetResidue(r);
        CAtom* n = res->GetAtom("N", "*", "*");
        CAtom* ca = res->GetAtom("CA", "*", "*");
        CAtom* cc = res->GetAtom("C", "*", "*");
        if (!n || !ca || !cc) continue;
        Bond(n, ca);
        Bond(ca, cc);
        Bond(cc, res->GetAtom("O", "*", "*"));
        Bond(previousC, n);
        previousC = cc;
        CAtom* last = ca;
        for (const char* name : {"CB", "CG", "CD", "CE"}) {
          CAtom* a = res->GetAtom(name, "*", "*");
          if (!a) break;
          Bond(last, a);
          last = a;
        }
      }
    }
  }
}

}  // namespace handbonds

#endif
