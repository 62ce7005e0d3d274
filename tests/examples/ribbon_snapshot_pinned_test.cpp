// The main job's POV-Ray scenes and pictures of real entries, pinned byte for byte by their
// size and checksum: ribbons and sticks, several copies of an entry side by side, the surface
// coloured by its potential, and the density of a map file in a trigonal cell (gamma 120
// degrees). With QELVO_PINNED_DIR set, each input and its scene are left in that folder too, to be
// compared by hand or by the program.
#include <gtest/gtest.h>

#include <clipper/clipper.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "examples/ribbon_snapshot/snapshot.h"
#include "tests/examples/density_fixture.h"
#include "tests/examples/entry_copies.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

std::string const kPdbs = "/usr/share/doc/mustang-testdata/examples/pdbs/";

// 64-bit FNV-1a.
std::uint64_t Checksum(std::string const& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex(std::uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

struct Pinned {
  char const* name;
  std::uint64_t scene;
  std::size_t scene_size;
  std::uint64_t picture;
};

struct Written {
  bool ok = false;
  std::string printed, error, scene, picture;
};

// Every stage of the main job in process, the surface and a map when asked.
Written StagesOf(std::string const& name, std::string const& pdb_text, bool with_surface, std::string const& map) {
  qeltest::TempDir dir;
  Written w;
  Snapshot snapshot;
  std::string const pdb = dir.file(name + ".pdb");
  qeltest::WriteFile(pdb, pdb_text);
  w.printed = qeltest::Capture([&] {
                if (!qeltest::ReadAndBuild(snapshot, pdb)) return;
                Snapshot::SurfaceSummary surface;
                if (with_surface && !snapshot.BuildSurface(surface, w.error)) return;
                Snapshot::MapSummary summary;
                if (!map.empty() && snapshot.LoadMap(map, "", summary, w.error) != Snapshot::MapOutcome::kDrawn)
                  return;
                w.ok = snapshot.WritePicture(dir.file("out.png")) && snapshot.WritePovray(dir.file("out.pov"));
              }).out;
  w.scene = qeltest::ReadFile(dir.file("out.pov"));
  w.picture = qeltest::ReadFile(dir.file("out.png"));
  if (char const* keep = std::getenv("QELVO_PINNED_DIR")) {
    std::filesystem::path const to(keep);
    std::filesystem::create_directories(to);
    qeltest::WriteFile((to / (name + ".pdb")).string(), pdb_text);
    qeltest::WriteFile((to / (name + ".pov")).string(), w.scene);
    if (!map.empty()) std::filesystem::copy_file(map, to / (name + ".map"), std::filesystem::copy_options::overwrite_existing);
  }
  return w;
}

void ExpectPinned(Pinned const& pin, Written const& w) {
  SCOPED_TRACE(pin.name);
  ASSERT_TRUE(w.ok) << w.printed << w.error;
  EXPECT_EQ(w.scene.size(), pin.scene_size);
  EXPECT_EQ(Hex(Checksum(w.scene)), Hex(pin.scene));
  // The pixels pinned are llvmpipe's, Mesa's default driver here; another driver (the sanitizer
  // run draws its second pass with softpipe) rasterises otherwise, so there only the scene counts.
  char const* driver = std::getenv("GALLIUM_DRIVER");
  if (driver && std::string(driver) != "llvmpipe") return;
  EXPECT_EQ(Hex(Checksum(w.picture)), Hex(pin.picture));
}

}  // namespace

TEST(RibbonSnapshotPinned, RibbonsAndSticksOfRealEntries) {
  Pinned const pins[] = {
      {"2drp1", 0x19ee62f0fa0df42aull, 1095979, 0x4e408bba731d6c19ull},
      {"1ard", 0xf3f3c688c7aad3b5ull, 813077, 0x3b4308acba44befbull},
      {"1sp1", 0x89b23c4bbe7d3ad6ull, 684448, 0x6ea61bde2f1efa26ull},
  };
  for (Pinned const& pin : pins)
    ExpectPinned(pin, StagesOf(pin.name, qeltest::ReadFile(kPdbs + pin.name + ".pdb"), false, ""));
}

TEST(RibbonSnapshotPinned, CopiesOfAnEntrySideBySide) {
  Pinned const pin = {"2drp1x8", 0x07e01b7e3969cdffull, 8723680, 0xf69b0c7a4672107bull};
  ExpectPinned(pin, StagesOf(pin.name, qeltest::EntryCopies(qeltest::kDefaultEntry, 8, 8), false, ""));
}

TEST(RibbonSnapshotPinned, TheSurfaceColouredByItsPotential) {
  Pinned const pin = {"1zaa1_surface", 0x5d47998dc3d3cbb3ull, 6248437, 0xa92048069a0b2db8ull};
  ExpectPinned(pin, StagesOf(pin.name, qeltest::ReadFile(kPdbs + "1zaa1.pdb"), true, ""));
}

TEST(RibbonSnapshotPinned, TheDensityOfAMapInATrigonalCell) {
  std::string const text = qeltest::ReadFile(qeltest::kDefaultEntry);
  clipper::Cell const cell(clipper::Cell_descr(64.0, 64.0, 48.0, 90.0, 90.0, 120.0));
  clipper::Spacegroup const group(clipper::Spgr_descr(152));
  qeltest::TempDir dir;
  std::string const map = dir.file("trigonal.map");
  qeltest::WriteMapFile(qeltest::DensityIn(group, cell, qeltest::AtomsOf(text).atoms), map);
  Pinned const pin = {"2drp1_trigonal_map", 0x776a6c0b1ddde1f4ull, 8551120, 0x25b3954602671bb9ull};
  ExpectPinned(pin, StagesOf(pin.name, text, false, map));
}
