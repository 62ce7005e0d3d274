// The engine's main job: reads a coordinate file, finds its bonds and secondary structure, and
// draws the molecule off screen as ribbons coloured by secondary structure (helices red, strands
// gold, the rest light grey) with side chains and ligands as sticks coloured by element; with
// --surface also its molecular surface, half transparent, coloured by electrostatic potential;
// with --map the density of a map or MTZ file as blue chicken wire around it. Writes the picture
// as a PNG file and the same scene, camera and light as a POV-Ray file.
//
//   ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]
//       (default: qelvo-scene.png, a zinc-finger entry of mustang-testdata)
//   povray +Ioutput.pov +W1600 +H1200 renders the scene file (output.pov beside output.png)

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/address_space.h"
#include "examples/ribbon_snapshot/input_checks.h"
#include "examples/ribbon_snapshot/snapshot.h"
#include "examples/ribbon_snapshot/whole_file.h"

namespace {

char const kDefaultEntry[] = "/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb";

class Clock {
 public:
  double Lap() {
    auto const now = std::chrono::steady_clock::now();
    double const ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The extensions of pictures the image writer makes at the picture's size (its wbmp is a 64 x 64
// one-bit thumbnail).
char const* const kPictureTypes[] = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "ppm", "xbm", "yuv"};

// Whether the name ends in one of them, in any case.
bool IsPictureName(std::string const& name) {
  std::string const extension = LowerExtension(name);
  for (char const* type : kPictureTypes)
    if (extension == type) return true;
  return false;
}

// The rule an output name that is not a picture's breaks, naming it.
std::string PictureRule(std::string const& name) {
  std::string types;
  for (char const* type : kPictureTypes) types += std::string(types.empty() ? "." : ", .") + type;
  return "the picture is named first and ends in one of " + types + " (not " + name + ")";
}

// The picture's name with .pov for its picture extension.
std::string PovrayName(std::string const& image) { return image.substr(0, ExtensionAt(image)) + ".pov"; }

// "1 helix", "2 helices".
std::string Counted(long n, char const* one, char const* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Which model of an ensemble is drawn: " in model 1 of 10"; nothing for a single model.
std::string DrawnModel(Snapshot const& snapshot) {
  if (snapshot.Models() < 2) return "";
  std::string const of = std::to_string(snapshot.Models());
  if (snapshot.DrawnModel() == 1) return " in model 1 of " + of;
  return " in model " + std::to_string(snapshot.DrawnModel()) + ", the first of " + of;
}

// Where the secondary structure came from for chains that hold no backbone N or O:
// ", chains A, B from the file's helix and sheet records (no backbone N or O)"; nothing otherwise.
std::string Recorded(std::vector<std::string> const& chains) {
  if (chains.empty()) return "";
  std::string named;
  for (std::string const& id : chains)
    named += (named.empty() ? "" : ", ") + (id.empty() ? std::string("without id") : id);
  return std::string(chains.size() == 1 ? ", chain " : ", chains ") + named +
         " from the file's helix and sheet records (no backbone N or O)";
}

std::string Absolute(std::string const& path) {
  std::error_code error;
  std::filesystem::path const absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

char const kUsage[] = "usage: ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]\n";

struct Options {
  bool help = false, surface = false;
  std::string map, columns, output = "qelvo-scene.png", input = kDefaultEntry;
};

// Options anywhere among the positional arguments; false for anything else: an unknown option,
// an option without its value or given twice, --columns without an MTZ map or not two names
// joined by a comma, a third positional argument, an output name that is not a picture's (the
// coordinate file given alone, say). `broken` says which rule a false broke.
bool Parse(int argc, char** argv, Options& o, std::string& broken) {
  std::vector<std::string> positional;
  bool columns_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--surface") {
      o.surface = true;
    } else if (a == "--map") {
      if (!o.map.empty()) broken = "--map is given twice";
      else if (i + 1 >= argc || argv[i + 1][0] == '\0') broken = "--map takes the map or MTZ file after it";
      if (!broken.empty()) return false;
      o.map = argv[++i];
    } else if (a == "--columns") {
      if (columns_given) broken = "--columns is given twice";
      else if (i + 1 >= argc) broken = "--columns takes two column names joined by a comma, amplitude first (FWT,PHWT)";
      if (!broken.empty()) return false;
      o.columns = argv[++i];
      columns_given = true;
    } else if (a.size() > 1 && a[0] == '-') {
      broken = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 2) {
    std::string extra;
    for (std::size_t k = 2; k < positional.size(); ++k) extra += (k > 2 ? ", " : "") + positional[k];
    broken = "only the picture and the coordinate file are named without an option (not also " + extra + ")";
    return false;
  }
  if (columns_given) {
    std::size_t const comma = o.columns.find(',');
    if (o.map.empty()) {
      broken = "--columns names the columns of an MTZ file given with --map";
    } else if (!Snapshot::IsMtz(o.map)) {
      broken = "--columns names an MTZ file's columns; " + o.map + " is read as a map file, not an MTZ file";
    } else if (comma == 0 || comma == std::string::npos || comma + 1 == o.columns.size() ||
               o.columns.find(',', comma + 1) != std::string::npos) {
      broken = "--columns takes two column names joined by a comma, amplitude first (FWT,PHWT), not " + o.columns;
    }
    if (!broken.empty()) return false;
  }
  if (!positional.empty()) o.output = positional[0];
  if (positional.size() > 1) o.input = positional[1];
  if (!IsPictureName(o.output)) {
    broken = PictureRule(o.output);
    return false;
  }
  return true;
}

// The refusal of an output that is one of the inputs, which it would replace: "the scene t.pov
// is the coordinate file t.pov"; empty when none is.
std::string OutputIsAnInput(Options const& o, std::string const& scene) {
  using Named = std::pair<char const*, std::string const&>;
  for (auto const& [output, name] : {Named{"picture", o.output}, Named{"scene", scene}})
    for (auto const& [input, path] : {Named{"coordinate file", o.input}, Named{"map", o.map}})
      if (!path.empty() && SameFile(name, path))
        return std::string("the ") + output + " " + name + " is the " + input + " " + path + ", which it would replace";
  return "";
}

// The stage under way and the file it works on, for the line that an exception ends the run with.
// The names it points to live to the end of the program.
struct Stage {
  char const* name = "read";
  std::string const* file = nullptr;
};
Stage stage;

void Begin(char const* name, std::string const& file) { stage = Stage{name, &file}; }

// The line an exception ends the run with: "ribbon_snapshot: " and `size` bytes of `lead`, then
// `joint`, "the NAME stage of FILE" and `tail`. Nothing is allocated: memory may be what ran out.
int Ended(char const* lead, int size, char const* joint, char const* tail) {
  std::fflush(stdout);
  std::fprintf(stderr, "ribbon_snapshot: %.*s%sthe %s stage%s%s%s\n", size, lead, joint, stage.name,
               stage.file ? " of " : "", stage.file ? stage.file->c_str() : "", tail);
  return 1;
}

}  // namespace

// An exception that escapes a stage (out of memory, say) ends the run with one line naming the
// stage and its file; the files being written go with the stack.
int main(int argc, char** argv) try {
  std::setlocale(LC_NUMERIC, "C");  // mmdb2 parses numbers with the process locale
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each stage's line as soon as it is done
  static Options options;
  std::string broken;
  if (!Parse(argc, argv, options, broken)) {
    if (!broken.empty() && !options.help) std::fprintf(stderr, "ribbon_snapshot: %s\n", broken.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string const& output = options.output;
  std::string const& input = options.input;
  static std::string const scene = PovrayName(output);
  Begin("read", input);
  // The files are made before anything is read or computed: an output that cannot be written is
  // refused at once, with the system's reason; an interrupt or a kill while the work goes on
  // leaves neither of them behind.
  WholeFile::RemoveOnSignals();
  WholeFile::RemoveOnExit();
  WholeFile picture_file(output, Snapshot::WritesPictureByName(output)), scene_file(scene);
  using Named = std::pair<std::string const&, WholeFile&>;
  for (auto const& [name, file] : {Named{output, picture_file}, Named{scene, scene_file}})
    if (!file.ok()) {
      std::fprintf(stderr, "ribbon_snapshot: %s\n", file.CouldNotWrite(name).c_str());
      return 1;
    }
  // Then the inputs, each refused before anything is read: one an output would replace, a
  // coordinate or map path that names no file to read.
  std::string const replaced = OutputIsAnInput(options, scene);
  if (!replaced.empty()) {
    std::fprintf(stderr, "ribbon_snapshot: %s\n", replaced.c_str());
    return 1;
  }
  std::string const unreadable = CoordinateFileTrouble(input);
  if (!unreadable.empty()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot read %s: %s\n", input.c_str(), unreadable.c_str());
    return 1;
  }
  std::string const no_map = options.map.empty() ? "" : MapFileTrouble(options.map, Snapshot::IsMtz(options.map));
  if (!no_map.empty()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot read map %s: %s\n", options.map.c_str(), no_map.c_str());
    return 1;
  }
  std::string const no_columns = options.map.empty() ? "" : Snapshot::ColumnsTrouble(options.map, options.columns);
  if (!no_columns.empty()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot read map %s: %s\n", options.map.c_str(), no_columns.c_str());
    return 1;
  }
  Snapshot snapshot;
  // Under a limit on the address space the picture's context first, while the space is at its
  // emptiest; without one, in the picture stage, so that nothing before it waits for the renderer.
  if (address_space::Left() >= 0) {
    Begin("picture", output);
    if (!snapshot.MakeDrawingContext()) return 1;
    Begin("read", input);
  }
  Clock clock;
  if (!snapshot.Read(input)) return 1;
  std::printf("Read %s: %s, %s, %s%s (%.1f ms)\n", input.c_str(), Counted(snapshot.Atoms(), "atom", "atoms").c_str(),
              Counted(snapshot.Residues(), "residue", "residues").c_str(),
              Counted(snapshot.Chains(), "chain", "chains").c_str(), DrawnModel(snapshot).c_str(), clock.Lap());
  Begin("bonds", input);
  long const bonds = snapshot.FindBonds();
  std::printf("Bonds: %ld (%.1f ms)\n", bonds, clock.Lap());
  Begin("secondary structure", input);
  auto const [helices, strands] = snapshot.FindSecondaryStructure();
  std::printf("Secondary structure: %s, %s%s (%.1f ms)\n", Counted(helices, "helix", "helices").c_str(),
              Counted(strands, "strand", "strands").c_str(), Recorded(snapshot.RecordedChains()).c_str(), clock.Lap());
  Begin("primitives", input);
  auto const [pieces, collections] = snapshot.Build();
  std::printf("Primitives: %s, %s (%.1f ms)\n",
              Counted(long(pieces), "ribbon and worm piece", "ribbon and worm pieces").c_str(),
              Counted(long(collections), "stick collection", "stick collections").c_str(), clock.Lap());
  if (!snapshot.Drawable()) {
    std::fprintf(stderr, "ribbon_snapshot: %s holds nothing to draw (no chain and no atom but water)\n",
                 input.c_str());
    return 1;
  }
  if (options.surface) {
    Begin("surface", input);
    Snapshot::SurfaceSummary surface;
    std::string error;
    if (!snapshot.BuildSurface(surface, error)) {
      std::fprintf(stderr, "ribbon_snapshot: cannot colour the surface of %s: %s\n", input.c_str(), error.c_str());
      return 1;
    }
    if (!surface.unconverged.empty())
      std::printf("Surface: %s, drawn grey: the potential did not converge (%s) (%.1f ms)\n",
                  Counted(surface.triangles, "triangle", "triangles").c_str(), surface.unconverged.c_str(),
                  clock.Lap());
    else
      std::printf("Surface: %s, potential %.3f to %.3f V%s (%.1f ms)\n",
                  Counted(surface.triangles, "triangle", "triangles").c_str(), surface.low, surface.high,
                  surface.charged == 0 ? ", no atom carries a charge" : "", clock.Lap());
  }
  if (!options.map.empty()) {
    Begin("map", options.map);
    Snapshot::MapSummary map;
    std::string error;
    Snapshot::MapOutcome const outcome = snapshot.LoadMap(options.map, options.columns, map, error);
    if (outcome != Snapshot::MapOutcome::kDrawn) {
      std::fprintf(stderr, "ribbon_snapshot: cannot %s map %s: %s\n",
                   outcome == Snapshot::MapOutcome::kUnreadable ? "read" : "contour", options.map.c_str(),
                   error.c_str());
      return 1;
    }
    if (!map.warning.empty()) std::fprintf(stderr, "ribbon_snapshot: warning: %s\n", map.warning.c_str());
    std::string const columns = map.columns.empty() ? "" : " (columns " + map.columns + ")";
    // A map file's statistics are of the points it holds, an MTZ file's map's of the cell.
    std::string const over = Snapshot::IsMtz(options.map) ? "the cell"
                             : "the file's " + Counted(long(map.points), "point", "points");
    std::printf("Map %s%s: cell %.2f %.2f %.2f %.2f %.2f %.2f, mean %.4g, sigma %.4g over %s, contoured at %.4g: %s "
                "(%.1f ms)\n",
                options.map.c_str(), columns.c_str(), map.cell[0], map.cell[1], map.cell[2], map.cell[3],
                map.cell[4], map.cell[5], map.mean, map.sigma, over.c_str(), map.level,
                Counted(long(map.segments), "segment", "segments").c_str(), clock.Lap());
  }
  Begin("picture", output);
  if (!snapshot.WritePicture(output, picture_file)) return 1;
  double const picture_time = clock.Lap();
  Begin("scene", scene);
  if (!snapshot.WritePovray(scene_file)) {
    std::fprintf(stderr, "ribbon_snapshot: %s; the picture %s is left as it was\n",
                 scene_file.CouldNotWrite(scene).c_str(), output.c_str());
    return 1;
  }
  double const scene_time = clock.Lap();
  // Both whole, they take their names together, the signals held off meanwhile: a run leaves
  // both new files or both earlier ones, never a picture beside another run's scene.
  std::string const picture_written = Absolute(output), scene_written = Absolute(scene);
  bool picture_placed = false, scene_placed = false;
  {
    WholeFile::SignalsHeld const held;
    picture_placed = picture_file.Commit();
    scene_placed = picture_placed && scene_file.Commit();
  }
  if (!picture_placed) {
    std::fprintf(stderr, "ribbon_snapshot: %s\n", picture_file.CouldNotWrite(output).c_str());
    return 1;
  }
  if (!scene_placed) {
    std::fprintf(stderr, "ribbon_snapshot: %s; the picture %s is written and kept\n",
                 scene_file.CouldNotWrite(scene).c_str(), output.c_str());
    return 1;
  }
  std::printf("Wrote %s (%.1f ms)\n", picture_written.c_str(), picture_time);
  std::printf("Wrote %s (%.1f ms)\n", scene_written.c_str(), scene_time);
  return 0;
} catch (std::bad_alloc const&) {
  return Ended("out of memory", 13, " in ", "");
} catch (std::exception const& e) {
  char const* what = e.what();
  return Ended(what, int(std::strcspn(what, "\n")), " in ", "");
} catch (...) {
  return Ended("", 0, "", " failed");
}
