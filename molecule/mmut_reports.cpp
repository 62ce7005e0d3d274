/*
 * Prints a selection's sequence, mean B-values, compositions and atom list, and plain number
 * arrays, on standard output. Each report is put together in a string stream of its own and
 * reaches std::cout in one piece through Emit. The manager's own queries supply the figures, and
 * the arrays they return are held in unique_ptr<T[]>, which releases them with the delete[] they
 * need.
 */
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include <mmdb2/mmdb_tables.h>

#include "molecule/mmut_internal.h"
#include "molecule/mmut_manager.h"

using namespace mmut_detail;

namespace {

// Reports are built in a stream of default format and the C locale, so that neither the state
// other code left on std::cout nor the process locale changes their numbers.
std::ostringstream ReportStream() {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  return os;
}

void Emit(std::ostringstream const& os) {
  std::cout << os.str();
  std::cout.flush();
}

template <typename T>
void PrintValues(std::ostream& os, T const* values, int n) {
  // The width lasts for one value only, so it is set again each time; it is a minimum, and longer
  // numbers are not cut. Eight values give a line of six and a line of two, and n = 0 writes
  // nothing.
  for (int i = 0; i < n; ++i) {
    os << std::setw(10) << values[i];
    if (i % 6 == 5 || i == n - 1) os << "\n";
  }
}

template <typename T>
void PrintArray(T const* values, int n) {
  std::ostringstream os = ReportStream();
  PrintValues(os, values, n);
  os << "\n";
  Emit(os);
}

template <typename T>
void PrintRows(T* const* rows, int nRows, int nPerRow) {
  std::ostringstream os = ReportStream();
  for (int i = 0; i < nRows; ++i) {
    os << "Row: " << i << "\n";
    PrintValues(os, rows[i], nPerRow);
    os << "\n";
  }
  os << "\n";
  Emit(os);
}

// The heading, then "name: count" for every table entry counted at least once.
void PrintCounts(const char* heading, mmdb::cpstr const* names, int const* counts, int n) {
  std::ostringstream os = ReportStream();
  os << heading;
  // Names and counts are read in parallel, so counts must hold at least n entries in the table's
  // order.
  for (int j = 0; j < n; ++j) {
    if (counts[j] >= 1) os << names[j] << ": " << counts[j] << "\n";
  }
  Emit(os);
}

}  // namespace

void CMMUTManager::PrintSequence(int selHnd) {
  std::unique_ptr<char[]> const seq(GetSequence(selHnd));
  std::size_t const r = static_cast<std::size_t>(TotalNumRes(selHnd));
  std::ostringstream os = ReportStream();
  os << "\n        Amino Acid Sequence\n"
     << "        -------------------\n";
  // TotalNumRes gives 1 for an empty selection while the sequence has no letters, so the shorter
  // length is used to stay within the text.
  os << std::string(seq.get(), std::min(r, std::strlen(seq.get()))) << "\n";
  Emit(os);
}

void CMMUTManager::PrintBValues(int selHnd) {
  std::ostringstream os = ReportStream();
  std::unique_ptr<double[]> const values(GetBValues(selHnd));
  if (!values) {
    os << "Cannot calculate B-values without crystallographic data\n";
    Emit(os);
    return;
  }
  // The array holds one value per residue actually present (none for an empty selection).
  int const present = static_cast<int>(ResidueStarts(Selected(*this, selHnd)).size());
  os << "\nAverage B-Value per Residue\n"
     << "-----------------------------\n\n"
     << "nrestot: " << TotalNumRes(selHnd) << "\n";
  for (int k = 0; k < present; ++k) {
    os << "Residue Number: " << k << " Average B-Value: " << values[k] << "\n";
  }
  Emit(os);
}

void CMMUTManager::PrintResidueComposition(int selHnd) {
  std::unique_ptr<int[]> const counts(ResidueComposition(selHnd));
  PrintCounts("\n          Residue Composition\n          -------------------\n\n",
              mmdb::ResidueName, counts.get(), mmdb::nResNames);
}

void CMMUTManager::PrintAtomicComposition(int selHnd) {
  std::unique_ptr<int[]> const counts(AtomicComposition(selHnd));
  PrintCounts("\n          Atomic Composition\n          ------------------\n\n",
              mmdb::ElementName, counts.get(), mmdb::nElementNames);
}

void CMMUTManager::ListAtomInfo(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  std::ostringstream os = ReportStream();
  double total = 0.0;
  for (int i = 0; i < sel.n; ++i) {
    CAtom* a = sel.atoms[i];
    // The table index counts from 0, so index 5 is printed as atomic number 6; a negative index
    // prints -1.
    int const e = ElementIndex(a);
    double const w = AtomWeight(a);
    total += w;
    os << "Atom(" << a->GetModelNum() << "," << a->GetChainID() << "," << a->GetResName() << ","
       << a->GetSeqNum() << "): "
       << " (Name " << a->name << ") (Symbol " << a->element << ") (Charge " << a->charge
       << ") (Atomic Number " << (e >= 0 ? e + 1 : -1) << ") (Atomic Weight " << w
       << ") (Co-ords " << a->x << ", " << a->y << ", " << a->z << ")\n";
  }
  // The stream's default precision keeps six significant digits, so a total of 12345.678 is shown
  // as 12345.7.
  os << "Total Molecular Weight " << total << "\n";
  Emit(os);
}

void printrealp(double* values, int n) { PrintArray(values, n); }
void printintp(int* values, int n) { PrintArray(values, n); }
void printrealpp(double** rows, int nRows, int nPerRow) { PrintRows(rows, nRows, nPerRow); }
void printintpp(int** rows, int nRows, int nPerRow) { PrintRows(rows, nRows, nPerRow); }
