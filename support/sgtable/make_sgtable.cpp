// Writes the space-group table the engine's coordinate managers read, from clipper's list of
// settings. One block per setting, in clipper's order, in the layout mmdb2's SymOps::SetGroup
// parses: the names on "symbol xHM" and "symbol old" lines, the primitive operators on
// consecutive "symop" lines and the centring translations on "cenop" lines right after them,
// identity first in both. The output depends on nothing but clipper's tables.

#include <clipper/core/spacegroup.h>
#include <clipper/core/spacegroup_data.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Setting {
  int index;            // position in clipper's table
  std::string xhm;      // clipper's symbol with its setting suffix
  std::vector<std::string> old;  // further names that resolve to this setting
};

std::vector<std::string> Words(std::string const& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// The short monoclinic symbol of a unique-axis-b setting ("P 1 21/c 1" -> "P 21/c"); empty for
// any other symbol.
std::string ShortMonoclinic(std::string const& hm) {
  std::vector<std::string> w = Words(hm);
  if (w.size() != 4 || w[1] != "1" || w[3] != "1" || w[2] == "1") return "";
  return w[0] + " " + w[2];
}

// One row of an operator, e.g. "-x+y+2/3"; translations are whole twelfths in [0, 1).
std::string Row(clipper::Symop const& op, int r) {
  static char const axis[3] = {'x', 'y', 'z'};
  std::string s;
  for (int c = 0; c < 3; ++c) {
    long k = std::lround(op.rot()(r, c));
    if (k == 0) continue;
    if (k < 0) s += '-';
    else if (!s.empty()) s += '+';
    if (k != 1 && k != -1) s += std::to_string(std::labs(k));
    s += axis[c];
  }
  long t = std::lround(op.trn()[r] * 12.0) % 12;
  if (t < 0) t += 12;
  if (t != 0) {
    long num = t, den = 12;
    for (long g : {2, 2, 3})
      if (num % g == 0) num /= g, den /= g;
    s += "+" + std::to_string(num) + "/" + std::to_string(den);
  }
  if (s.empty()) s = "0";
  return s;
}

std::string OpText(clipper::Symop const& op) {
  return Row(op, 0) + "," + Row(op, 1) + "," + Row(op, 2);
}

int Fail(std::string const& why) {
  std::fprintf(stderr, "make_sgtable: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: make_sgtable OUTPUT");
  using clipper::data::sgdata;
  int const n = clipper::data::sgdata_size;

  std::vector<Setting> settings;
  std::map<std::string, int> owner;  // every name and the setting it resolves to
  for (int i = 0; i < n; ++i) {
    std::string hm = sgdata[i].hm;
    char ext = sgdata[i].ext;
    Setting s{i, ext == ' ' ? hm : hm + " :" + ext, {}};
    if (ext == 'R') s.old.push_back(hm);                    // 'R 3' is the rhombohedral setting
    if (ext == 'H') s.old.push_back("H" + hm.substr(1));    // 'H 3' the hexagonal one
    if (ext == '1' || ext == '2') {
      // A bare symbol names the origin choice clipper picks for it.
      clipper::Spgr_descr pick(hm, clipper::Spgr_descr::HM);
      if (pick.hash() == sgdata[i].sghash) s.old.push_back(hm);
    }
    std::string mono = ShortMonoclinic(hm);
    if (!mono.empty()) s.old.push_back(mono);
    settings.push_back(s);
  }
  for (Setting const& s : settings) {
    std::vector<std::string> names = s.old;
    names.push_back(s.xhm);
    for (std::string const& name : names)
      if (!owner.emplace(name, s.index).second) return Fail("name given twice: " + name);
  }

  std::ostringstream out;
  out << "# Space groups for the coordinate library, written from clipper's table.\n";
  for (Setting const& s : settings) {
    clipper::Spacegroup sg(clipper::Spgr_descr(sgdata[s.index].hall, clipper::Spgr_descr::Hall));
    if (sg.hash() != sgdata[s.index].sghash) return Fail("setting does not rebuild: " + s.xhm);
    int const nprim = sg.num_primitive_symops();
    int const ncen = sg.num_centering_symops();
    std::string const identity = OpText(clipper::Symop(clipper::RTop<>::identity()));
    if (OpText(sg.primitive_symop(0)) != identity || OpText(sg.centering_symop(0)) != identity)
      return Fail("identity is not the first operator of " + s.xhm);

    out << "begin_spacegroup\n";
    out << "number  " << sgdata[s.index].num << "\n";
    out << "symbol xHM  '" << s.xhm << "'\n";
    if (!s.old.empty()) {
      out << "symbol old ";
      for (std::string const& name : s.old) out << " '" << name << "'";
      out << "\n";
    }
    for (int p = 0; p < nprim; ++p) out << "symop " << OpText(sg.primitive_symop(p)) << "\n";
    for (int c = 0; c < ncen; ++c) out << "cenop " << OpText(sg.centering_symop(c)) << "\n";
    out << "end_spacegroup\n";
  }

  std::string const path = argv[1];
  std::string const partial = path + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) return Fail("cannot write " + partial);
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) return Fail("cannot write " + path);
  return 0;
}
