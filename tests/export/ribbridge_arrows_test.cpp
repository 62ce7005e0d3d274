// RIB writers of straight arrows, whole and dashed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "tests/export/ribbridge_support.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::RibFile;
using ribtest::Text;

double const kRed[3] = {1.0, 0.0, 0.0};

template <typename Render>
std::string Write(Render& p, double lineScale) {
  return Text([&](std::ostream& os) {
    p.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), lineScale, false, false);
  });
}

// An arrow from (0, 0, 0) to (0, 0, 10): head length 1, width 0.5; line width 2.
Arrow Up(int heads) { return Arrow({P(0, 0, 0), P(0, 0, 10)}, kRed, P(0, 0, 0), 2.0, 1.0, heads); }

std::string const kHeadTip =
    "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 -9\n"
    "\t\t\tRotate -180 0 1 0\n\t\t\tCone 1 0.5 360\n\n\t\tAttributeEnd\n\n";
std::string const kHeadTail =
    "\t\tAttributeBegin\n\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 -1\n"
    "\t\t\tCone 1 0.5 360\n\n\t\tAttributeEnd\n\n";

// The capped shaft from z0 to z1 along +z, radius 1 (width 2 at line scale 20).
std::string Shaft(double z0, double z1) {
  std::string const head = "\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 " +
                           (z0 == 0 ? std::string("-0") : "-" + std::to_string(int(z0))) +
                           "\n\t\t\tRotate -180 0 1 0\n";
  std::string const h = std::to_string(int(z1 - z0));
  return "\t\tAttributeBegin\n" + head + "\t\t\tCylinder 1 0 " + h + " 360\n\n\t\tAttributeEnd\n\n" +
         "\t\tAttributeBegin\n" + head + "\t\t\tDisk 0 1 360\n\n\t\tAttributeEnd\n\n" +
         "\t\tAttributeBegin\n" + head + "\t\t\tDisk " + h + " 1 360\n\n\t\tAttributeEnd\n\n";
}

TEST(RibArrows, HeadModes) {
  struct Case {
    int heads;
    std::string text;
  } const cases[] = {
      {0, Shaft(0, 9) + kHeadTip},
      {1, Shaft(1, 10) + kHeadTail},
      {2, Shaft(1, 9) + kHeadTip + kHeadTail},
  };
  for (Case const& c : cases) {
    Arrow source = Up(c.heads);
    RenderArrowElement arrow(source);
    std::string const text = Write(arrow, 20.0);
    EXPECT_EQ(text, c.text) << "heads " << c.heads;
    RibFile const rib = Read(text);
    EXPECT_EQ(rib.Count("Cone"), c.heads == 2 ? 2u : 1u);
    EXPECT_EQ(rib.Count("Cylinder"), 1u);
  }
}

TEST(RibArrows, DashedShafts) {
  // Shaft 0 to 9 (head at the tip) in 3.5 dash lengths: n = 3, dashes over 0-1/6 and 1/2-5/6.
  DashArrow source({P(0, 0, 0), P(0, 0, 10)}, kRed, P(0, 0, 0), 2.0, 1.0, 0);
  source.SetDashLength(9.0 / 3.5);
  RenderDashArrowElement dashed(source);
  RibFile const rib = Read(Write(dashed, 20.0));
  std::vector<ribtest::RibStatement> const cylinders = rib.Named("Cylinder");
  ASSERT_EQ(cylinders.size(), 2u);
  EXPECT_NEAR(cylinders[0].Numbers()[2], 1.5, 1e-9);
  EXPECT_NEAR(cylinders[1].Numbers()[2], 3.0, 1e-9);
  EXPECT_EQ(cylinders[0].Numbers()[0], 1.0);  // radius: width 2 at line scale 20
  std::vector<ribtest::RibStatement> const t = rib.Named("Translate");
  EXPECT_NEAR(t[3].Numbers()[2], -4.5, 1e-9);  // the second dash's cylinder block
  EXPECT_EQ(rib.Count("Cone"), 1u);
  EXPECT_EQ(rib.Count("Disk"), 4u);

  // Shorter than one dash: n = 1, one dash over the first half.
  source.SetDashLength(20.0);
  RenderDashArrowElement short_dash(source);
  RibFile const one = Read(Write(short_dash, 20.0));
  ASSERT_EQ(one.Count("Cylinder"), 1u);
  EXPECT_NEAR(one.Named("Cylinder")[0].Numbers()[2], 4.5, 1e-9);

  // A whole number of dash lengths made odd: 4 gives 5, three dashes.
  source.SetDashLength(9.0 / 4.0);
  RenderDashArrowElement five(source);
  EXPECT_EQ(Read(Write(five, 20.0)).Count("Cylinder"), 3u);

  // A quotient that is not finite (a positive dash length too small to divide by) is one dash.
  source.SetDashLength(1e-320);
  RenderDashArrowElement tiny(source);
  RibFile const single = Read(Write(tiny, 20.0));
  ASSERT_EQ(single.Count("Cylinder"), 1u);
  EXPECT_NEAR(single.Named("Cylinder")[0].Numbers()[2], 4.5, 1e-9);
}

TEST(RibArrows, CoincidentVerticesWriteNothing) {
  Arrow same({P(1, 2, 3), P(1, 2, 3)}, kRed, P(0, 0, 0), 2.0, 1.0, 2);
  RenderArrowElement arrow(same);
  EXPECT_EQ(Write(arrow, 20.0), "");
  DashArrow dsame({P(1, 2, 3), P(1, 2, 3)}, kRed, P(0, 0, 0), 2.0, 1.0, 2);
  RenderDashArrowElement dashed(dsame);
  EXPECT_EQ(Write(dashed, 20.0), "");
}

TEST(RibArrows, SlantedArrowReadsCleanly) {
  Arrow slant({P(1, -2, 0.5), P(4, 2, -3)}, kRed, P(0, 0, 0), 1.0, 0.5, 7);
  RenderArrowElement arrow(slant);
  RibFile const rib = Read(Write(arrow, 4.0));
  EXPECT_EQ(rib.Count("Cone"), 2u);
  EXPECT_EQ(rib.Count("Rotate"), 5u);  // three cylinder blocks and two heads
  // The two heads turn by opposite directions: angles summing to -180.
  std::vector<ribtest::RibStatement> const r = rib.Named("Rotate");
  EXPECT_NEAR(r[3].Numbers()[0] + r[4].Numbers()[0], -180.0, 1e-9);
}

}  // namespace
