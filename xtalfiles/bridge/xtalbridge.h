#ifndef QEL_XTALFILES_BRIDGE_XTALBRIDGE_H
#define QEL_XTALFILES_BRIDGE_XTALBRIDGE_H

// clipper's reflection lists read from MTZ files, and clipper's maps read from and written to
// map files, through the crystallographic file library.
// Every failure is clipper's fatal message (printed on clipper's message stream, then thrown as
// clipper::Message_fatal) naming the file or the column path and the cause; nothing stays open.

#include <memory>
#include <string>
#include <vector>

#include <clipper/clipper.h>

#include "qel_export.h"

namespace xtalbridge {

// Whether a column path's part (crystal, dataset or label) matches its pattern as the column
// import matches it: "*" matches any run of characters, everything else must match exactly.
QEL_EXPORT bool column_name_matches(const char* pattern, const char* text);

// The parts of a column path "/crystal/dataset/[A,B]" as the column import reads it (the labels
// parted by commas or blanks, each part a pattern); false when the text is no such path.
QEL_EXPORT bool split_column_path(const std::string& path, std::string& crystal, std::string& dataset,
                                  std::vector<std::string>& items);

// One MTZ file read into clipper types: its header at open_read, the columns of every imported
// list in one pass over the reflections at close_read.
class QEL_EXPORT ReflectionFile {
 public:
  ReflectionFile();
  // When destroyed open, does what close_read does; a failure is printed on standard error.
  ~ReflectionFile();
  ReflectionFile(const ReflectionFile&) = delete;
  ReflectionFile& operator=(const ReflectionFile&) = delete;

  // Reads the header of the file at this path (the file itself, never an environment variable
  // of that name).
  void open_read(const clipper::String& path);
  // The file's space group, cell and resolution; the reflections listed up to that resolution
  // when generate is true.
  void import_hkl_info(clipper::HKL_info& target, bool generate = true);
  // Names the columns that fill the list at close_read: "/crystal/dataset/[A,B]" or
  // "/*/*/[A B]", items split at commas or blanks, "*" matching any run of characters.
  template <class T>
  void import_hkl_data(clipper::HKL_data<T>& list, const clipper::String& path);
  // One entry per column in file order: "/crystal/dataset/label type".
  const std::vector<clipper::String>& column_labels() const;
  const std::vector<clipper::String>& column_paths() const;
  // Reads the reflections into the imported lists and closes the file.
  void close_read();

  // Where a list's values go: one reflection's values, in the list's own order.
  struct Sink {
    virtual ~Sink() = default;
    virtual void put(const clipper::HKL& hkl, const clipper::xtype values[]) = 0;
  };

 private:
  template <class T>
  struct ListSink : Sink {
    explicit ListSink(clipper::HKL_data<T>& l) : list(l) {}
    // A reflection in the list's own unique set goes straight in; others through symmetry.
    void put(const clipper::HKL& hkl, const clipper::xtype values[]) override {
      const int index = list.hkl_info().index_of(hkl);
      if (index >= 0)
        list[index].data_import(values);
      else
        list.data_import(hkl, values);
    }
    clipper::HKL_data<T>& list;
  };
  void add_list(std::unique_ptr<Sink> sink, const clipper::String& path, int size);

  struct State;
  std::unique_ptr<State> state_;
};

template <class T>
void ReflectionFile::import_hkl_data(clipper::HKL_data<T>& list, const clipper::String& path) {
  add_list(std::unique_ptr<Sink>(new ListSink<T>(list)), path, T::data_size());
}

// One map file read into a clipper map, or one clipper map written to a map file. Modes 0
// (signed bytes) and 2 (reals) are read; maps are written in mode 2.
class QEL_EXPORT DensityMapFile {
 public:
  DensityMapFile();
  ~DensityMapFile();
  DensityMapFile(const DensityMapFile&) = delete;
  DensityMapFile& operator=(const DensityMapFile&) = delete;

  // Reads and checks the header of the file at this path (the file itself, never an
  // environment variable of that name).
  void open_read(const clipper::String& path);
  // The map on its crystal's grid: space group from the symmetry records, else from the
  // header's number; every value put into the asymmetric unit (the last of several mates wins).
  void import_xmap(clipper::Xmap<float>& xmap);
  // As import_xmap, and whether the map holds every point of the file at the file's own value:
  // false when two points of the file that fall on one point of the map (symmetry mates, or one
  // point a cell apart) hold different values.
  void import_xmap(clipper::Xmap<float>& xmap, bool& file_points_held);
  // The file's own box of the grid in x, y, z (inclusive corners), once a file has been opened
  // for reading.
  clipper::Grid_range box() const;
  // The map's own box of the grid, on the header's cell and sampling.
  void import_nxmap(clipper::NXmap<double>& nxmap);
  void close_read();

  void open_write(const clipper::String& path);
  // The cell the written map's grid lies in; its axes must run along the cell's edges.
  void set_cell(const clipper::Cell& cell);
  // Writes the map's values in P 1, its grid steps and origin whole on the cell's sampling.
  void export_nxmap(const clipper::NXmap<double>& nxmap);
  // Writes the header and closes the file.
  void close_write();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace xtalbridge

#endif
