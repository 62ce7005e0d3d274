#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_WHOLE_FILE_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_WHOLE_FILE_H

// A file put in place whole or not at all: it is written into a fresh file in the target's own
// folder and given the target's name only once complete, so that a failed write (a full disk, a
// file-size limit) leaves the earlier file of that name as it was and nothing partial beside it.
// Where the file system allows it the fresh file has no name until then (O_TMPFILE), so that
// nothing of it outlives the process however it ends, a kill included; elsewhere it has a hidden
// name, which the signals of RemoveOnSignals remove but a kill leaves.

#include <signal.h>
#include <sys/types.h>

#include <string>

// Where the extension of a file name begins (its last "." after the last "/"), or npos when it
// has none.
std::size_t ExtensionAt(std::string const& name);
// The extension after that ".", in lower case; empty when there is none.
std::string LowerExtension(std::string const& name);

class WholeFile {
 public:
  // Makes the fresh file beside `target` (a symbolic link's own target when it is one): an
  // unnamed one where the file system allows it, unless `named` (for a writer that opens a name
  // and chooses its format by suffix); a named one's name ends in the extension of `target` as
  // given, so that such writers choose the same. None is made when `target` is something other
  // than a regular file (a folder: "Is a directory"; a FIFO, a device: "it is not a regular
  // file"), when a part of its name is longer than the folder's file system takes or the whole
  // longer than a path may be ("File name too long"), or when the folder it would stand in cannot
  // take it (missing, not ours to write): the reason says why.
  explicit WholeFile(std::string const& target, bool named = false);
  ~WholeFile();  // removes the fresh file unless it was put in place
  WholeFile(WholeFile const&) = delete;
  WholeFile& operator=(WholeFile const&) = delete;

  // Whether the fresh file could be made; where to write: a name to open it by (for an unnamed
  // one, its descriptor's in /proc).
  bool ok() const { return !temporary_.empty(); }
  std::string const& path() const { return temporary_; }
  // Gives the written file the earlier file's mode (a new file's otherwise) and puts it in place:
  // a named one renamed over the target; an unnamed one linked at the target's name where none
  // stands, else linked at a hidden name and at once renamed over the target, the signals
  // held off meanwhile. False, with the fresh file removed, when that fails.
  bool Commit();
  // Why the file could not be made or put in place, as the system says it ("Permission
  // denied"); empty while nothing failed or when no reason is known. Failed records a writer's
  // error number (0: none known) unless a reason is already held.
  std::string const& reason() const { return reason_; }
  void Failed(int error);
  // The refusal of `name` (the target as the user gave it): "could not write NAME", and ": " with
  // the reason where one is known.
  std::string CouldNotWrite(std::string const& name) const;

  // Every signal but a fault's held off while it lives, so that files put in place meanwhile
  // take their names together: one that comes between them is delivered once both stand.
  class SignalsHeld {
   public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(SignalsHeld const&) = delete;
    SignalsHeld& operator=(SignalsHeld const&) = delete;

   private:
    sigset_t before_;
  };

  // A hang-up, interrupt, quit, broken pipe or termination that ends the program (where it has
  // the default action) first removes every fresh file not yet put in place or removed.
  static void RemoveOnSignals();
  // A library that ends the program with exit (an OpenGL context that cannot be made) first
  // removes them too.
  static void RemoveOnExit();

 private:
  bool Place(mode_t mode);  // an unnamed file's naming
  std::string target_, temporary_, reason_;
  int unnamed_ = -1;  // the unnamed file's descriptor
};

#endif
