#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_CIF_HELICES_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_CIF_HELICES_H

// The helices an mmCIF text's struct_conf category names, which mmdb2 does not read: their ends
// by the author's chain, number and insertion code, as the atoms are read.

#include <string>
#include <vector>

struct CifHelix {
  std::string first_chain, last_chain;
  int first = 0, last = 0;
  std::string first_code, last_code;  // empty for none ("?" or ".")
};

// The rows of struct_conf (a loop or a single row of tags) whose conf_type_id begins with "HELX"
// and whose ends carry an author's chain and number (a label's where the author's are absent),
// in file order. Rows that do not are passed over; a text without the category gives none.
std::vector<CifHelix> CifHelices(std::string const& text);

#endif
