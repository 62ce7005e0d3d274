// The main job's outputs never replace what is not theirs (a FIFO, a device node, one of the
// inputs), a name the system would refuse is refused before the work, and every refusal of an
// argument or an input comes first, before any stage line, and says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

char const kEntry[] = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";
char const kUsage[] = "usage: ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]\n";

// What a folder holds, each name with its kind ('f' a regular file and its bytes, 'l' a link and
// where it points, 'p' a FIFO, 'c' a character device and its number, 'd' a folder).
std::map<std::string, std::string> Listing(std::string const& folder) {
  std::map<std::string, std::string> found;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    std::string const path = entry.path().string();
    struct stat seen {};
    lstat(path.c_str(), &seen);
    std::string& kind = found[entry.path().filename()];
    if (S_ISLNK(seen.st_mode)) kind = "l " + std::filesystem::read_symlink(path).string();
    else if (S_ISFIFO(seen.st_mode)) kind = "p";
    else if (S_ISCHR(seen.st_mode)) kind = "c " + std::to_string(seen.st_rdev);
    else if (S_ISDIR(seen.st_mode)) kind = "d";
    else kind = "f " + qeltest::ReadFile(path);
  }
  return found;
}

// A null device of the test's own, where the system lets it be made (as root); false otherwise.
bool MakeNullDevice(std::string const& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

struct Refused {
  std::string arguments, said;
  int status = 1;
};

// The unprivileged user the program is run as where a file must not be ours to read.
constexpr uid_t kNobody = 65534;

// Whether the user nobody may run the program: the build tree may stand in a folder closed to
// others (a clone in a private temporary folder, say).
bool NobodyRunsTheProgram() {
  static bool const runs = [] {
    pid_t const child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
      _exit(access(RIBBON_SNAPSHOT, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return runs;
}

// Runs the program as RunProgram does, but, where the tests run as root (who reads anything), as
// the user nobody, or, where nobody may not run it, as root without the powers to read and search
// past a file's mode; standard error into err_file, opened before those are given up.
qeltest::CommandRun RunUnprivileged(std::string const& arguments, std::string const& err_file) {
  if (geteuid() != 0) return qeltest::RunProgram(arguments, err_file);
  bool const as_nobody = NobodyRunsTheProgram();
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  std::string const command = "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' " + arguments;
  pid_t const child = fork();
  if (child == 0) {
    int const err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || dup2(out[1], 1) < 0) _exit(126);
    close(out[0]);
    close(out[1]);
    if (as_nobody) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    } else if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
               prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
      _exit(126);  // root's programs keep only what the bounding set holds
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  qeltest::CommandRun run{-1, ""};
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    run.out.append(chunk, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) run.status = status;
  return run;
}

// Runs each case in `dir`: refused with its line (and the usage line where the status is 2),
// before any stage line, the folder left exactly as it was.
void ExpectRefusedFirst(qeltest::TempDir const& dir, std::vector<Refused> const& cases,
                        qeltest::CommandRun (*run_program)(std::string const&, std::string const&) = qeltest::RunProgram) {
  qeltest::TempDir logs;
  for (Refused const& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto const before = Listing(dir.path());
    qeltest::CommandRun const run = run_program(c.arguments, logs.file("err.txt"));
    EXPECT_EQ(qeltest::ExitCode(run.status), c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(qeltest::ReadFile(logs.file("err.txt")),
              "ribbon_snapshot: " + c.said + "\n" + (c.status == 2 ? kUsage : ""));
    EXPECT_EQ(Listing(dir.path()), before);
  }
}

std::string Quoted(std::string const& path) { return "'" + path + "'"; }

// An output that exists and is not a regular file, named directly or through a link, as the
// picture or as the scene: refused before anything is read (the coordinates, a folder, would be
// refused in words of their own), the node left as it was and nothing made beside it.
TEST(RibbonSnapshotRefusals, AnOutputThatIsNotARegularFileIsRefusedFirst) {
  qeltest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo.pov").c_str(), 0644), 0);
  std::filesystem::create_symlink("fifo.png", dir.file("to-fifo.png"));
  std::filesystem::create_symlink("fifo.pov", dir.file("to-fifo.pov"));
  std::string const folder = Quoted(dir.path());
  auto refused = [&](std::string const& picture, std::string const& named) {
    return Refused{Quoted(dir.file(picture)) + " " + folder,
                   "could not write " + dir.file(named) + ": it is not a regular file"};
  };
  std::vector<Refused> cases = {refused("fifo.png", "fifo.png"), refused("to-fifo.png", "to-fifo.png"),
                                refused("fifo.jpg", "fifo.pov"), refused("to-fifo.gif", "to-fifo.pov")};
  if (MakeNullDevice(dir.file("null.dev"))) {
    std::filesystem::create_symlink("null.dev", dir.file("to-null.png"));
    std::filesystem::create_symlink("null.dev", dir.file("to-null.pov"));
    cases.push_back(refused("to-null.png", "to-null.png"));
    cases.push_back(refused("to-null.tif", "to-null.pov"));
  } else {
    std::printf("no device node can be made here: its cases are skipped\n");
  }
  ExpectRefusedFirst(dir, cases);
}

// The picture or the scene that is the coordinate file or the map, by its own name or through a
// link: refused before anything is read, naming both; the input left as it was.
TEST(RibbonSnapshotRefusals, AnOutputThatIsAnInputIsRefusedFirst) {
  qeltest::TempDir dir;
  std::string const atoms = qeltest::ReadFile(kEntry);
  for (char const* name : {"s.png", "t.pov", "m.pov", "m.jpg"}) qeltest::WriteFile(dir.file(name), atoms);
  std::filesystem::create_symlink("s.png", dir.file("l.png"));
  std::filesystem::create_symlink(dir.file("t.pov"), dir.file("l.pov"));
  std::filesystem::create_directory(dir.file("sub"));
  auto at = [&](char const* name) { return dir.file(name); };
  ExpectRefusedFirst(
      dir, {
               {Quoted(at("s.png")) + " " + Quoted(at("s.png")),
                "the picture " + at("s.png") + " is the coordinate file " + at("s.png") + ", which it would replace"},
               {Quoted(at("t.png")) + " " + Quoted(at("t.pov")),
                "the scene " + at("t.pov") + " is the coordinate file " + at("t.pov") + ", which it would replace"},
               {Quoted(at("l.png")) + " " + Quoted(at("s.png")),
                "the picture " + at("l.png") + " is the coordinate file " + at("s.png") + ", which it would replace"},
               {Quoted(at("l.bmp")) + " " + Quoted(at("t.pov")),
                "the scene " + at("l.pov") + " is the coordinate file " + at("t.pov") + ", which it would replace"},
               {"--map " + Quoted(at("m.pov")) + " " + Quoted(at("m.png")) + " " + kEntry,
                "the scene " + at("m.pov") + " is the map " + at("m.pov") + ", which it would replace"},
               {"--map " + Quoted(at("m.jpg")) + " " + Quoted(at("m.jpg")) + " " + kEntry,
                "the picture " + at("m.jpg") + " is the map " + at("m.jpg") + ", which it would replace"},
               // Named differently, one file all the same.
               {Quoted(at("s.png")) + " " + Quoted(dir.path() + "/./l.png"),
                "the picture " + at("s.png") + " is the coordinate file " + dir.path() + "/./l.png, which it would replace"},
               // Neither there yet: one by their names once resolved.
               {Quoted(at("sub/../gone.png")) + " " + Quoted(at("gone.png")),
                "the picture " + at("sub/../gone.png") + " is the coordinate file " + at("gone.png") +
                    ", which it would replace"},
           });
}

// A picture name longer than the system takes, in a part or in the whole, is refused when the
// outputs are made, before the coordinates (a folder) are read, with the system's reason. A name
// at the limits passes on to the coordinates' refusal, a gif's (whose fresh file has a name) too.
TEST(RibbonSnapshotRefusals, ANameTooLongIsRefusedBeforeReading) {
  qeltest::TempDir dir;
  std::string const folder = Quoted(dir.path());
  std::string const part = dir.file(std::string(252, 'n') + ".png");   // 256 bytes
  std::string const named = dir.file(std::string(4096, 'n') + ".png");  // 4,100 bytes
  std::string whole = dir.path();
  while (whole.size() < 4200) whole += "/" + std::string(200, 'd');
  whole += "/out.png";
  // A folder of 3,900 bytes or one more, for whole names about the path limit (4,096 with the
  // terminating byte).
  std::string deep = dir.path();
  while (deep.size() < 3900)
    deep += "/" + std::string(std::min<std::size_t>(200, std::max<std::size_t>(3900 - deep.size(), 2) - 1), 'd');
  std::filesystem::create_directories(deep);
  auto sized = [&](std::size_t size) { return deep + "/" + std::string(size - deep.size() - 5, 'n') + ".png"; };
  std::string const longest = sized(4095), over = sized(4096);
  std::string const fits = "cannot read " + dir.path() + ": it is a folder";
  std::vector<Refused> cases = {{Quoted(part) + " " + folder, "could not write " + part + ": File name too long"},
                                {Quoted(named) + " " + folder, "could not write " + named + ": File name too long"},
                                {Quoted(whole) + " " + folder, "could not write " + whole + ": File name too long"},
                                {Quoted(over) + " " + folder, "could not write " + over + ": File name too long"},
                                {Quoted(dir.file(std::string(251, 'n') + ".png")) + " " + folder, fits},
                                {Quoted(dir.file(std::string(251, 'n') + ".gif")) + " " + folder, fits}};
  // A fresh file with a name beside the longest would be longer than a path may be.
  int const unnamed = open(deep.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (unnamed >= 0) {
    close(unnamed);
    cases.push_back({Quoted(longest) + " " + folder, fits});
  }
  ExpectRefusedFirst(dir, cases);
}

// A coordinate or map path that names no file to read, and a rule of the arguments broken: one
// line that says why, before any stage line (the usage line after a broken rule).
TEST(RibbonSnapshotRefusals, EveryRefusalComesFirstAndSaysWhy) {
  qeltest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.pdb").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("folder.map"));
  qeltest::WriteFile(dir.file("model.pdb"), qeltest::ReadFile(kEntry));
  std::string const out = Quoted(dir.file("out.png"));
  auto at = [&](char const* name) { return dir.file(name); };
  std::vector<Refused> cases = {
      {out + " " + Quoted(at("missing.pdb")), "cannot read " + at("missing.pdb") + ": No such file or directory"},
      {out + " " + Quoted(at("model.pdb/x.pdb")), "cannot read " + at("model.pdb/x.pdb") + ": Not a directory"},
      {out + " " + Quoted(dir.path()), "cannot read " + dir.path() + ": it is a folder"},
      {out + " " + Quoted(at("fifo.pdb")), "cannot read " + at("fifo.pdb") + ": it is not a regular file"},
      // The map is looked at before the coordinates are read.
      {"--map " + Quoted(at("missing.mtz")) + " " + out + " " + kEntry,
       "cannot read map " + at("missing.mtz") + ": No such file or directory"},
      {"--map " + Quoted(at("missing.map")) + " " + out + " " + kEntry,
       "cannot read map " + at("missing.map") + ": No such file or directory"},
      {"--map " + Quoted(at("folder.map")) + " " + out + " " + kEntry,
       "cannot read map " + at("folder.map") + ": it is a folder"},
      {"--map " + Quoted(at("fifo.pdb")) + " " + out + " " + kEntry,
       "cannot read map " + at("fifo.pdb") + ": it is not a regular file"},
      // Rules of the arguments: status 2, the usage line after the rule.
      {Quoted(at("model.pdb")) + " " + out,
       "the picture is named first and ends in one of .png, .jpg, .jpeg, .tif, .tiff, .gif, .bmp, .ppm, .xbm, .yuv (not " +
           at("model.pdb") + ")",
       2},
      {"--bogus " + out, "unknown option --bogus", 2},
      {out + " --map a.map --map b.map", "--map is given twice", 2},
      {out + " --map a.mtz --columns FWT,PHWT --columns FP,PHIC", "--columns is given twice", 2},
  };
  if (MakeNullDevice(at("null.pdb"))) {
    cases.push_back({out + " " + Quoted(at("null.pdb")), "cannot read " + at("null.pdb") + ": it is not a regular file"});
    cases.push_back({"--map " + Quoted(at("null.pdb")) + " " + out + " " + kEntry,
                     "cannot read map " + at("null.pdb") + ": it is not a regular file"});
  } else {
    std::printf("no device node can be made here: its cases are skipped\n");
  }
  ExpectRefusedFirst(dir, cases);
}

// A coordinate or map file that is not ours to read is refused with the system's reason before
// any stage line, the map before the coordinates are read. Run as an unprivileged user where the
// tests run as root, its folder that user's, so that the outputs could be made there (or as root
// without the power to read past a file's mode, where that user may not run the program).
TEST(RibbonSnapshotRefusals, AFileNotOursToReadIsRefusedWithTheSystemsReason) {
  qeltest::TempDir dir;
  if (geteuid() == 0 && NobodyRunsTheProgram()) {
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  }
  std::string map(1024, '\0');
  map.replace(208, 6, "MAP \x44\x41");
  auto at = [&](char const* name) { return dir.file(name); };
  qeltest::WriteFile(at("locked.mtz"), "MTZ ");
  qeltest::WriteFile(at("locked.map"), map);
  qeltest::WriteFile(at("locked.pdb"), qeltest::ReadFile(kEntry));
  for (char const* name : {"locked.mtz", "locked.map", "locked.pdb"})
    std::filesystem::permissions(at(name), std::filesystem::perms::none);
  std::string const out = Quoted(at("out.png"));
  ExpectRefusedFirst(dir,
                     {{"--map " + Quoted(at("locked.mtz")) + " " + out + " " + kEntry,
                       "cannot read map " + at("locked.mtz") + ": Permission denied"},
                      {"--map " + Quoted(at("locked.map")) + " " + out + " " + kEntry,
                       "cannot read map " + at("locked.map") + ": Permission denied"},
                      {"--map " + Quoted(at("locked.map")) + " " + out + " " + Quoted(at("locked.pdb")),
                       "cannot read map " + at("locked.map") + ": Permission denied"},
                      {out + " " + Quoted(at("locked.pdb")), "cannot read " + at("locked.pdb") + ": Permission denied"}},
                     RunUnprivileged);
}

// A file mmdb2 takes for no coordinate text is named for what it is, before any stage line: a map
// file (to be given with --map), a picture or another common binary kind by its signature, else
// a binary file; text that is neither keeps mmdb2's words, as does a coordinate text with a stray
// binary byte that mmdb2 refuses for a record; one it reads is read as before.
TEST(RibbonSnapshotRefusals, AFileOfAnotherKindGivenAsTheModelIsNamed) {
  qeltest::TempDir dir;
  auto binary = [](std::string head) {
    for (int k = 0; k < 64; ++k) head += static_cast<char>(k % 7);
    return head;
  };
  // A map file's header: the grid's size as little-endian words, "MAP " at byte 208 and the
  // machine stamp after it.
  std::string map(1024, '\0');
  for (int k = 0; k < 3; ++k) map[4 * k] = 8;
  map[12] = 2;
  map.replace(208, 6, "MAP \x44\x41");
  // A stray binary byte in a coordinate text that mmdb2 refuses for one of its records.
  std::string const broken = "ATOM      1  CA  ALA A   1         abc   0.000   0.000  1.00  0.00           C";
  struct Kind {
    char const* name;
    std::string bytes, said;
  };
  std::vector<Kind> const kinds = {
      {"density.map", map, "it is a map file, to be given with --map"},
      {"picture.png", binary("\x89PNG\r\n\x1a\n"), "it is a PNG picture, no PDB or mmCIF text"},
      {"picture.jpg", binary("\xff\xd8\xff\xe0"), "it is a JPEG picture, no PDB or mmCIF text"},
      {"picture.gif", binary("GIF89a"), "it is a GIF picture, no PDB or mmCIF text"},
      {"picture.tif", binary(std::string("II*\0", 4)), "it is a TIFF picture, no PDB or mmCIF text"},
      {"picture.tiff", binary(std::string("MM\0*", 4)), "it is a TIFF picture, no PDB or mmCIF text"},
      {"picture.bmp", binary("BM"), "it is a BMP picture, no PDB or mmCIF text"},
      {"entry.pdf", binary("%PDF-1.7\n"), "it is a PDF document, no PDB or mmCIF text"},
      {"entry.zip", binary("PK\x03\x04"), "it is a zip archive, no PDB or mmCIF text"},
      {"entry.pdb.bz2", binary("BZh91AY&SY"), "it is bzip2-compressed, no PDB or mmCIF text"},
      {"entry.pdb.xz", binary(std::string("\xfd" "7zXZ\0", 6)), "it is xz-compressed, no PDB or mmCIF text"},
      {"entry.pdb.zst", binary("\x28\xb5\x2f\xfd"), "it is zstd-compressed, no PDB or mmCIF text"},
      {"program", binary("\x7f" "ELF"), "it is a program, no PDB or mmCIF text"},
      {"noise.pdb", binary("noise"), "it is binary, no PDB or mmCIF text"},
      {"zeros.pdb", std::string(4096, '\0'), "it is binary, no PDB or mmCIF text"},
      {"notes.txt", "neither PDB nor mmCIF\n", "Attempt to read unknown-type file."},
      {"broken.pdb", std::string("REMARK \0 a stray byte\n", 22) + broken + "\nEND\n",
       "line 2: Numerical information in ATOM record is not recognized. (" + broken + ")"},
  };
  std::string const out = Quoted(dir.file("out.png"));
  std::vector<Refused> cases;
  for (Kind const& k : kinds) {
    qeltest::WriteFile(dir.file(k.name), k.bytes);
    cases.push_back({out + " " + Quoted(dir.file(k.name)), "cannot read " + dir.file(k.name) + ": " + k.said});
  }
  // Refused before the map is looked at, as an MTZ file given as the model is.
  cases.push_back({"--map " + Quoted(dir.file("missing.map")) + " " + out + " " + Quoted(dir.file("picture.png")),
                   "cannot read map " + dir.file("missing.map") + ": No such file or directory"});
  ExpectRefusedFirst(dir, cases);

  // A NUL byte among the records mmdb2 reads past: drawn as before.
  std::string entry = qeltest::ReadFile(kEntry);
  entry.insert(entry.find("\nATOM") + 1, std::string("REMARK \0\n", 9));
  qeltest::WriteFile(dir.file("stray.pdb"), entry);
  qeltest::TempDir logs;
  qeltest::CommandRun const run = qeltest::RunProgram(out + " " + Quoted(dir.file("stray.pdb")), logs.file("err.txt"));
  EXPECT_EQ(qeltest::ExitCode(run.status), 0) << qeltest::ReadFile(logs.file("err.txt"));
  EXPECT_EQ(run.out.rfind("Read ", 0), 0u) << run.out;
}

}  // namespace
