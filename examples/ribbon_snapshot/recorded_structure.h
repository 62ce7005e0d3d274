#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_RECORDED_STRUCTURE_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_RECORDED_STRUCTURE_H

// The helices and strands a coordinate file's own records name (HELIX and SHEET, or struct_conf
// and struct_sheet_range), given to the chains whose backbone holds no hydrogen bond to find.

#include <string>
#include <vector>

#include "molecule/mman_manager.h"

// A helix or strand as a record gives its ends: chain, number and insertion code of each, by the
// author's ids, or by the label ids (label_asym_id, label_seq_id; no insertion code).
struct RecordedSpan {
  std::string first_chain, last_chain;
  int first = 0, last = 0;
  std::string first_code, last_code;  // empty for none ("?" or ".")
  bool labels = false;
};

// The rows of struct_conf (a loop or a single row of tags) whose conf_type_id begins with "HELX"
// and whose ends carry a chain and a number, in file order: by the author's ids where a row gives
// them, by its label ids otherwise. Rows that give neither are passed over; a text without the
// category gives none.
std::vector<RecordedSpan> CifHelices(std::string const& text);
// The rows of struct_sheet_range, each a strand, by the same rule of ids.
std::vector<RecordedSpan> CifStrands(std::string const& text);

// A chain without backbone N or O (CA-only) takes its helices and strands from the file's
// records (at `path`), as its depositors found them: of each kind, those mmdb2 holds for the
// model, or those the text gives where it gives more (mmdb2 reads no struct_conf but its own,
// drops an ensemble's records after NUMMDL, stops reading a header at some records), and an
// mmCIF file's strands where it gives as many (mmdb2 reads struct_sheet_range by label ids alone,
// and a row of author ids alone as one of no residue). A span covers the residues of its chain
// from its first end to its last in chain order, an end the model lacks passed over to the
// nearest residue within; a span none of whose residues is there is dropped. The chains that took
// any, by their ids.
std::vector<std::string> RecordedStructure(CMMANManager& mol, CModel* model, std::string const& path);

#endif
