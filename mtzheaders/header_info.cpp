// MTZ column headers through clipper's MTZ file class.

#include "mtzheaders/header_info.h"

#include <clipper/clipper.h>

#include <cstring>

#include "mtzheaders/column_entry.h"
#include "xtalfiles/bridge/xtalbridge.h"

namespace {

using hdrpeek::column_label;
using hdrpeek::column_type;

// Copies the terminator too and allocates with new[], which is why callers must free the result
// with delete[].
char* copy_of(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

const char kAmplitude[] = "F";
// Phase columns carry the MTZ type "P".
const char kPhase[] = "P";
const char kWeight[] = "W";

}  // namespace

header_info::header_info(const char* filename) {
  clipper::HKL_info hkl;
  xtalbridge::ReflectionFile file;
  file.open_read(filename);
  // hkl serves just as the target of the import and is dropped at the end; the object keeps the
  // two lists read below.
  file.import_hkl_info(hkl, true);
  for (const clipper::String& entry : file.column_labels()) labels_.push_back(entry);
  for (const clipper::String& entry : file.column_paths()) paths_.push_back(entry);
  file.close_read();
}

int header_info::GetNumberCols(const std::string& type) const {
  int count = 0;
  // The type is the text after the last blank, so "/x/d/FWT F" counts for "F".
  for (const std::string& path : paths_)
    if (column_type(path) == type) count++;
  return count;
}

char* header_info::GetColLabel(const std::string& type, int index) const {
  if (index < 0) return nullptr;
  int seen = 0;
  for (size_t i = 0; i < paths_.size(); i++) {
    if (column_type(paths_[i]) != type) continue;
    // The type is matched in paths_ but the text comes from the same position in labels_, so both
    // lists must keep the same order. With the types H, H, H, F, P, F, index 1 of "F" stops at i =
    // 5.
    if (seen == index) return i < labels_.size() ? copy_of(labels_[i]) : nullptr;
    seen++;
  }
  return nullptr;
}

char** header_info::GetColLabels(const std::string& type) const {
  const int count = GetNumberCols(type);
  char** labels = new char*[count];
  int filled = 0;
  // A position beyond the end of labels_ gives an empty string here, not a null pointer, so each
  // slot filled can be read and freed alike.
  for (size_t i = 0; i < paths_.size() && filled < count; i++)
    if (column_type(paths_[i]) == type) labels[filled++] = copy_of(i < labels_.size() ? labels_[i] : std::string());
  return labels;
}

std::vector<std::string> header_info::GetColTypes() const {
  std::vector<std::string> types;
  for (const std::string& path : paths_) types.push_back(column_type(path));
  return types;
}

std::vector<std::vector<std::string>> header_info::GetUnsortedHeadersAndTypes() const {
  std::vector<std::vector<std::string>> pairs;
  // Both parts come from one entry: "/x/d/FWT F" gives {"F", "FWT"}.
  for (const std::string& path : paths_) pairs.push_back({column_type(path), column_label(path)});
  return pairs;
}

// The short forms below fix the type and keep the rules of the general methods, including who
// frees the strings and arrays.
int header_info::GetNumberFCols() const { return GetNumberCols(kAmplitude); }
int header_info::GetNumberPhiCols() const { return GetNumberCols(kPhase); }
int header_info::GetNumberWCols() const { return GetNumberCols(kWeight); }
char* header_info::GetFColLabel(int index) const { return GetColLabel(kAmplitude, index); }
char* header_info::GetPhiColLabel(int index) const { return GetColLabel(kPhase, index); }
char* header_info::GetWColLabel(int index) const { return GetColLabel(kWeight, index); }
char** header_info::GetFColLabels() const { return GetColLabels(kAmplitude); }
char** header_info::GetPhiColLabels() const { return GetColLabels(kPhase); }
char** header_info::GetWColLabels() const { return GetColLabels(kWeight); }
