/*
 * Parses RIB text into statements with their arguments and stops at the first broken rule, leaving
 * a message with a line number. A single pass does the work: a bare word opens a statement, and
 * the values after it are appended to that statement. Its checks run when the next word or the end
 * of the text shows that the arguments are complete. The same pass can keep the statements or just
 * count them by name. Callers should look at the error first, since a failed read still returns
 * what it had gathered.
 */
#include "tests/export/ribbridge_ribreader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace ribtest {

// Takes the direct numeric arguments in order; strings are passed over, and so are numbers inside
// an array.
std::vector<double> RibStatement::Numbers() const {
  std::vector<double> out;
  for (RibValue const& v : args)
    if (v.IsNumber()) out.push_back(v.number);
  return out;
}

// Finds a string directly followed by an array, and the first match wins. After Points
// "constantwidth" 0.12 the name gives null, as a plain number follows it. The pointer leads into
// args, so it lasts no longer than the unchanged statement.
RibValue const* RibStatement::Parameter(std::string const& name) const {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i].IsString(name) && args[i + 1].kind == RibValue::kArray) return &args[i + 1];
  return nullptr;
}

// Returns copies, which stay valid when the RibFile is gone.
std::vector<RibStatement> RibFile::Named(std::string const& name) const {
  std::vector<RibStatement> out;
  for (RibStatement const& s : statements)
    if (s.name == name) out.push_back(s);
  return out;
}

std::size_t RibFile::Count(std::string const& name) const {
  std::size_t n = 0;
  for (RibStatement const& s : statements) n += s.name == name;
  return n;
}

namespace {

// A word outside this set ends the read with an error, so a request that a writer starts to emit
// has to be added here.
std::set<std::string> const kRequests = {
    "AttributeBegin", "AttributeEnd", "WorldBegin", "WorldEnd", "FrameBegin", "FrameEnd",
    "TransformBegin", "TransformEnd", "Color", "Opacity", "Translate", "Rotate", "Scale",
    "ConcatTransform", "Transform", "Identity", "Cone", "Disk", "Cylinder", "Sphere", "Torus",
    "Points", "Polygon", "PointsPolygons", "Patch", "Surface", "LightSource", "Illuminate",
    "Atmosphere", "Display", "Format", "Projection", "Clipping", "ScreenWindow", "FrameAspectRatio",
    "PixelSamples", "ShadingRate", "Sides", "Option", "Attribute", "Declare", "Orientation",
    "ReverseOrientation", "Shutter", "Exposure", "Imager", "Hider", "CropWindow", "Curves",
    "Basis", "ObjectBegin", "ObjectEnd", "ObjectInstance", "Hyperboloid", "Paraboloid",
    "ShadingInterpolation", "MotionBegin", "MotionEnd", "Matte", "Displacement", "Interior",
    "Exterior", "CoordinateSystem", "ReadArchive"};

// For these the arguments must be exactly this many plain numbers. Color [1 0 0] would fail,
// because an array counts as one argument.
std::map<std::string, std::size_t> const kNumericArity = {
    {"Color", 3}, {"Opacity", 3}, {"Translate", 3}, {"Rotate", 4}, {"Cone", 3},
    {"Disk", 3},  {"Cylinder", 4}, {"Sphere", 4}};

std::map<std::string, std::string> const kBlocks = {{"AttributeEnd", "AttributeBegin"},
                                                    {"WorldEnd", "WorldBegin"},
                                                    {"FrameEnd", "FrameBegin"},
                                                    {"TransformEnd", "TransformBegin"}};

// Holds a reference to the text, which must outlive it, and serves for one read, as the position
// does not go back.
class Reader {
 public:
  // With a tally, each statement is counted and dropped once it is checked, so that a file of
  // millions of statements is read in little memory.
  Reader(std::string const& text, std::map<std::string, std::size_t>* tally)
      : s_(text), tally_(tally) {}

  RibFile Read() {
    RibFile file;
    std::vector<std::string> open;
    // The comma runs Skip before each test, so trailing blanks or comments end the loop cleanly.
    while (Skip(), pos_ < s_.size()) {
      char const c = s_[pos_];
      if (std::isalpha(static_cast<unsigned char>(c))) {
        std::size_t const start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
          ++pos_;
        std::string word = s_.substr(start, pos_ - start);
        if (kRequests.count(word) == 0) return Fail(file, "unknown word \"" + word + "\"");
        // The previous statement has to be checked before the new one is added, because Close
        // looks at the last in the list.
        if (!Close(file)) return file;
        RibStatement st;
        st.name = word;
        st.line = line_;
        // The length test keeps the start position from wrapping below zero on short words.
        if (word.size() > 5 && word.compare(word.size() - 5, 5, "Begin") == 0) open.push_back(word);
        auto end = kBlocks.find(word);
        if (end != kBlocks.end()) {
          // The innermost open block must match: WorldBegin, AttributeBegin, WorldEnd fails.
          if (open.empty() || open.back() != end->second)
            return Fail(file, word + " without " + end->second);
          open.pop_back();
        }
        file.statements.push_back(std::move(st));
        continue;
      }
      // This holds with a tally too, since Close drops a statement just before the next one takes
      // its place.
      if (file.statements.empty()) return Fail(file, "a value before any statement");
      RibValue v;
      if (!Value(v, true, file)) return file;
      file.statements.back().args.push_back(std::move(v));
    }
    // No word follows the last statement, so it is checked here.
    if (!Close(file)) return file;
    if (!open.empty()) return Fail(file, open.back() + " left open");
    return file;
  }

 private:
  // Checks the last statement, now that its arguments are all there.
  bool Close(RibFile& file) {
    if (file.statements.empty()) return true;
    if (!Check(file, file.statements.back())) return false;
    if (tally_) {
      ++(*tally_)[file.statements.back().name];
      file.statements.pop_back();
    }
    return true;
  }

  // A comment stops short of its newline, which the next round then counts.
  void Skip() {
    while (pos_ < s_.size()) {
      char const c = s_[pos_];
      if (c == '\n') ++line_;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Keeps the first error. It returns the file so that Read can return the call directly; the bool
  // functions add ", false" after it.
  RibFile& Fail(RibFile& file, std::string const& why) {
    if (file.error.empty()) file.error = "line " + std::to_string(line_) + ": " + why;
    return file;
  }

  // Expects pos_ on a character, which callers ensure with Skip and a range test, and leaves it
  // just past the value. With arrays false, as for the items of an array, an opening bracket is an
  // error.
  bool Value(RibValue& v, bool arrays, RibFile& file) {
    char const c = s_[pos_];
    if (c == '"') {
      // Backslash escapes as in C: \\, \", the letters n, t, r, b, f, and up to three octal
      // digits; any other escaped character stands for itself.
      std::string text;
      std::size_t i = pos_ + 1;
      for (; i < s_.size() && s_[i] != '"'; ++i) {
        if (s_[i] == '\n') ++line_;
        if (s_[i] != '\\') {
          text += s_[i];
          continue;
        }
        if (++i >= s_.size()) break;
        char const e = s_[i];
        if (e >= '0' && e <= '7') {
          int code = 0;
          for (int k = 0; k < 3 && i < s_.size() && s_[i] >= '0' && s_[i] <= '7'; ++k, ++i)
            code = code * 8 + (s_[i] - '0');
          // The digit loop stops one past the last digit and the outer loop steps on again. For
          // \101 the code is 64 + 0 + 1 = 65, the letter A.
          --i;
          text += static_cast<char>(code);
        } else {
          // The two strings match by position: t is at index 1, and so is the tab.
          static std::string const letters = "ntrbf", codes = "\n\t\r\b\f";
          std::size_t const at = letters.find(e);
          text += at == std::string::npos ? e : codes[at];
        }
      }
      if (i >= s_.size()) return Fail(file, "unterminated string"), false;
      v.kind = RibValue::kString;
      v.text = text;
      pos_ = i + 1;
      return true;
    }
    if (c == '[') {
      if (!arrays) return Fail(file, "nested array"), false;
      ++pos_;
      v.kind = RibValue::kArray;
      while (Skip(), pos_ < s_.size() && s_[pos_] != ']') {
        RibValue item;
        if (!Value(item, false, file)) return false;
        v.items.push_back(std::move(item));
      }
      if (pos_ >= s_.size()) return Fail(file, "unterminated array"), false;
      ++pos_;
      return true;
    }
    // Quotes and brackets end a number as well as blanks do, so 0.12"P" reads as 0.12 and then the
    // string P.
    std::size_t end = pos_;
    while (end < s_.size() && !std::isspace(static_cast<unsigned char>(s_[end])) && s_[end] != '"' &&
           s_[end] != '[' && s_[end] != ']')
      ++end;
    std::string const token = s_.substr(pos_, end - pos_);
    double number = 0.0;
    auto const r = std::from_chars(token.data(), token.data() + token.size(), number);
    // The whole token must be used up, so 1.5x fails. A stray closing bracket gives an empty token
    // and fails here too, instead of holding the loop in place.
    if (token.empty() || r.ec != std::errc() || r.ptr != token.data() + token.size())
      return Fail(file, "not a number: \"" + token + "\""), false;
    // from_chars accepts inf and nan, so they need a test of their own.
    if (!std::isfinite(number)) return Fail(file, "not a finite number: " + token), false;
    v.kind = RibValue::kNumber;
    v.number = number;
    pos_ = end;
    return true;
  }

  bool Check(RibFile& file, RibStatement const& st) {
    auto arity = kNumericArity.find(st.name);
    if (arity != kNumericArity.end() && st.args.size() != arity->second)
      return Fail(file, st.name + " with " + std::to_string(st.args.size()) + " arguments"), false;
    if (arity != kNumericArity.end()) {
      for (RibValue const& v : st.args)
        if (!v.IsNumber()) return Fail(file, st.name + " with a non-numeric argument"), false;
    }
    if (st.name == "Points" || st.name == "Polygon") {
      RibValue const* p = st.Parameter("P");
      if (p == nullptr || p->size() == 0 || p->size() % 3 != 0)
        return Fail(file, st.name + " without a whole \"P\""), false;
      // Both arrays are optional, but when present they need as many values as "P": a triangle has
      // 9 in each.
      for (char const* name : {"Cs", "N"}) {
        RibValue const* q = st.Parameter(name);
        if (q != nullptr && q->size() != p->size())
          return Fail(file, st.name + " \"" + name + "\" of " + std::to_string(q->size()) +
                                " values for " + std::to_string(p->size())),
                 false;
      }
    }
    return true;
  }

  std::string const& s_;
  std::map<std::string, std::size_t>* tally_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

RibFile ReadRib(std::string const& text) { return Reader(text, nullptr).Read(); }

// Uses find because the method is const and an absent name should count as 0.
std::size_t RibTally::Count(std::string const& name) const {
  auto const it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}

// The Reader writes into tally.counts through the pointer. After an error the counts cover the
// statements that had passed their check by then.
RibTally TallyRib(std::string const& text) {
  RibTally tally;
  tally.error = Reader(text, &tally.counts).Read().error;
  return tally;
}

}  // namespace ribtest
