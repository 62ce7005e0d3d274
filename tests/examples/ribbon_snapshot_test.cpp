#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

// Runs the program headless with its output file and input, standard error sent to err_file.
qeltest::CommandRun RunSnapshot(std::string const& output, std::string const& err_file,
                                std::string const& input = "") {
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' '" + output + "'";
  if (!input.empty()) command += " '" + input + "'";
  return qeltest::RunCommand(command + " 2>'" + err_file + "'");
}

// How many pixels differ from the background (the corner pixel), and how many show the helix
// red, the strand gold, the carbon green of the sticks and the phosphorus orange.
struct Look {
  int covered = 0, helix = 0, strand = 0, carbon = 0, phosphorus = 0;
};

Look LookAt(image_info image) {
  Look look;
  int const w = image.get_width(), h = image.get_height();
  image.convert_rgb();
  unsigned char const* p = image.get_pixels();
  unsigned char const background[3] = {p[0], p[1], p[2]};
  for (int i = 0; i < w * h; ++i) {
    int const r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
    if (std::abs(r - background[0]) + std::abs(g - background[1]) + std::abs(b - background[2]) < 12) continue;
    ++look.covered;
    look.helix += r > 100 && r > 3 * g && r > 3 * b;
    look.strand += r > 120 && g > 0.6 * r && g < 0.95 * r && b < 0.3 * r;
    look.carbon += g > 80 && g > r && g > 1.3 * b && r > 0.5 * g;
    look.phosphorus += r > 150 && g > 0.3 * r && g < 0.65 * r && b < 0.2 * r;
  }
  return look;
}

void ExpectMolecule(Look const& look, int pixels) {
  EXPECT_GT(look.covered, pixels / 50);
  EXPECT_GT(look.helix, pixels / 1000);
  EXPECT_GT(look.strand, pixels / 1000);
  EXPECT_GT(look.carbon, pixels / 2000);
}

TEST(RibbonSnapshot, DrawsTheDefaultEntryAsRibbonsAndSticksAndItsScene) {
  qeltest::TempDir dir;
  std::string png = dir.file("scene.png");
  qeltest::CommandRun run = RunSnapshot(png, dir.file("err.txt"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  for (char const* stage : {"atoms", "Bonds: ", "Secondary structure: 1 helix, 3 strands (", "Primitives: ", "Wrote "})
    EXPECT_NE(run.out.find(stage), std::string::npos) << stage << "\n" << run.out;
  EXPECT_NE(run.out.find("Wrote " + dir.file("scene.pov")), std::string::npos);

  image_info image(png.c_str());
  ASSERT_EQ(image.get_width(), 1600);
  ASSERT_EQ(image.get_height(), 1200);
  ExpectMolecule(LookAt(image), 1600 * 1200);

  qeltest::CommandRun povray = qeltest::RunCommand(
      "cd '" + dir.path() + "' && '" QEL_POVRAY "' +Iscene.pov +Orendered.png +FN +W320 +H240 -D -V 2>&1");
  ASSERT_EQ(povray.status, 0) << povray.out;
  image_info rendered(dir.file("rendered.png").c_str());
  ASSERT_EQ(rendered.get_width(), 320) << povray.out;
  ASSERT_EQ(rendered.get_height(), 240);
  EXPECT_GT(LookAt(rendered).covered, 320 * 240 / 50);
}

// A zinc finger (a helix and a hairpin of strands) with a phosphate in front of it, a ligand
// that is drawn as sticks in its element colours (phosphorus orange).
TEST(RibbonSnapshot, DrawsALigandAsSticks) {
  std::string const entry = qeltest::ReadFile("/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb");
  ASSERT_FALSE(entry.empty()) << "needs mustang-testdata";
  std::string fixture;
  for (std::size_t at = 0; at < entry.size();) {
    std::size_t const end = entry.find('\n', at);
    std::string const line = entry.substr(at, end - at);
    if (line.rfind("ATOM", 0) == 0) fixture += line + "\n";
    at = end == std::string::npos ? entry.size() : end + 1;
  }
  struct Atom { char const* name; double x, y, z; char const* element; };
  Atom const phosphate[] = {{" P  ", 0.0, -1.0, 12.0, " P"},  {" O1 ", 1.5, -1.0, 12.0, " O"},
                            {" O2 ", -0.5, 0.4, 12.0, " O"},  {" O3 ", -0.5, -1.7, 13.2, " O"},
                            {" O4 ", -0.5, -1.7, 10.8, " O"}};
  char line[96];
  int serial = 900;
  for (Atom const& a : phosphate) {
    std::snprintf(line, sizeof line, "HETATM%5d %-4s PO4 B 101    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n",
                  ++serial, a.name, a.x, a.y, a.z, a.element);
    fixture += line;
  }
  fixture += "END\n";
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("fixture.pdb"), fixture);
  std::string const png = dir.file("fixture.png");
  qeltest::CommandRun run = RunSnapshot(png, dir.file("err.txt"), dir.file("fixture.pdb"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  EXPECT_NE(run.out.find(": 295 atoms, 35 residues, 2 chains"), std::string::npos) << run.out;
  image_info image(png.c_str());
  ASSERT_EQ(image.get_width(), 1600);
  Look const look = LookAt(image);
  ExpectMolecule(look, 1600 * 1200);
  EXPECT_GT(look.phosphorus, 100);
}

TEST(RibbonSnapshot, UnreadableInputFailsWithAMessage) {
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("empty.pdb"), "");
  struct Case { std::string input, message; };
  for (Case const& c : {Case{dir.file("missing.pdb"),
                             "ribbon_snapshot: cannot read " + dir.file("missing.pdb") + ": No such file or directory"},
                        Case{dir.file("empty.pdb"), "ribbon_snapshot: " + dir.file("empty.pdb") + " holds no atoms"}}) {
    qeltest::CommandRun run = RunSnapshot(dir.file("scene.png"), dir.file("err.txt"), c.input);
    EXPECT_NE(run.status, 0) << c.input;
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
    std::string const err = qeltest::ReadFile(dir.file("err.txt"));
    EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err;
  }
}

// A path that cannot even be looked at ends the job with the system's reason, not an abort.
TEST(RibbonSnapshot, APathThatCannotBeLookedAtFailsWithTheReason) {
  qeltest::TempDir dir;
  std::filesystem::create_symlink("b.pdb", dir.file("a.pdb"));
  std::filesystem::create_symlink("a.pdb", dir.file("b.pdb"));
  std::string const long_name = dir.file(std::string(300, 'n') + ".pdb");
  struct Case { std::string input, reason; };
  for (Case const& c : {Case{dir.file("a.pdb"), "Too many levels of symbolic links"},
                        Case{long_name, "File name too long"}}) {
    qeltest::CommandRun run = RunSnapshot(dir.file("scene.png"), dir.file("err.txt"), c.input);
    EXPECT_EQ(run.status, 1 << 8) << c.input;
    EXPECT_EQ(qeltest::ReadFile(dir.file("err.txt")),
              "ribbon_snapshot: cannot read " + c.input + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene.png")));
  }
}

TEST(RibbonSnapshot, HostileInputEndsWithAMessage) {
  qeltest::TempDir dir;
  std::string const nan_atoms =
      "ATOM      1  N   ALA A   1         nan     nan     nan  1.00 20.00           N\n"
      "ATOM      2  CA  ALA A   1         nan     nan     nan  1.00 20.00           C\n";
  qeltest::WriteFile(dir.file("nan.pdb"), nan_atoms);
  qeltest::WriteFile(dir.file("orphan.pdb"),
                     "ANISOU    1  N   ALA A   1     2406   1892   1614    198    519   -328       N\n"
                     "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00 20.00           N\n");
  qeltest::WriteFile(dir.file("huge.pdb"),
                     "MODEL 2147483647\nATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00 20.00           N\nENDMDL\n");
  struct Case { std::string input, message; };
  for (Case const& c :
       {Case{dir.file("nan.pdb"), "ribbon_snapshot: " + dir.file("nan.pdb") + " holds nothing drawable"},
        Case{dir.file("orphan.pdb"),
             "ribbon_snapshot: cannot read " + dir.file("orphan.pdb") + ": line 1: ANISOU record without a preceding atom"},
        Case{dir.file("huge.pdb"),
             "ribbon_snapshot: cannot read " + dir.file("huge.pdb") + ": line 1: model number 2147483647 is above 100000"}}) {
    qeltest::CommandRun run = RunSnapshot(dir.file("scene.png"), dir.file("err.txt"), c.input);
    EXPECT_EQ(run.status, 1 << 8) << c.input;  // exit status 1, as pclose reports it
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
    std::string const err = qeltest::ReadFile(dir.file("err.txt"));
    EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err;
  }
}

// An output that cannot be written (a missing folder, a folder as its name, a folder not ours to
// write) is refused before the coordinates are read, with the system's reason: one line, status
// 1, no stage line, nothing left behind.
TEST(RibbonSnapshot, UnwritableFileFailsWithAMessage) {
  qeltest::TempDir dir, logs;
  std::filesystem::create_directory(dir.file("held.png"));
  std::filesystem::create_directory(dir.file("locked"));
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms(0555));
  struct Case {
    std::string png, reason, named = "";
  };
  std::vector<Case> cases = {{"/nonexistent-directory/scene.png", "No such file or directory"},
                             {dir.file("held.png"), "Is a directory"},
                             // The scene's name a folder holds: refused before the picture is drawn.
                             {dir.file("held.jpg"), "Is a directory", dir.file("held.pov")}};
  std::filesystem::create_directory(dir.file("held.pov"));
  if (geteuid() != 0) cases.push_back({dir.file("locked/scene.png"), "Permission denied"});  // root writes anywhere
  for (Case const& c : cases) {
    SCOPED_TRACE(c.png);
    // The coordinates are a folder: read, they would be refused with a message of their own.
    qeltest::CommandRun run = RunSnapshot(c.png, logs.file("err.txt"), dir.path());
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(qeltest::ReadFile(logs.file("err.txt")),
              "ribbon_snapshot: could not write " + (c.named.empty() ? c.png : c.named) + ": " + c.reason + "\n");
  }
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms(0755));
  std::set<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"held.png", "held.pov", "locked"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("locked")));
}

// A full disk, as a file-size limit makes it (writes past it fail, the signal ignored): the
// picture or the scene that cannot be written whole leaves the earlier files of both names as they
// were, mode included, and nothing partial beside them; one line of ours names the file.
TEST(RibbonSnapshot, AFullDiskKeepsTheEarlierPictureAndScene) {
  qeltest::TempDir dir, logs;
  std::string const png = dir.file("scene.png"), pov = dir.file("scene.pov"), err = logs.file("err.txt");
  qeltest::CommandRun first = RunSnapshot(png, err);
  ASSERT_EQ(first.status, 0) << qeltest::ReadFile(err);
  std::uintmax_t const png_size = std::filesystem::file_size(png), pov_size = std::filesystem::file_size(pov);
  ASSERT_GT(pov_size, png_size + 20000) << "the limit must fall between the two";
  mode_t const mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(png).permissions(), std::filesystem::perms(0666 & ~mask));

  auto listing = [&] {
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    return names;
  };
  std::set<std::string> const both = {"scene.png", "scene.pov"};
  struct Case {
    std::uintmax_t limit;
    std::string failed;
  };
  for (Case const& c : {Case{png_size / 2, png}, Case{png_size + (pov_size - png_size) / 2, pov}}) {
    SCOPED_TRACE(c.failed);
    qeltest::WriteFile(png, "the earlier picture");
    qeltest::WriteFile(pov, "the earlier scene");
    std::filesystem::permissions(png, std::filesystem::perms(0640));
    qeltest::CommandRun run = qeltest::RunCommand(
        "trap '' XFSZ; ulimit -f " + std::to_string((c.limit + 511) / 512) + " && env -u DISPLAY -u WAYLAND_DISPLAY '" +
        RIBBON_SNAPSHOT "' '" + png + "' 2>'" + err + "'");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    // The system's reason; a scene that fails says the picture, written whole, is not put in
    // place without it.
    std::string const kept = c.failed == pov ? "; the picture " + png + " is left as it was" : "";
    EXPECT_EQ(qeltest::ReadFile(err),
              "ribbon_snapshot: could not write " + c.failed + ": File too large" + kept + "\n");
    EXPECT_EQ(run.out.find("Wrote "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("rror"), std::string::npos) << run.out;
    EXPECT_EQ(listing(), both);
    EXPECT_TRUE(qeltest::ReadFile(pov) == "the earlier scene") << qeltest::ReadFile(pov).size() << " bytes";
    EXPECT_TRUE(qeltest::ReadFile(png) == "the earlier picture") << qeltest::ReadFile(png).size() << " bytes";
    EXPECT_EQ(std::filesystem::status(png).permissions(), std::filesystem::perms(0640));
  }
}

// A picture named through a symbolic link is written where the link points, the link kept, as
// writing through it would; a dangling link gets its file made. The format is the one the name
// given says, whatever the name the link points at.
TEST(RibbonSnapshot, APictureNamedThroughALinkReplacesWhatItPointsAt) {
  qeltest::TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  qeltest::WriteFile(dir.file("real/kept.png"), "the earlier picture");
  qeltest::WriteFile(dir.file("real/kept.dat"), "the earlier picture");
  std::filesystem::create_symlink("real/kept.png", dir.file("link.png"));
  std::filesystem::create_symlink(dir.file("real/new.png"), dir.file("dangling.png"));
  std::filesystem::create_symlink("real/kept.dat", dir.file("other.png"));
  for (char const* name : {"link", "dangling", "other"}) {
    SCOPED_TRACE(name);
    std::string const png = dir.file(std::string(name) + ".png");
    qeltest::CommandRun run = RunSnapshot(png, dir.file("err.txt"));
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(png));
    image_info image(png.c_str());
    EXPECT_EQ(image.get_width(), 1600);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("real/new.png")));
  EXPECT_EQ(qeltest::ReadFile(dir.file("real/kept.dat")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A picture and a scene that replace earlier files keep those files' mode and, where the writer
// may give a file away (as root), their owner; a gif's fresh file has a name from the start, a
// png's none.
TEST(RibbonSnapshot, ReplacedFilesKeepTheirModeAndOwner) {
  qeltest::TempDir dir;
  bool const root = geteuid() == 0;
  for (char const* type : {"png", "gif"}) {
    SCOPED_TRACE(type);
    std::string const png = dir.file(std::string("kept.") + type), pov = dir.file("kept.pov");
    struct Earlier {
      std::string const& path;
      mode_t mode;
      uid_t owner;
      gid_t group;
    };
    for (Earlier const& e : {Earlier{png, 0640, 1234, 2345}, Earlier{pov, 0604, 99, 98}}) {
      qeltest::WriteFile(e.path, "the earlier file");
      std::filesystem::permissions(e.path, std::filesystem::perms(e.mode));
      if (root) {
        ASSERT_EQ(chown(e.path.c_str(), e.owner, e.group), 0);
      }
    }
    qeltest::CommandRun run = RunSnapshot(png, dir.file("err.txt"));
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
    for (Earlier const& e : {Earlier{png, 0640, 1234, 2345}, Earlier{pov, 0604, 99, 98}}) {
      SCOPED_TRACE(e.path);
      struct stat now {};
      ASSERT_EQ(stat(e.path.c_str(), &now), 0);
      EXPECT_EQ(now.st_mode & 07777, e.mode);
      EXPECT_EQ(now.st_uid, root ? e.owner : geteuid());
      EXPECT_EQ(now.st_gid, root ? e.group : getegid());
      EXPECT_GT(now.st_size, 1000);
    }
  }
}

// A picture whose name a folder holds cannot be put in place: one line says so, the folder is
// left as it was and nothing is left beside it.
TEST(RibbonSnapshot, APictureNameHeldByAFolderFailsLeavingNothingBeside) {
  qeltest::TempDir dir, logs;
  std::string const png = dir.file("scene.png");
  std::filesystem::create_directory(png);
  qeltest::CommandRun run = RunSnapshot(png, logs.file("err.txt"));
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
  EXPECT_EQ(qeltest::ReadFile(logs.file("err.txt")), "ribbon_snapshot: could not write " + png + ": Is a directory\n");
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"scene.png"});
  EXPECT_TRUE(std::filesystem::is_empty(png));
}

// The program run with its standard output a pipe already full, so that it blocks writing its first
// stage line, after its fresh files are made; then sent the signal. Its wait status.
int SignalledWhileBlocked(std::vector<std::string> const& args, int signal) {
  int out[2];
  if (pipe(out) != 0) return -1;
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  std::vector<char> fill(4096, 'x');
  while (write(out[1], fill.data(), fill.size()) > 0) {
  }
  fcntl(out[1], F_SETFL, 0);
  pid_t const child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    int const null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(out[0]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::signal(signal, SIG_DFL);
    std::vector<char*> argv;
    for (std::string const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  // Blocked once the child sleeps in the pipe's write (what /proc names where it waits); a
  // twentieth of a second a look, 30 s at most.
  std::string const where = "/proc/" + std::to_string(child) + "/wchan";
  for (int look = 0; look < 600; ++look) {
    usleep(50000);
    char waiting[128] = {};
    if (FILE* f = std::fopen(where.c_str(), "r")) {
      std::size_t const n = std::fread(waiting, 1, sizeof waiting - 1, f);
      std::fclose(f);
      if (std::string(waiting, n).find("pipe_write") != std::string::npos) break;
    }
  }
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  close(out[0]);
  return status;
}

// The picture's and the scene's fresh files are made before the coordinates are read: a refusal
// after that (coordinates or a map that cannot be read) and a kill, an interrupt or a hang-up
// while the work goes on (here while the first stage line waits for room in a full pipe) leave
// nothing beside the inputs; so does a kill where the fresh files have no name.
TEST(RibbonSnapshot, ARefusalOrASignalAfterTheOutputIsMadeLeavesNothingBeside) {
  qeltest::TempDir dir, logs;
  std::string const entry = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";
  qeltest::WriteFile(dir.file("junk.pdb"), "not a coordinate file\n");
  qeltest::WriteFile(dir.file("junk.map"), "not a map\n");
  qeltest::WriteFile(dir.file("junk.mtz"), "not an MTZ file\n");
  std::string const program = "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' ";
  std::string const png = "'" + dir.file("out.png") + "' ";
  std::set<std::string> const inputs = {"junk.pdb", "junk.map", "junk.mtz"};
  auto names = [&] {
    std::set<std::string> found;
    for (auto const& file : std::filesystem::directory_iterator(dir.path())) found.insert(file.path().filename());
    return found;
  };
  for (std::string const& command : {program + png + "'" + dir.file("junk.pdb") + "'",
                                     program + "--map '" + dir.file("junk.map") + "' " + png + entry,
                                     program + "--map '" + dir.file("junk.mtz") + "' --columns FWT,PHWT " + png + entry}) {
    SCOPED_TRACE(command);
    qeltest::CommandRun const run = qeltest::RunCommand(command + " 2>'" + logs.file("err.txt") + "'");
    std::string const said = qeltest::ReadFile(logs.file("err.txt"));
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(names(), inputs);
  }
  // A gif is written by name: its fresh file has one from the start. A kill leaves nothing only
  // where the file system takes unnamed files.
  int const unnamed = open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (unnamed >= 0) close(unnamed);
  struct Signalled {
    char const* picture;
    int signal;
  };
  std::vector<Signalled> cases = {{"out.png", SIGTERM}, {"out.png", SIGINT}, {"out.png", SIGHUP}, {"out.gif", SIGTERM}};
  if (unnamed >= 0) {
    cases.push_back({"out.png", SIGKILL});
    cases.push_back({"out.jpg", SIGKILL});
  } else {
    std::printf("this file system takes no unnamed file: a kill is not tried\n");
  }
  for (Signalled const& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.signal));
    int const status = SignalledWhileBlocked({RIBBON_SNAPSHOT, dir.file(c.picture), entry}, c.signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(names(), inputs);
  }
}

std::set<std::string> Names(std::string const& folder) {
  std::set<std::string> names;
  for (auto const& file : std::filesystem::directory_iterator(folder)) names.insert(file.path().filename());
  return names;
}

// A hang-up, an interrupt, a termination or any other signal that would end the program (one the
// program does not handle, an alarm say) that arrives as the picture takes its name (the probe
// raises it there) waits until the scene has its name too: the run leaves both new files, never
// a new picture beside an earlier scene or none; a new name, one that replaces an earlier file and
// a gif's named fresh file alike, nothing else beside them.
TEST(RibbonSnapshot, ASignalAsThePictureTakesItsNameLeavesAMatchedPair) {
  std::string const entry = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";
  std::string const asan = qeltest::ProbedAsanOptions();
  struct Case {
    char const* picture;
    bool earlier;  // a picture and a scene of an earlier run stand
    int signal;
  };
  for (Case const& c : {Case{"out.png", false, SIGTERM}, Case{"out.png", true, SIGTERM}, Case{"out.jpg", true, SIGINT},
                        Case{"out.gif", true, SIGHUP}, Case{"out.gif", false, SIGTERM},
                        Case{"out.png", true, SIGUSR1}, Case{"out.gif", true, SIGALRM}}) {
    SCOPED_TRACE(std::string(c.picture) + (c.earlier ? " over earlier files, signal " : ", signal ") +
                 std::to_string(c.signal));
    qeltest::TempDir dir, logs;
    std::string const picture = dir.file(c.picture), scene = dir.file("out.pov");
    if (c.earlier) {
      qeltest::WriteFile(picture, "the earlier picture");
      qeltest::WriteFile(scene, "the earlier scene");
    }
    qeltest::CommandRun const run = qeltest::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY SIGNAL_PROBE_AT='" + picture + "' SIGNAL_PROBE_SIGNAL=" +
        std::to_string(c.signal) + " LD_PRELOAD='" SIGNAL_PROBE "' ASAN_OPTIONS='" + asan + "' '" RIBBON_SNAPSHOT "' '" +
        picture + "' " + entry + " 2>'" + logs.file("err.txt") + "'");
    // Ended by the signal (a shell that waits for the program says so with 128 and its number).
    EXPECT_TRUE((WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) ||
                (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 128 + c.signal))
        << run.status << " " << qeltest::ReadFile(logs.file("err.txt"));
    std::set<std::string> const names = Names(dir.path());
    EXPECT_EQ(names, (std::set<std::string>{c.picture, "out.pov"}));
    EXPECT_EQ(qeltest::ReadFile(scene).rfind("// A molecule as ribbons and sticks", 0), 0u) << qeltest::ReadFile(scene).size();
    EXPECT_NE(qeltest::ReadFile(picture), "the earlier picture");
    image_info image(picture.c_str());
    EXPECT_EQ(image.get_width(), 1600);
  }
}

// A picture that cannot take its name (the probe fails that link or rename) ends the run with one
// line naming it, and the scene, whole as well, does not take its own: both earlier files stay as
// they were, or none stands. A scene that cannot take its name once the picture has says that the
// picture is kept.
TEST(RibbonSnapshot, APictureOrASceneThatCannotTakeItsNameIsNamedOnOneLine) {
  std::string const entry = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";
  std::string const asan = qeltest::ProbedAsanOptions();
  struct Case {
    char const* picture;
    bool earlier;  // a picture and a scene of an earlier run stand
    bool scene;    // the scene's naming fails, not the picture's
  };
  for (Case const& c : {Case{"out.png", false, false}, Case{"out.png", true, false}, Case{"out.gif", true, false},
                        Case{"out.png", true, true}, Case{"out.gif", false, true}}) {
    SCOPED_TRACE(std::string(c.picture) + (c.earlier ? " over earlier files" : "") + (c.scene ? ", the scene" : ""));
    qeltest::TempDir dir, logs;
    std::string const picture = dir.file(c.picture), scene = dir.file("out.pov"), err = logs.file("err.txt");
    if (c.earlier) {
      qeltest::WriteFile(picture, "the earlier picture");
      qeltest::WriteFile(scene, "the earlier scene");
    }
    qeltest::CommandRun const run = qeltest::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY SIGNAL_PROBE_REFUSED='" + (c.scene ? scene : picture) + "' LD_PRELOAD='" SIGNAL_PROBE
        "' ASAN_OPTIONS='" + asan + "' '" RIBBON_SNAPSHOT "' '" + picture + "' " + entry + " 2>'" + err + "'");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    // The last line (a gif's writer says what it does before it).
    std::string const said = qeltest::ReadFile(err);
    std::string const line = "ribbon_snapshot: could not write " + (c.scene ? scene : picture) + ": Input/output error" +
                             (c.scene ? "; the picture " + picture + " is written and kept" : "") + "\n";
    EXPECT_TRUE(said == line || (said.size() > line.size() && said.compare(said.size() - line.size() - 1, std::string::npos,
                                                                           "\n" + line) == 0))
        << said;
    EXPECT_EQ(run.out.find("Wrote "), std::string::npos) << run.out;
    std::set<std::string> const names = Names(dir.path());
    std::set<std::string> expected;
    if (c.earlier || c.scene) expected.insert(c.picture);
    if (c.earlier) expected.insert("out.pov");
    EXPECT_EQ(names, expected);
    if (c.earlier) {
      EXPECT_EQ(qeltest::ReadFile(scene), "the earlier scene");
    }
    if (c.scene) {
      image_info image(picture.c_str());
      EXPECT_EQ(image.get_width(), 1600);
    } else if (c.earlier) {
      EXPECT_EQ(qeltest::ReadFile(picture), "the earlier picture");
    }
  }
}

// A library that ends the program itself with exit (as one that cannot make the off-screen
// context does; here the probe, after a stage line) leaves no fresh file, a named one (a gif's, an
// xbm's) included, and the earlier picture and scene as they were.
TEST(RibbonSnapshot, ALibraryThatEndsTheProgramLeavesNoFreshFile) {
  std::string const entry = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";
  std::string const asan = qeltest::ProbedAsanOptions();
  struct Case {
    char const* picture;
    char const* after;  // the stage line after which the program ends
    bool earlier;       // a picture and a scene of an earlier run stand
  };
  for (Case const& c : {Case{"out.gif", "Read ", false}, Case{"out.xbm", "Primitives: ", false},
                        Case{"out.gif", "Bonds: ", true}, Case{"out.png", "Primitives: ", true}}) {
    SCOPED_TRACE(std::string(c.picture) + " after " + c.after);
    qeltest::TempDir dir, logs;
    std::string const picture = dir.file(c.picture), scene = dir.file("out.pov");
    std::set<std::string> standing;
    if (c.earlier) {
      qeltest::WriteFile(picture, "the earlier picture");
      qeltest::WriteFile(scene, "the earlier scene");
      standing = {c.picture, "out.pov"};
    }
    qeltest::CommandRun const run = qeltest::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY EXIT_PROBE_AFTER='" + std::string(c.after) + "' LD_PRELOAD='" EXIT_PROBE
        "' ASAN_OPTIONS='" + asan + "' '" RIBBON_SNAPSHOT "' '" + picture + "' " + entry + " 2>'" + logs.file("err.txt") + "'");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 3) << run.status << " " << qeltest::ReadFile(logs.file("err.txt"));
    EXPECT_NE(run.out.find(c.after), std::string::npos) << run.out;
    std::set<std::string> const names = Names(dir.path());
    EXPECT_EQ(names, standing);
    if (c.earlier) {
      EXPECT_EQ(qeltest::ReadFile(picture), "the earlier picture");
      EXPECT_EQ(qeltest::ReadFile(scene), "the earlier scene");
    }
  }
}

std::string DefaultEntryAtoms() {
  std::string const entry = qeltest::ReadFile("/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb");
  std::string atoms;
  for (std::size_t at = 0; at < entry.size();) {
    std::size_t const end = entry.find('\n', at);
    std::string const line = entry.substr(at, end - at);
    if (line.rfind("ATOM", 0) == 0) atoms += line + "\n";
    at = end == std::string::npos ? entry.size() : end + 1;
  }
  return atoms;
}

TEST(RibbonSnapshot, HelpAndNothingToDraw) {
  qeltest::TempDir dir;
  qeltest::CommandRun help = qeltest::RunCommand("'" RIBBON_SNAPSHOT "' --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "usage: ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]\n");

  std::string water;
  char line[96];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(line, sizeof line, "HETATM%5d  O   HOH W%4d    %8.3f%8.3f%8.3f  1.00 20.00           O\n",
                  i + 1, i + 1, 3.0 * i, 0.0, 0.0);
    water += line;
  }
  qeltest::WriteFile(dir.file("water.pdb"), water + "END\n");
  qeltest::CommandRun run = RunSnapshot(dir.file("water.png"), dir.file("err.txt"), dir.file("water.pdb"));
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
  EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
  EXPECT_EQ(qeltest::ReadFile(dir.file("err.txt")),
            "ribbon_snapshot: " + dir.file("water.pdb") +
                " holds nothing to draw (no chain and no atom but water)\n");
}

// The scene takes the picture's name with .pov whatever the case of its .png.
TEST(RibbonSnapshot, SceneBesideAPictureNamedInCapitals) {
  qeltest::TempDir dir;
  qeltest::CommandRun run = RunSnapshot(dir.file("Scene.PNG"), dir.file("err.txt"));
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  EXPECT_NE(run.out.find("Wrote " + dir.file("Scene.pov") + " ("), std::string::npos) << run.out;
  EXPECT_FALSE(qeltest::ReadFile(dir.file("Scene.pov")).empty());
}

// An output name that is not a picture's, the coordinate file given alone above all, is refused
// with the rule it breaks and the usage line before anything is read or written.
TEST(RibbonSnapshot, AnOutputNameThatNamesNoPictureIsRefusedUntouched) {
  qeltest::TempDir dir, logs;
  std::string const model = dir.file("model.pdb"), err = logs.file("err.txt");
  std::string const atoms = DefaultEntryAtoms() + "END\n";
  qeltest::WriteFile(model, atoms);
  struct Case {
    std::string arguments, named;
  };
  auto quoted = [](std::string const& path) { return "'" + path + "'"; };
  for (Case const& c : {Case{quoted(model), model}, Case{quoted(dir.file("model.cif")) + " " + quoted(model), dir.file("model.cif")},
                        Case{quoted(dir.file("scene")), dir.file("scene")},
                        Case{quoted(dir.file("scene.pov")), dir.file("scene.pov")},
                        Case{quoted(dir.file("scene.xpm")), dir.file("scene.xpm")},
                        Case{quoted(dir.file("scene.wbmp")), dir.file("scene.wbmp")},
                        Case{quoted(dir.file("scene.png.d") + "/"), dir.file("scene.png.d") + "/"},
                        Case{quoted(dir.file("scene.pdb")) + " " + quoted(dir.file("missing.pdb")), dir.file("scene.pdb")},
                        Case{"--surface " + quoted(dir.file("scene.txt")), dir.file("scene.txt")}}) {
    SCOPED_TRACE(c.arguments);
    qeltest::CommandRun run =
        qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' " + c.arguments + " 2>'" + err + "'");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(qeltest::ReadFile(err),
              "ribbon_snapshot: the picture is named first and ends in one of .png, .jpg, .jpeg, .tif, .tiff, .gif, .bmp, "
              ".ppm, .xbm, .yuv (not " + c.named + ")\n"
              "usage: ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]\n");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"model.pdb"});
    EXPECT_TRUE(qeltest::ReadFile(model) == atoms);
  }
}

// The scene takes the picture's name with .pov in place of any picture extension.
TEST(RibbonSnapshot, TheSceneReplacesAnyPictureExtension) {
  qeltest::TempDir dir;
  struct Case {
    char const *picture, *scene;
  };
  for (Case const& c : {Case{"shot.jpg", "shot.pov"}, Case{"Shot.TIFF", "Shot.pov"}, Case{"v1.2.gif", "v1.2.pov"}}) {
    SCOPED_TRACE(c.picture);
    qeltest::CommandRun run = RunSnapshot(dir.file(c.picture), dir.file("err.txt"));
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
    EXPECT_NE(run.out.find("\nWrote " + dir.file(c.picture) + " ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nWrote " + dir.file(c.scene) + " ("), std::string::npos) << run.out;
    EXPECT_NE(qeltest::ReadFile(dir.file(c.scene)).find("camera {"), std::string::npos);
    image_info image(dir.file(c.picture).c_str());
    EXPECT_EQ(image.get_width(), 1600);
  }
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Shot.TIFF", "Shot.pov", "err.txt", "shot.jpg", "shot.pov", "v1.2.gif",
                                             "v1.2.pov"}));
}

// Every picture type holds the bytes the image library writes by name for the picture's pixels
// (those of the lossless PNG), whichever way the job hands it the file. An XBM is left out: its
// bitmap is named after the file.
TEST(RibbonSnapshot, EveryPictureTypeHoldsTheImageLibrarysBytes) {
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  ASSERT_EQ(RunSnapshot(dir.file("shot.png"), err).status, 0) << qeltest::ReadFile(err);
  image_info const pixels(dir.file("shot.png").c_str());
  ASSERT_EQ(pixels.get_width(), 1600);
  for (char const* type : {"jpg", "JPEG", "tif", "bmp", "ppm", "yuv", "gif"}) {
    SCOPED_TRACE(type);
    std::string const shot = dir.file(std::string("shot.") + type), expected = dir.file(std::string("expected.") + type);
    ASSERT_EQ(RunSnapshot(shot, err).status, 0) << qeltest::ReadFile(err);
    ASSERT_EQ(pixels.write(expected.c_str(), 100), 1);
    EXPECT_TRUE(qeltest::ReadFile(shot) == qeltest::ReadFile(expected));
  }
}

// The stage lines count in the singular where there is one, and an ensemble's says which of its
// models is drawn.
TEST(RibbonSnapshot, StageLinesCountRightAndNameTheDrawnModel) {
  qeltest::TempDir dir;
  std::string const atoms = DefaultEntryAtoms();
  ASSERT_FALSE(atoms.empty()) << "needs mustang-testdata";
  auto models = [&](std::vector<int> const& numbers) {
    std::string text;
    char line[32];
    for (int n : numbers) {
      std::snprintf(line, sizeof line, "MODEL     %4d\n", n);
      text += line + atoms + "ENDMDL\n";
    }
    return text + "END\n";
  };
  struct Case {
    std::string name, text, read;
  };
  for (Case const& c :
       {Case{"ion.pdb", "HETATM    1 ZN    ZN A 101      11.104   6.134  -6.504  1.00 20.00          ZN\nEND\n",
             ": 1 atom, 1 residue, 1 chain ("},
        Case{"one.pdb", atoms + "END\n", ": 290 atoms, 34 residues, 1 chain ("},
        Case{"three.pdb", models({1, 2, 3}), ": 290 atoms, 34 residues, 1 chain in model 1 of 3 ("},
        Case{"later.pdb", models({3, 5}), ": 290 atoms, 34 residues, 1 chain in model 3, the first of 2 ("}}) {
    SCOPED_TRACE(c.name);
    qeltest::WriteFile(dir.file(c.name), c.text);
    qeltest::CommandRun run = RunSnapshot(dir.file("out.png"), dir.file("err.txt"), dir.file(c.name));
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
    EXPECT_EQ(run.out.rfind("Read " + dir.file(c.name) + c.read, 0), 0u) << run.out;
    std::string const elements = c.name == "ion.pdb" ? "0 helices, 0 strands" : "1 helix, 3 strands";
    EXPECT_NE(run.out.find("\nSecondary structure: " + elements + " ("), std::string::npos) << run.out;
  }
}

// One atom a million kilometres away: bond finding and drawing stay bounded by the atom count
// (a grid over the molecule's extent would take gigabytes).
TEST(RibbonSnapshot, AStrayAtomFarAwayCostsLittle) {
  qeltest::TempDir dir;
  std::string const atoms = DefaultEntryAtoms();
  ASSERT_FALSE(atoms.empty()) << "needs mustang-testdata";
  // mmCIF, since PDB columns cannot hold the coordinate.
  std::string cif =
      "data_far\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
      "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
      "_atom_site.label_asym_id\n_atom_site.label_entity_id\n_atom_site.label_seq_id\n"
      "_atom_site.pdbx_PDB_ins_code\n_atom_site.segment_id\n_atom_site.cartn_x\n"
      "_atom_site.cartn_y\n_atom_site.cartn_z\n_atom_site.occupancy\n"
      "_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n"
      "_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n";
  int serial = 0;
  for (std::size_t at = 0; at < atoms.size();) {
    std::size_t const end = atoms.find('\n', at);
    std::string const l = atoms.substr(at, end - at);
    at = end + 1;
    auto field = [&](std::size_t from, std::size_t n) {
      std::string f = l.substr(from, n);
      f.erase(0, f.find_first_not_of(' '));
      f.erase(f.find_last_not_of(' ') + 1);
      return f;
    };
    std::string const name = field(12, 4), res = field(17, 3), seq = field(22, 4);
    cif += "ATOM " + std::to_string(++serial) + " " + field(12, 2) + " " + name + " . " + res + " A 1 " +
           seq + " . . " + field(30, 8) + " " + field(38, 8) + " " + field(46, 8) + " 1 20 " + seq +
           " " + res + " A " + name + " 1\n";
  }
  cif += "HETATM " + std::to_string(++serial) + " C C1 . LIG B 2 . . . 1000000000.000 0.000 0.000 1 20 "
         "500 LIG B C1 1\n";
  qeltest::WriteFile(dir.file("far.cif"), cif);
  struct rusage before {};
  getrusage(RUSAGE_CHILDREN, &before);
  qeltest::CommandRun run = RunSnapshot(dir.file("far.png"), dir.file("err.txt"), dir.file("far.cif"));
  struct rusage after {};
  getrusage(RUSAGE_CHILDREN, &after);
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(dir.file("err.txt"));
  // The stray atom lies beyond any sane extent: the reading leaves it out and says so.
  EXPECT_NE(run.out.find(": 290 atoms"), std::string::npos) << run.out;
  EXPECT_NE(qeltest::ReadFile(dir.file("err.txt")).find("1 atom with coordinates that are not numbers"),
            std::string::npos);
  EXPECT_NE(run.out.find("Bonds: 298 "), std::string::npos) << run.out;
  EXPECT_LT(after.ru_maxrss, 1024L * 1024L) << "KiB at most of one run";
}

// A pile of more atoms than the picture takes is refused with its count; a pile it takes, and a
// structure laid over a copy of itself (superposed models written as one), are drawn.
TEST(RibbonSnapshot, APileIsRefusedAndSuperposedCopiesAreDrawn) {
  qeltest::TempDir dir;
  auto pile = [](int n) {
    std::string atoms;
    char line[96];
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "HETATM%5d  C1  LIG A%4d      %6.3f  10.000  10.000  1.00 20.00           C\n",
                    i + 1, i + 1, 10.0 + 0.001 * i);
      atoms += line;
    }
    return atoms;
  };
  std::string copies;
  for (char const* chain : {"A", "B"})
    for (int i = 0; i < 150; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA %s%4d    %8.3f%8.3f%8.3f  1.00 20.00           C\n",
                    i + 1, chain, i + 1, 3.8 * (i % 10) + (chain[0] == 'B' ? 0.1 : 0.0), 3.8 * (i / 10), 0.0);
      copies += line;
    }
  struct Case {
    std::string name, text, error;
  } const cases[] = {
      {"pile101.pdb", pile(101), ": model 1 has 101 atoms within 0.5 A of more than 32 others, more than 100\n"},
      {"pile100.pdb", pile(100) + "HETATM  101  O   HOH B   1      90.000  90.000  90.000  1.00 20.00           O\n", ""},
      {"copies.pdb", copies, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const input = dir.file(c.name), png = dir.file("out.png"), err = dir.file("err.txt");
    qeltest::WriteFile(input, c.text);
    std::filesystem::remove(png);
    qeltest::CommandRun run = RunSnapshot(png, err, input);
    EXPECT_EQ(run.status, c.error.empty() ? 0 : 1 << 8) << qeltest::ReadFile(err);
    EXPECT_EQ(qeltest::ReadFile(err), c.error.empty() ? "" : "ribbon_snapshot: cannot read " + input + c.error);
    EXPECT_EQ(std::filesystem::exists(png), c.error.empty());
  }
}

TEST(RibbonSnapshot, AtomsPiledOnOnePointEndInAMomentWithALine) {
  qeltest::TempDir dir;
  std::string atoms;
  char line[96];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(line, sizeof line, "HETATM%5d  C1  LIG A%4d      10.000  10.000  10.000  1.00 20.00           C\n",
                  i + 1, (i % 9999) + 1);
    atoms += line;
  }
  qeltest::WriteFile(dir.file("piled.pdb"), atoms);
  // Within 2 GB of address space: holding their pairs took more, and drawing them is not tried.
  // AddressSanitizer reserves far more for its shadow memory: there the run is not limited.
#ifdef __SANITIZE_ADDRESS__
  std::string const limit = "";
#else
  std::string const limit = "ulimit -v 2000000; ";
#endif
  qeltest::CommandRun run = qeltest::RunCommand(limit + "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' '" +
                                                dir.file("piled.png") + "' '" + dir.file("piled.pdb") + "' 2>'" +
                                                dir.file("err.txt") + "'");
  EXPECT_EQ(run.status, 1 << 8);
  EXPECT_EQ(qeltest::ReadFile(dir.file("err.txt")),
            "ribbon_snapshot: cannot read " + dir.file("piled.pdb") +
                ": model 1 has 20000 atoms within 0.5 A of more than 32 others, more than 100\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("piled.png")));
}

}  // namespace
