// Every name of the table, resolved by mmdb2, gives clipper's operators for the setting it
// names; the table holds every setting clipper knows.
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <clipper/core/spacegroup.h>
#include <clipper/core/spacegroup_data.h>
#include <gtest/gtest.h>

#include "tests/support/sgtable_fixture.h"

namespace {

using sgtest::FracOp;

struct Block {
  std::string xhm;
  std::vector<std::string> names;  // xHM first, then the old names
};

// The quoted names after "symbol xHM" and "symbol old".
std::vector<Block> ReadBlocks(std::string const& path) {
  std::vector<Block> blocks;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    bool const xhm = line.rfind("symbol xHM", 0) == 0;
    bool const old = line.rfind("symbol old", 0) == 0;
    if (!xhm && !old) continue;
    std::vector<std::string> quoted;
    for (size_t open = line.find('\''); open != std::string::npos;) {
      size_t const close = line.find('\'', open + 1);
      quoted.push_back(line.substr(open + 1, close - open - 1));
      open = line.find('\'', close + 1);
    }
    if (xhm) blocks.push_back({quoted.at(0), quoted});
    else blocks.back().names.insert(blocks.back().names.end(), quoted.begin(), quoted.end());
  }
  return blocks;
}

std::multiset<FracOp> ClipperOps(clipper::Spacegroup const& sg) {
  std::multiset<FracOp> ops;
  for (int i = 0; i < sg.num_symops(); ++i) {
    clipper::Symop const& s = sg.symop(i);
    FracOp f;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) f.r[r][c] = static_cast<int>(std::lround(s.rot()(r, c)));
      f.t[r] = sgtest::Twelfths(s.trn()[r]);
    }
    ops.insert(f);
  }
  return ops;
}

std::multiset<FracOp> MmdbOps(mmdb::Manager& m, std::string const& name) {
  EXPECT_EQ(m.SetSpaceGroup(name.c_str()), 0) << name;
  std::vector<FracOp> ops = sgtest::OpsOf(&m);
  return std::multiset<FracOp>(ops.begin(), ops.end());
}

TEST(SgtableClipper, EveryNameGivesClippersOperators) {
  sgtest::NoSymmetryEnv env;
  std::vector<Block> const blocks = ReadBlocks(qelsgtable::TablePath());

  std::set<std::string> table, clipper_settings;
  for (Block const& b : blocks) table.insert(b.xhm);
  for (int i = 0; i < clipper::data::sgdata_size; ++i) {
    clipper::data::SGdata const& d = clipper::data::sgdata[i];
    clipper_settings.insert(d.ext == ' ' ? std::string(d.hm) : d.hm + std::string(" :") + d.ext);
  }
  EXPECT_EQ(table, clipper_settings);

  mmdb::Manager m;
  qelsgtable::Attach(&m);
  for (Block const& b : blocks) {
    clipper::Spgr_descr const setting(b.xhm, clipper::Spgr_descr::XHM);
    std::multiset<FracOp> const expected = ClipperOps(clipper::Spacegroup(setting));
    for (std::string const& name : b.names) {
      EXPECT_EQ(MmdbOps(m, name), expected) << name << " in the block of " << b.xhm;
      // A bare symbol clipper knows names the setting clipper picks for it ('R' symbols
      // excepted: those name the rhombohedral setting).
      if (name == b.xhm || name[0] == 'R') continue;
      unsigned int pick = 0;
      qeltest::Capture([&] {  // clipper reports a symbol it does not know before throwing
        try {
          pick = clipper::Spgr_descr(name, clipper::Spgr_descr::HM).hash();
        } catch (clipper::Message_fatal const&) {
          pick = setting.hash();  // a short monoclinic or 'H' symbol, unknown to clipper
        }
      });
      EXPECT_EQ(pick, setting.hash()) << name;
    }
  }
}

}  // namespace
