#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_WHOLE_FILE_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_WHOLE_FILE_H

// A file put in place whole or not at all: it is written under a fresh name in the target's own
// folder and renamed over the target only once complete, so that a failed write (a full disk, a
// file-size limit) leaves the earlier file of that name as it was and nothing partial beside it.

#include <string>

// Where the extension of a file name begins (its last "." after the last "/"), or npos when it
// has none.
std::size_t ExtensionAt(std::string const& name);

class WholeFile {
 public:
  // Makes the fresh file beside `target` (a symbolic link's own target when it is one); its name
  // ends in the extension of `target` as given, so that writers choosing a format by suffix
  // choose the same. None is made when `target` is a folder, or the folder it would stand in
  // cannot take it (missing, not ours to write): the reason says why.
  explicit WholeFile(std::string const& target);
  ~WholeFile();  // removes the fresh file unless it was put in place
  WholeFile(WholeFile const&) = delete;
  WholeFile& operator=(WholeFile const&) = delete;

  // Whether the fresh file could be made; where to write.
  bool ok() const { return !temporary_.empty(); }
  std::string const& path() const { return temporary_; }
  // Gives the written file the earlier file's mode (a new file's otherwise) and renames it over
  // the target; false, with the fresh file removed, when that fails.
  bool Commit();
  // Why the file could not be made or put in place, as the system says it ("Permission
  // denied"); empty while nothing failed or when no reason is known. Failed records a writer's
  // error number (0: none known) unless a reason is already held.
  std::string const& reason() const { return reason_; }
  void Failed(int error);
  // The refusal of `name` (the target as the user gave it): "could not write NAME", and ": " with
  // the reason where one is known.
  std::string CouldNotWrite(std::string const& name) const;

  // A hang-up, interrupt, quit, broken pipe or termination that ends the program (where it has
  // the default action) first removes every fresh file not yet put in place or removed.
  static void RemoveOnSignals();
  // A library that ends the program with exit (an OpenGL context that cannot be made) first
  // removes them too.
  static void RemoveOnExit();

 private:
  std::string target_, temporary_, reason_;
};

#endif
