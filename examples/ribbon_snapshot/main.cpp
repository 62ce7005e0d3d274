// The engine's main job: reads a coordinate file, finds its bonds and secondary structure, and
// draws the molecule off screen as ribbons coloured by secondary structure (helices red, strands
// gold, the rest light grey) with side chains and ligands as sticks coloured by element; writes
// the picture as a PNG file and the same scene, camera and light as a POV-Ray file.
//
//   ribbon_snapshot [output.png [coordinates]]   (default: qelvo-scene.png, a zinc-finger entry
//                                                  of mustang-testdata)
//   povray +Ioutput.pov +W1600 +H1200 renders the scene file (output.pov beside output.png)

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "examples/ribbon_snapshot/snapshot.h"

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

// The picture's name with .pov for its .png (in any case), else with .pov added.
std::string PovrayName(std::string const& image) {
  std::filesystem::path path(image);
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".png") return path.replace_extension(".pov").string();
  return image + ".pov";
}

std::string Absolute(std::string const& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");  // mmdb2 parses numbers with the process locale
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each stage's line as soon as it is done
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: ribbon_snapshot [output.png [coordinates]]\n");
    return 0;
  }
  std::string const output = argc > 1 ? argv[1] : "qelvo-scene.png";
  std::string const input = argc > 2 ? argv[2] : kDefaultEntry;
  Clock clock;
  Snapshot snapshot;
  if (!snapshot.Read(input)) return 1;
  std::printf("Read %s: %d atoms, %d residues, %d chains (%.1f ms)\n", input.c_str(), snapshot.Atoms(),
              snapshot.Residues(), snapshot.Chains(), clock.Lap());
  long const bonds = snapshot.FindBonds();
  std::printf("Bonds: %ld (%.1f ms)\n", bonds, clock.Lap());
  auto const [helices, strands] = snapshot.FindSecondaryStructure();
  std::printf("Secondary structure: %d helices, %d strands (%.1f ms)\n", helices, strands, clock.Lap());
  auto const [pieces, collections] = snapshot.Build();
  std::printf("Primitives: %zu ribbon and worm pieces, %zu stick collections (%.1f ms)\n", pieces,
              collections, clock.Lap());
  if (!snapshot.Drawable()) {
    std::fprintf(stderr, "ribbon_snapshot: %s holds nothing to draw (no chain and no atom but water)\n",
                 input.c_str());
    return 1;
  }
  if (!snapshot.WritePicture(output)) return 1;
  std::printf("Wrote %s (%.1f ms)\n", Absolute(output).c_str(), clock.Lap());
  std::string const scene = PovrayName(output);
  if (!snapshot.WritePovray(scene)) {
    std::fprintf(stderr, "ribbon_snapshot: could not write %s\n", scene.c_str());
    return 1;
  }
  std::printf("Wrote %s (%.1f ms)\n", Absolute(scene).c_str(), clock.Lap());
  return 0;
}
