#ifndef QEL_MTZHEADERS_HEADER_INFO_H
#define QEL_MTZHEADERS_HEADER_INFO_H

// The columns of an MTZ reflection file, read once from its header: how many there are of a
// type, their labels, and every column's type and label in file order.

#include <string>
#include <vector>

#include "qel_export.h"

class QEL_EXPORT header_info {
 public:
  // Reads the header of the MTZ file of this name. A missing, unreadable or malformed file is
  // clipper's fatal message, thrown as clipper::Message_fatal; no object is made then.
  explicit header_info(const char* filename);

  // Columns whose type equals this one exactly ("f" is not "F").
  int GetNumberCols(const std::string& type) const;
  // A new copy of the label-list entry ("/crystal/dataset/label type") of the index-th column
  // (from 0, in file order) of this type, freed by the caller with delete[]. A null pointer when
  // the index is negative or not below GetNumberCols(type).
  char* GetColLabel(const std::string& type, int index) const;
  // A new array of GetNumberCols(type) new strings, entry i what GetColLabel(type, i) gives;
  // allocated (and empty) for a type without columns. The caller frees every string and the
  // array with delete[].
  char** GetColLabels(const std::string& type) const;
  // The type of every column, in file order.
  std::vector<std::string> GetColTypes() const;
  // Per column, in file order, {type, label}.
  std::vector<std::vector<std::string>> GetUnsortedHeadersAndTypes() const;

  // Amplitude ("F"), phase ("P") and weight ("W") columns.
  int GetNumberFCols() const;
  int GetNumberPhiCols() const;
  int GetNumberWCols() const;
  char* GetFColLabel(int index) const;
  char* GetPhiColLabel(int index) const;
  char* GetWColLabel(int index) const;
  char** GetFColLabels() const;
  char** GetPhiColLabels() const;
  char** GetWColLabels() const;

 private:
  std::vector<std::string> labels_;
  std::vector<std::string> paths_;
};

#endif
