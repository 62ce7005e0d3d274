// Choice of format by suffix, the dispatcher's messages and the shared helpers.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_files.h"
#include "tests/imaging/pixfile_files_support.h"

using pixtest::make_image;
using pixtest::pixels_of;

namespace {

// Checks how image_info chooses a reader or writer from the suffix of a file name, what it prints
// and returns, and what it leaves on disk. The tests mostly make a small picture, run read() or
// write() inside qeltest::Capture, and then compare the result, the captured text and the files in
// a TempDir. A result of 1 means success and 0 failure, while the descriptor forms tried with -1
// throw instead. Two later tests change process-wide settings, so one restores them and the other
// works in a child process. suffix_of owns the array that get_suffix returns and copies it into a
// string before it is freed.
std::string suffix_of(char const* name) {
  std::unique_ptr<char[]> s(get_suffix(name));
  return s.get();
}

// The search runs back from the end but skips a dot in the last position. In "a.b." the dot that
// counts is therefore the one after "a", which gives "b.", and in "x.." the first dot counts and
// the second one becomes the suffix. Case is kept, so the dispatcher has to deal with "GZ" and
// "gz" itself.
TEST(ImageFileSuffix, TextAfterTheLastUsefulDot) {
  struct Case {
    char const* name;
    char const* suffix;
  } const cases[] = {
      {"picture.png", "png"},
      {"archive.tar.GZ", "GZ"},
      {"dir.d/file", "d/file"},  // the directory part is searched too
      {"noext", ""},
      {"trailing.", ""},
      {"a.b.", "b."},  // a final dot is passed over
      {"x..", "."},
      {".hidden", "hidden"},
      {"", ""},
  };
  // Streaming the name identifies the failing row, since every row fails on this same line.
  for (Case const& c : cases) EXPECT_EQ(suffix_of(c.name), c.suffix) << c.name;
}

// The expected rows assume a little-endian host, which the first check pins down. There the first
// n bytes are reversed for n of 2, 4 and 8, bytes past n stay put, and the other sizes tried, 1
// and 3, change nothing.
TEST(ImageFileHelpers, ByteOrderReversal) {
  EXPECT_EQ(CheckIfLittleEndian(), 1);
  unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    unsigned n;
    std::vector<int> expected;
  } const cases[] = {
      {2, {2, 1, 3, 4, 5, 6, 7, 8}},
      {4, {4, 3, 2, 1, 5, 6, 7, 8}},
      {8, {8, 7, 6, 5, 4, 3, 2, 1}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (Case const& c : cases) {
    // The reversal works in place, so the buffer has to go back to 1..8 before each case or one
    // row would start from the result of the row before.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(i + 1);
    make_little_endian(b, c.n);
    EXPECT_EQ(std::vector<int>(b, b + 8), c.expected) << c.n;
  }
}

// Both helpers throw when fewer items move than were asked for, so callers need not check a count.
// The message goes to stdout before the exception arrives.
TEST(ImageFileHelpers, ShortReadsAndWritesThrow) {
  qeltest::TempDir dir;
  std::string const path = dir.file("three");
  qeltest::WriteFile(path, "abc");
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(fp);
  char buf[4];
  // Takes two of the three bytes, which leaves one for the next call.
  EXPECT_EQ(my_read(buf, 1, 2, fp), 2u);
  bool thrown = false;
  auto out = qeltest::Capture([&] {
    try {
      // Two bytes are asked for and only "c" is left, so fread comes up short and the helper
      // throws.
      my_read(buf, 1, 2, fp);
    } catch (ImageInfoFReadExc const&) {
      thrown = true;
    }
  });
  std::fclose(fp);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(out.out, "fread error\n");

  fp = std::fopen(path.c_str(), "rb");  // a read-only stream cannot take bytes
  ASSERT_TRUE(fp);
  // Cleared again, because the read half has already set it to true.
  thrown = false;
  out = qeltest::Capture([&] {
    try {
      my_write("xyz", 1, 3, fp);
    } catch (ImageInfoFWriteExc const&) {
      thrown = true;
    }
  });
  std::fclose(fp);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(out.out, "fwrite error\n");
}

// Comparing whole vectors fixes the order and the length as well as the entries, so a new format
// has to be added here at its exact place. Only all-lower and all-upper spellings are listed,
// although read() also takes a mixed one such as "Tif", as BrokenFileNamesItsKind shows.
TEST(ImageFileFormats, ListsInTheirOrder) {
  std::vector<std::string> const read = {
      "ppm", "pgm", "pbm", "bmp", "rgba", "PPM", "PGM", "PBM", "BMP", "RGBA", "xbm", "XBM", "xpm",
      "XPM", "jpg", "jpeg", "JPG", "JPEG", "png", "PNG", "gif", "GIF", "tif", "tiff", "TIF", "TIFF"};
  std::vector<std::string> const write = {
      "ppm", "PPM", "xbm", "XBM", "bmp", "BMP", "wbmp", "WBMP", "xpm", "XPM", "jpg",
      "jpeg", "JPG", "JPEG", "png", "PNG", "gif", "GIF", "tif", "tiff", "TIF", "TIFF"};
  EXPECT_EQ(image_info::GetSupportedReadFormats(), read);
  EXPECT_EQ(image_info::GetSupportedWriteFormats(), write);
}

// The file is opened before the suffix is looked at. A known suffix, an unknown one and none at
// all therefore end in the same message, and the image stays without a colour space.
TEST(ImageFileRead, MissingFileFailsWhateverTheSuffix) {
  qeltest::TempDir dir;
  for (char const* name : {"missing.png", "missing.ppm", "missing.unknown", "missing"}) {
    std::string const path = dir.file(name);
    image_info im;
    // Starts at -1, a value that read() does not return in these tests, so a 0 afterwards must
    // come from the call.
    int result = -1;
    auto out = qeltest::Capture([&] { result = im.read(path.c_str()); });
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(out.err, "can't open " + path + " in image_info::read(char *filename)\n");
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_NONE);
  }
}

// The help appears only once the file has been opened, so each name needs a real file behind it.
// "picture.png.txt" shows that just the last suffix counts, and "picture.wbmp" that a format can
// be writable without being readable.
TEST(ImageFileRead, UnknownSuffixPrintsTheHelp) {
  qeltest::TempDir dir;
  std::string const help =
      "Can only read in pbm/pgm/ppm (raw or ascii),\n"
      "Windows BMP, raw RGBA, png, gif, tiff, xpm, xbm, \n"
      "and jpeg at the moment.\n";
  for (char const* name : {"nodot", "picture.yuv", "picture.wbmp", "picture.png.txt"}) {
    std::string const path = dir.file(name);
    // The content is a complete raw PPM of one pixel, a header and three bytes. It is refused all
    // the same, which shows that the choice rests on the name and not on the data.
    qeltest::WriteFile(path, "P6\n1 1\n255\nabc");
    image_info im;
    int result = -1;
    auto out = qeltest::Capture([&] { result = im.read(path.c_str()); });
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(out.out, help) << name;
  }
}

// Each reader is reached by its suffixes in any case, and its failure names its kind.
TEST(ImageFileRead, BrokenFileNamesItsKind) {
  qeltest::TempDir dir;
  struct Case {
    char const* suffix;
    char const* line;
  } const cases[] = {
      {"png", "Error reading PNG file\n"}, {"PNG", "Error reading PNG file\n"},
      {"jpg", "Error reading JPG file\n"}, {"JPEG", "Error reading JPG file\n"},
      {"rgba", "Error reading RGB file\n"}, {"bmp", "Error reading BMP file\n"},
      {"gif", "Error reading GIF file\n"}, {"Tif", "Error reading TIF file\n"},
      {"tiff", "Error reading TIF file\n"}, {"ppm", "Error reading PPM file\n"},
      {"pgm", "Error reading PPM file\n"}, {"PBM", "Error reading PPM file\n"},
      {"xbm", "Error reading X11 bitmap file\n"},
  };
  for (Case const& c : cases) {
    std::string const path = dir.file(std::string("broken.") + c.suffix);
    // Two bytes are too few for any of these formats, so the reader is reached and then fails
    // inside.
    qeltest::WriteFile(path, "ab");
    // Starts from a filled image, so that the checks below can tell an untouched picture from one
    // that was cleared or half replaced.
    image_info im = make_image(2, 2, IMAGEINFO_RGB);
    std::vector<unsigned char> const before = pixels_of(im);
    int result = -1;
    auto out = qeltest::Capture([&] { result = im.read(path.c_str()); });
    EXPECT_EQ(result, 0) << c.suffix;
    // Guards the subtraction in the next line. With shorter output the unsigned difference would
    // wrap round and substr would throw instead of giving a readable failure.
    ASSERT_GE(out.out.size(), std::string(c.line).size()) << c.suffix;
    // Only the end of the output is compared, because a reader may print details of its own before
    // the dispatcher adds the closing line.
    EXPECT_EQ(out.out.substr(out.out.size() - std::string(c.line).size()), c.line) << c.suffix;
    // A failed read leaves the image as it was.
    EXPECT_EQ(im.get_width(), 2);
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGB);
    EXPECT_EQ(pixels_of(im), before) << c.suffix;
  }
}

// A constructor has no result to return, so a caller learns of the failure from the state: no
// colour space, width 0 and null pixels.
TEST(ImageFileRead, FileNameConstructorOfABrokenFileGivesAnEmptyImage) {
  qeltest::TempDir dir;
  std::string const path = dir.file("broken.bmp");
  // Carries the BMP signature "BM" but ends long before a full header, so the failure comes from
  // missing data and not from a wrong signature.
  qeltest::WriteFile(path, "BMxx");
  auto out = qeltest::Capture([&] {
    image_info im(path.c_str());
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_NONE);
    EXPECT_EQ(im.get_width(), 0);
    EXPECT_EQ(im.get_pixels(), nullptr);
  });
  EXPECT_NE(out.out.find("Error reading BMP file\n"), std::string::npos);
}

// Covers a build without libxpm. XPM is still a known suffix in both directions, so the user gets
// advice on rebuilding instead of the general help text. The two messages share their first three
// lines and part at the fourth, which is why the common part is kept in head.
TEST(ImageFileXpm, RefusedBothWays) {
  qeltest::TempDir dir;
  std::string const path = dir.file("pic.XPM");
  qeltest::WriteFile(path, "/* XPM */");
  std::string const head =
      "No xpm support compiled into this program\n"
      "Please install libxpm (if not already done) and\n"
      "rebuild adding -DUSE_LIBXPM to C_DEFINES\n";
  image_info im = make_image(2, 2, IMAGEINFO_RGB);
  int result = -1;
  auto out = qeltest::Capture([&] { result = im.read(path.c_str()); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.out, head +
                         "and CXX_DEFINES. Or convert input file to a\n"
                         "supported format.\n"
                         "Error reading XPM file\n");
  std::string const target = dir.file("out.xpm");
  out = qeltest::Capture([&] { result = im.write(target.c_str(), 100); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.out, head +
                         "and CXX_DEFINES. Or write output to a\n"
                         "supported format.\n"
                         "Error writing XPM file\n");
  EXPECT_EQ(qeltest::ReadFile(target), "");
}

// The check for pixels comes before the suffix is examined and before anything is opened. An
// impossible directory, an unknown suffix and a missing one all give the same line, and the bare
// names create nothing in the working directory.
TEST(ImageFileWrite, NoPixelDataComesFirst) {
  image_info empty;
  for (char const* name : {"/nowhere/x.png", "x.unknown", "x"}) {
    int result = -1;
    auto out = qeltest::Capture([&] { result = empty.write(name, 100); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.out, std::string("No pixel data in image_info object, will not write ") + name +
                           "\n");
  }
}

// "pgm" and "rgba" can be read but not written, so the reading and writing suffixes must not be
// merged into one table. The message repeats the full path as it was passed in.
TEST(ImageFileWrite, UnknownSuffixPrintsTheHelp) {
  qeltest::TempDir dir;
  image_info im = make_image(3, 2, IMAGEINFO_RGB);
  for (char const* name : {"x.pgm", "x.rgba", "x"}) {
    std::string const path = dir.file(name);
    int result = -1;
    auto out = qeltest::Capture([&] { result = im.write(path.c_str(), 100); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.out, "Cannot write " + path +
                           "\n"
                           "Can only write in png, ppm (raw), yuv, tiff, bmp, wbmp,\n"
                           "xpm*, xbm, gif* and jpeg at the moment.\n"
                           "* = 256 colours max\n");
  }
}

// Every writer reached by its suffix; case does not matter; a file that cannot be created
// gives the writer's failure line and 0.
TEST(ImageFileWrite, EverySuffixReachesItsWriter) {
  qeltest::TempDir dir;
  image_info const im = make_image(5, 3, IMAGEINFO_RGB);
  struct Case {
    char const* lower;
    char const* upper;
    char const* failure;
  } const cases[] = {
      {"jpg", "JPG", "Error writing JPG file\n"},   {"jpeg", "JPEG", "Error writing JPG file\n"},
      {"png", "PNG", "Error writing PNG file\n"},   {"ppm", "PPM", "Error writing PPM file\n"},
      {"yuv", "YUV", "Error writing YUV file\n"},   {"gif", "GIF", "Error writing GIF file\n"},
      {"wbmp", "WBMP", "Error writing WBMP file\n"}, {"tif", "TIF", "Error writing TIF file\n"},
      {"tiff", "TIFF", "Error writing TIF file\n"}, {"xbm", "XBM", "Error writing X11 bitmap file\n"},
      {"bmp", "BMP", "Error writing BMP file\n"},
  };
  for (Case const& c : cases) {
    std::string const a = dir.file(std::string("pic.") + c.lower);
    std::string const b = dir.file(std::string("PIC.") + c.upper);
    int ra = -1, rb = -1;
    qeltest::Capture([&] {
      ra = im.write(a.c_str(), 100);
      rb = im.write(b.c_str(), 100);
    });
    EXPECT_EQ(ra, 1) << c.lower;
    EXPECT_EQ(rb, 1) << c.upper;
    // The same picture at the same setting has to give the same bytes through either spelling,
    // which shows that both suffixes lead to one writer with the same options.
    std::string const fa = qeltest::ReadFile(a), fb = qeltest::ReadFile(b);
    EXPECT_FALSE(fa.empty()) << c.lower;
    if (std::string(c.lower) != "xbm") {  // an XBM file carries its name
      EXPECT_EQ(fa, fb) << c.lower;
    }

    // The directory is never created, so the open itself fails whatever the format.
    std::string const bad = dir.file(std::string("no/such/dir.") + c.lower);
    int rc = -1;
    auto out = qeltest::Capture([&] { rc = im.write(bad.c_str(), 100); });
    EXPECT_EQ(rc, 0) << c.lower;
    ASSERT_GE(out.out.size(), std::string(c.failure).size());
    EXPECT_EQ(out.out.substr(out.out.size() - std::string(c.failure).size()), c.failure);
  }
}

// Two layers report here. The writer usually names the path and itself on stderr, and the
// dispatcher then adds its own line on stdout. WBMP differs in that its writer uses stdout too, so
// both lines turn up there, the writer's first.
TEST(ImageFileWrite, OpenFailureMessages) {
  image_info const im = make_image(2, 2, IMAGEINFO_RGB);
  struct Case {
    char const* suffix;
    char const* err;
    char const* out;
  } const cases[] = {
      {"ppm", "can't open /no/such/x.ppm in writeppm\n", "Error writing PPM file\n"},
      {"yuv", "can't open /no/such/x.yuv in writeyuv\n", "Error writing YUV file\n"},
      {"bmp", "can't open /no/such/x.bmp in writebmp\n", "Error writing BMP file\n"},
      {"jpg", "can't open /no/such/x.jpg in write_jpeg\n", "Error writing JPG file\n"},
      {"png", "can't open /no/such/x.png in writepng\n", "Error writing PNG file\n"},
      {"xbm", "can't open /no/such/x.xbm in writexbm\n", "Error writing X11 bitmap file\n"},
      {"wbmp", "", "Error opening output file in image_info::writewbmp\nError writing WBMP file\n"},
      {"tif", "can't open /no/such/x.tif in writetif\n", "Error writing TIF file\n"},
      {"gif", "can't open /no/such/x.gif in writegif\n", "Error writing GIF file\n"},
  };
  for (Case const& c : cases) {
    // An absolute path outside the temporary directory keeps the name fixed, so the table can hold
    // the complete messages.
    std::string const name = std::string("/no/such/x.") + c.suffix;
    auto out = qeltest::Capture([&] { EXPECT_EQ(im.write(name.c_str(), 90), 0); });
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.out, c.out);
  }
}

TEST(ImageFileWrite, DescriptorFormsWriteAndCloseTheirDescriptor) {
  qeltest::TempDir dir;
  image_info const im = make_image(4, 4, IMAGEINFO_RGB);
  struct Case {
    char const* name;
    // A plain function pointer is enough, since lambdas that capture nothing convert to one.
    void (*write)(image_info const&, int);
  } const cases[] = {
      {"a.ppm", [](image_info const& i, int fd) { i.writeppm(fd); }},
      {"a.bmp", [](image_info const& i, int fd) { i.writebmp(fd); }},
      {"a.yuv", [](image_info const& i, int fd) { i.writeyuv(fd); }},
      {"a.wbmp", [](image_info const& i, int fd) { i.writewbmp(fd); }},
      {"a.xbm", [](image_info const& i, int fd) { i.writexbm(fd, "a"); }},
      {"a.jpg", [](image_info const& i, int fd) { i.writejpg(fd, 90); }},
      {"a.png", [](image_info const& i, int fd) { i.writepng(fd); }},
      {"a.tif", [](image_info const& i, int fd) { i.writetif(fd, "a.tif", 100); }},
  };
  for (Case const& c : cases) {
    std::string const via_fd = dir.file(std::string("fd_") + c.name);
    // The name is "a.xbm" here because an XBM file carries its name: the table passes "a" to
    // writexbm, and the two files match only if write() arrives at the same one.
    std::string const via_name = dir.file(c.name);
    int const fd = open(via_fd.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    c.write(im, fd);
    // The writer takes over the descriptor, so the caller must not close it again. This check has
    // to come before anything else is opened, because the system hands out the lowest free number
    // and a later file could get the same one.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << c.name << ": descriptor left open";
    // The 90 has to equal the value given to writejpg in the table, otherwise the two JPG files
    // would differ.
    qeltest::Capture([&] { ASSERT_EQ(im.write(via_name.c_str(), 90), 1); });
    std::string const a = qeltest::ReadFile(via_fd), b = qeltest::ReadFile(via_name);
    EXPECT_FALSE(a.empty()) << c.name;
    if (std::string(c.name) != "a.tif") {
      EXPECT_EQ(a, b) << c.name;
    }
  }
  // A descriptor that cannot be used is reported by the writer's own line.
  auto out = qeltest::Capture([&] {
    EXPECT_THROW(im.writeppm(-1), ImageInfoWritePPMExc);
    EXPECT_THROW(im.writexbm(-1, "x"), ImageInfoWriteXBMExc);
  });
  EXPECT_EQ(out.err,
            "can't use file descripter -1 in writeppm\n"
            "can't use file descriptor -1 in writexbm\n");
}

// Unlike the descriptor forms, this one leaves the stream to the caller, who can go on writing and
// must close it. The text added afterwards has to end up directly at the end of the file.
TEST(ImageFileWrite, PngStreamFormLeavesTheStreamOpen) {
  qeltest::TempDir dir;
  std::string const path = dir.file("s.png");
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(fp);
  make_image(3, 3, IMAGEINFO_RGB).writepng(fp);
  EXPECT_GE(std::fputs("tail", fp), 0);
  EXPECT_EQ(std::fclose(fp), 0);
  std::string const bytes = qeltest::ReadFile(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "tail");
}

// A disk that takes no bytes: each writer has to notice and report failure, however far the
// data got before the error showed.
TEST(ImageFileWrite, EveryWriterReportsAFullDisk) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  qeltest::TempDir dir;
  // As raw RGB this is 300 * 200 * 3 = 180000 bytes, so a bulky format meets the error while it is
  // still writing. A compact one may meet it only when the last buffer is flushed.
  image_info const im = make_image(300, 200, IMAGEINFO_RGB);
  struct Case {
    char const* suffix;
    char const* line;
  } const cases[] = {
      {"jpg", "Error writing JPG file\n"}, {"png", "Error writing PNG file\n"},
      {"ppm", "Error writing PPM file\n"}, {"yuv", "Error writing YUV file\n"},
      {"gif", "Error writing GIF file\n"}, {"wbmp", "Error writing WBMP file\n"},
      {"tif", "Error writing TIF file\n"}, {"xbm", "Error writing X11 bitmap file\n"},
      {"bmp", "Error writing BMP file\n"},
  };
  for (Case const& c : cases) {
    std::string const link = dir.file(std::string("full.") + c.suffix);
    // The link gives the device a name with the wanted suffix, so the normal dispatch by name
    // applies.
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    int result = -1;
    auto out = qeltest::Capture([&] { result = im.write(link.c_str(), 100); });
    EXPECT_EQ(result, 0) << c.suffix;
    ASSERT_GE(out.out.size(), std::string(c.line).size()) << c.suffix;
    EXPECT_EQ(out.out.substr(out.out.size() - std::string(c.line).size()), c.line) << c.suffix;
    // What the name leads to is not ours to remove.
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to the device. A failed write
    // removes a regular file it made, but this link has to survive.
    EXPECT_EQ(lstat(link.c_str(), &st), 0) << c.suffix;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.suffix;
  }
  struct stat st;
  // The device must survive as well, which matters when the tests run with enough rights to delete
  // it.
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// One suffix for each writer. "jpeg" and "tiff" are left out because they lead to the same writers
// as "jpg" and "tif", and "xpm" because writing it is refused.
char const* const kWritable[] = {"jpg", "png", "ppm", "yuv", "gif", "wbmp", "tif", "xbm", "bmp"};

// Noise, so that no format can make the picture small.
image_info noise(int w, int h) {
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<unsigned char> px(std::size_t(w) * h * 3);
  std::uint32_t state = 12345;
  for (unsigned char& v : px) {
    // A linear congruential generator modulo 2^32 with a fixed start, so every run gets the same
    // picture. Unsigned overflow is well defined and does the reduction.
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat quickly; the lowest
    // simply alternates. The first state is 3554416254, which gives the byte 220.
    v = static_cast<unsigned char>(state >> 16);
  }
  return make_image(w, h, IMAGEINFO_RGB, px);
}

TEST(ImageFileWrite, FilesGetTheUsualModeLessTheUmask) {
  qeltest::TempDir dir;
  image_info const im = make_image(20, 10, IMAGEINFO_RGB);
  // The umask belongs to the whole process, so the old value is kept and put back after the loop.
  // With 022 the usual 0666 becomes 0644.
  mode_t const saved = umask(022);
  for (char const* suffix : kWritable) {
    std::string const path = dir.file(std::string("mode.") + suffix);
    EXPECT_EQ(pixtest::write_quietly(im, path), 1) << suffix;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << suffix;
    // The mask drops the file type bits. A writer that left its output with the 0600 of a private
    // temporary file would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u) << suffix;
  }
  umask(saved);
}

// Under a file-size limit every writer fails part way, and the file it made is removed again,
// whether it was new or replaced an older one.
TEST(ImageFileWrite, AWriteCutShortLeavesNoFileBehind) {
  qeltest::TempDir dir;
  // Large enough for the tightest format: at one bit per pixel the picture still takes 15 * 80 =
  // 1200 bytes, four times the limit set below.
  image_info const im = noise(120, 80);
  // Runs in the child process that EXPECT_EXIT starts, so the redirected stdout, the ignored
  // signal and the size limit cannot affect other tests.
  auto cut_short = [&] {
    std::freopen("/dev/null", "w", stdout);
    signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    struct rlimit const limit = {300, 300};
    setrlimit(RLIMIT_FSIZE, &limit);
    int faults = 0;
    for (char const* suffix : kWritable) {
      for (bool existed : {false, true}) {
        std::string const path = dir.file(std::string(existed ? "old." : "new.") + suffix);
        // The older file has 16 bytes and fits under the limit, so this preparation succeeds and
        // only the picture is cut short.
        if (existed) qeltest::WriteFile(path, "an older picture");
        int const result = im.write(path.c_str(), 100);
        // Either sign counts as a fault: a result other than 0, or a file that still exists.
        if (result != 0 || access(path.c_str(), F_OK) == 0) {
          std::fprintf(stderr, "%s: result %d, file %s\n", path.c_str(), result,
                       access(path.c_str(), F_OK) == 0 ? "left" : "removed");
          ++faults;
        }
      }
    }
    // Ends the child at once, without exit handlers, and passes the verdict to the parent as the
    // exit code.
    std::_Exit(faults == 0 ? 0 : 1);
  };
  EXPECT_EXIT(cut_short(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
