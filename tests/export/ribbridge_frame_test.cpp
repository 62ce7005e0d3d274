// The RIB frame of an export job: header, background card, lights, axes gizmo, view, the render
// lists' blocks and the tail.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "export/ribbridge/renderinfo.h"
#include "primitives/cdisplayobject.h"
#include "primitives/circles.h"
#include "primitives/collections.h"
#include "tests/export/ribbridge_scenes.h"
#include "tests/export/ribbridge_support.h"
#include "tests/harness/capture.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::Rib;

// Returns only the opening part of the frame. It ends inside the open world block, so tests that
// parse it with Read first append WorldEnd and FrameEnd.
std::string Header(RenderInfo const& info) {
  return Rib([&](std::ofstream& rib) { info.WriteRIBFileHeader(rib); });
}

// Returns the complete frame: the header, the objects' statements and the closing lines. It can go
// to Read as it is.
std::string Whole(RenderInfo const& info) {
  return Rib([&](std::ofstream& rib) { info.WriteRIBFile(rib); });
}

// The line of the text that starts with the prefix ("" when there is none).
std::string LineStarting(std::string const& text, std::string const& prefix) {
  // The search includes the preceding line end, so a prefix matches only at the start of a line.
  // It runs backwards: with several matches the last one wins, unless the text itself starts with
  // the prefix, which is tested next because no line end precedes it.
  std::size_t at = text.rfind("\n" + prefix);
  if (text.compare(0, prefix.size(), prefix) == 0) at = 0;
  else if (at == std::string::npos) return "";
  else ++at;
  // The returned line keeps its line end, so expected values must end in one as well.
  return text.substr(at, text.find('\n', at) - at + 1);
}

// Closes the card's attribute block and then writes the view's rotation and translation, here
// those of an untouched view. The minus signs on zero come from negated values and must stay, as
// the text is compared character by character.
char const kCardTail[] =
    "\t\tAttributeEnd\n"
    "\t\tRotate -0 0 0 1\n"
    "\t\tTranslate 0 0 -0\n";

TEST(RibFrame, FreshJobWritesTheDefaultFrame) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  std::string const text = Whole(info);
  // The whole text is compared, so spacing, tabs and signed zeros count. Any deliberate change to
  // the writer's layout has to be repeated here.
  EXPECT_EQ(text,
            "FrameBegin 1\n"
            "Format 600 600 1\n"
            "PixelSamples 0 0\n"
            "ShadingInterpolation \"smooth\"\n"
            "Display \"foo.tiff\" \"file\" \"rgba\"\n"
            "Projection \"orthographic\"\n"
            "ScreenWindow -10 10 -10 10\n"
            "Exposure 1 1\n"
            "Translate 0 0 10\n"
            "  ConcatTransform [ 1 0 -0 0 0 1 -0 0 -0 -0 1 -0 0 0 -0 1   ]\n"
            "\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 1.0\n"
            "\tWorldBegin\n"
            "\tAttribute \"visibility\"\n"
            "\t\tAttributeBegin\n"
            "\t\tColor 1 1 1\n"
            "          LightSource \"distantlight\" 1 \"lightcolor\" [1 1 1] \"intensity\" [1] "
            "\"from\" [0 0 -1000] \"to\" [0 0 0]\n"
            "          Surface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n"
            "\t\tOpacity 1 1 1\n"
            "\t\tPolygon \"P\" [ -60 -10 1e+08 -60 10 1e+08 60 10 1e+08 60 -10 1e+08 ] "
            "\"N\" [ 0 0 1 0 0 1 0 0 1 0 0 1]\n" +
                std::string(kCardTail) +
                "\tWorldEnd\n"
                "FrameEnd\n");
  ribtest::RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("Polygon"), 1u);
  // Writing changes nothing: the same state gives the same text again.
  EXPECT_EQ(Whole(info), text);
}

TEST(RibFrame, SettersReachTheHeader) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  info.SetFormat(1024, 768);
  info.SetSamples(3, 2);
  info.SetDisplay("shot.tif", "framebuffer", "rgb");
  info.SetProjection("perspective");
  info.SetScreenWindow(-4, 6, -2.5, 3);
  // The second value is the exponent used for gamma: with 2, the background 0.5 0.25 1 is written
  // as 0.25 0.0625 1 at the end of this test. The first value, 1.5, does not scale the colour.
  info.SetExposure(1.5, 2);
  info.SetBackgroundColour(0.5, 0.25, 1);
  // The camera distance becomes the z of the Translate that follows Exposure, 12 here in place of
  // the default 10.
  info.cameraDistance = 12;
  // The view translation is written with z negated, so 1 2 3 comes out as 1 2 -3.
  info.viewTranslation = P(1, 2, 3);
  info.viewRotation = Quat(0, 1, 0, 1, 90);
  // Without the card there is no Polygon, and the view's Rotate directly follows the visibility
  // attribute, which the combined search string below relies on.
  info.noBackground = true;
  // Storing the distances switches neither statement on.
  info.SetClipping(1, 30);
  info.SetFog(0.5, 0.5, 0.5, 5, 50);
  std::string const text = Header(info);
  EXPECT_EQ(text.find("Clipping"), std::string::npos);
  EXPECT_EQ(text.find("Atmosphere"), std::string::npos);
  EXPECT_NE(text.find("Format 1024 768 1\nPixelSamples 3 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Display \"shot.tif\" \"framebuffer\" \"rgb\"\n"
                      "Projection \"perspective\"\n"
                      "ScreenWindow -4 6 -2.5 3\n"
                      "Exposure 1.5 2\n"
                      "Translate 0 0 12\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Polygon"), std::string::npos);
  // A quarter turn about y: -90 degrees about y, z mirrored.
  EXPECT_NE(text.find("\tAttribute \"visibility\"\n\t\tRotate -90 0 1 -0\n\t\tTranslate 1 2 -3\n"),
            std::string::npos)
      << text;
  Read(text + "\tWorldEnd\nFrameEnd\n");

  info.noBackground = false;
  // The card's colour is gamma corrected.
  EXPECT_NE(Header(info).find("\t\tColor 0.25 0.0625 1\n"), std::string::npos);
}

// The card lies 0.1 in front of the nearest active far limit, measured from the origin with the
// camera 10 away. Fog ending at 50 gives 50 - 10 - 0.1 = 39.9, and clipping at 30 gives 19.9. With
// both on the smaller wins: 19.9 against fog at 50, but 14.9 once the fog ends at 25. With neither
// on the depth is 1e+08.
TEST(RibFrame, CardDepthFollowsFogAndClipping) {
  struct Case {
    bool fog, clip;
    float fogFar, clipFar;
    char const* depth;
  } const cases[] = {
      {false, false, 50, 30, "1e+08"},
      {true, false, 50, 30, "39.9"},
      {false, true, 50, 30, "19.9"},
      {true, true, 50, 30, "19.9"},
      {true, true, 25, 30, "14.9"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.depth);
    Displayobject empty;
    RenderInfo info(empty, 1.0);
    // Both distances are stored in every case; only the two flags set below decide whether they
    // are used.
    info.SetFog(0.5, 0.5, 0.5, 5, c.fogFar);
    info.SetClipping(1, c.clipFar);
    info.fogOn = c.fog;
    info.clippingOn = c.clip;
    std::string const text = Header(info);
    std::string const d = c.depth;
    // The four corners share one depth, so the card stays parallel to the screen.
    EXPECT_EQ(LineStarting(text, "\t\tPolygon"),
              "\t\tPolygon \"P\" [ -60 -10 " + d + " -60 10 " + d + " 60 10 " + d + " 60 -10 " +
                  d + " ] \"N\" [ 0 0 1 0 0 1 0 0 1 0 0 1]\n");
    // The far values are whole numbers, so the cast to int gives the same digits the stream
    // prints; std::to_string on the float would add six decimals.
    EXPECT_EQ(LineStarting(text, "Clipping"),
              c.clip ? "Clipping 1 " + std::to_string(static_cast<int>(c.clipFar)) + "\n" : "");
    EXPECT_EQ(LineStarting(text, "\tAtmosphere"),
              c.fog ? "\tAtmosphere \"qelfog\" \"background\" [0.5 0.5 0.5] \"mindistance\" 5 "
                      "\"maxdistance\" " +
                          std::to_string(static_cast<int>(c.fogFar)) + "\n"
                    : "");
    Read(text + "\tWorldEnd\nFrameEnd\n");
  }
}

TEST(RibFrame, FogColourIsGammaCorrected) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  // Gamma 2 squares each component: 0.5 becomes 0.25, 0.25 becomes 0.0625 and 1 stays 1. The fog
  // colour in the previous test came through unchanged because gamma was left at its default of 1.
  info.SetExposure(1, 2);
  info.SetFog(0.5, 0.25, 1, 5, 50);
  info.fogOn = true;
  EXPECT_EQ(LineStarting(Header(info), "\tAtmosphere"),
            "\tAtmosphere \"qelfog\" \"background\" [0.25 0.0625 1] \"mindistance\" 5 "
            "\"maxdistance\" 50\n");
}

TEST(RibFrame, LightsAreNumberedInOrderAndUnknownTypesWriteNothing) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  info.AddLight("distant", 1, 0.5, 0.25, 0.8, P(1, 2, 3), P(0, 0, -1));
  // The spot light writes no statement but still uses up number 2, which is why the ambient light
  // after it is number 3.
  info.AddLight("spot", 1, 1, 1, 1, P(0, 0, 0), P(0, 0, 1));
  // An ambient light has no place or direction, so the two points given here do not appear in the
  // output.
  info.AddLight("ambient", 0.2, 0.3, 0.4, 0.5, P(9, 9, 9), P(8, 8, 8));
  std::string text = Header(info);
  std::string const lights =
      "LightSource \"distantlight\" 1 \"lightcolor\" [1 0.5 0.25] \"intensity\" [0.8] \"from\" "
      "[1 2 3] \"to\" [0 0 -1]\n"
      "LightSource \"ambientlight\" 3 \"lightcolor\" [0.2 0.3 0.4] \"intensity\" [0.5]\n";
  // The lights stand after the card's block and before the view's Rotate, so the view transform
  // does not move them. The card's own light is also number 1, but it sits inside the card's
  // attribute block.
  EXPECT_NE(text.find("\t\tAttributeEnd\n" + lights + "\t\tRotate"), std::string::npos) << text;
  Read(text + "\tWorldEnd\nFrameEnd\n");

  // Shadows change the distant light's shader and add the trace attributes before WorldBegin; the
  // ambient light keeps its usual form.
  info.shadowsOn = true;
  // The light's sample count is the product of the two pixel samples: 4 times 4 gives the 16
  // expected below.
  info.SetSamples(4, 4);
  text = Header(info);
  EXPECT_NE(text.find("\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 1.0\n"
                      "\tAttribute \"visibility\" \"trace\" [1]\n"
                      "\tAttribute \"shade\" \"transmissionhitmode\" [\"primitive\"]\n"
                      "\tAttribute \"visibility\" \"int transmission\" [1]\n"
                      "\tWorldBegin\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(LineStarting(text, "LightSource \"qelshadowdistant\""),
            "LightSource \"qelshadowdistant\" 1 \"lightcolor\" [1 0.5 0.25] \"intensity\" [0.8] "
            "\"from\" [1 2 3] \"to\" [0 0  -1]  \"shadowname\" [\"raytrace\"] \"samples\" 16 "
            "\"blur\" 0\n");
  ribtest::RibFile const rib = Read(text + "\tWorldEnd\nFrameEnd\n");
  std::vector<ribtest::RibStatement> const sources = rib.Named("LightSource");
  // An ASSERT, because the entries are indexed right after it.
  ASSERT_EQ(sources.size(), 3u);  // the card's, the shadowed one and the ambient one
  EXPECT_TRUE(sources[1].args[0].IsString("qelshadowdistant"));
  EXPECT_TRUE(sources[2].args[0].IsString("ambientlight"));
}

// Builds the expected text of the three arrows for a screen window whose right edge is 10. Each
// arrow is drawn along z as a cylinder, a sphere at its foot and a cone moved to its far end. The
// view's rotation comes first and the arrow's own turn second, so all three turn together with the
// view.
std::string Gizmo(char const* colour, char const* translate, char const* rotate) {
  // Turns that carry the z direction to y, to x and to -z. The last fits the mirrored z used
  // throughout the file.
  std::string const turns[3] = {"\t\t\tRotate -90 1 0 0\n", "\t\t\tRotate 90 0 1 0\n",
                                "\t\t\tRotate 180 0 1 0\n"};
  std::string out;
  for (int k = 0; k < 3; ++k) {
    out += "\t\tAttributeBegin\n\t\t        Color " + std::string(colour) +
           "\n\t\t        Opacity 1 1 1\n\t\t\tTranslate " + translate + "\n\t\t\tRotate " +
           rotate + "\n" + turns[k] + "\t\t        Cylinder 0.05 0 1 360\n" +
           "\t\t        Sphere 0.05" + (k < 2 ? " -1e+008 1e+008 360\n" : " -1e+008 1e+08 360\n") +
           "\t\t\tTranslate 0 0 1\n\t\t        Cone 0.5 0.1 360\n\t\tAttributeEnd\n";
  }
  return out;
}

// Black and dark blue backgrounds get white axes, white and yellow ones black axes. Fog and
// clipping change only the z at which the gizmo is placed; x and y stay at 7.5, three quarters of
// the window edge 10.
TEST(RibFrame, AxesGizmoContrastsWithTheBackground) {
  struct Case {
    char const* what;
    float background[3];
    bool fog, clip;
    char const* colour;
    char const* translate;
  } const cases[] = {
      {"black", {0, 0, 0}, false, false, "1 1 1", "7.5 7.5 -8.5"},
      {"white", {1, 1, 1}, false, false, "0 0 0", "7.5 7.5 -8.5"},
      {"dark blue under fog", {0, 0, 1}, true, false, "1 1 1", "7.5 7.5 -6"},
      {"yellow with clipping", {1, 1, 0}, true, true, "0 0 0", "7.5 7.5 4.5"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Displayobject empty;
    RenderInfo info(empty, 1.0);
    info.axesOn = true;
    info.SetBackgroundColour(c.background[0], c.background[1], c.background[2]);
    info.SetFog(0, 0, 0, 5, 50);
    info.SetClipping(1, 30);
    info.fogOn = c.fog;
    info.clippingOn = c.clip;
    std::string const text = Header(info);
    // Appending the view's Rotate to the search text shows that the gizmo comes before the view
    // transform. This is why it needs its own copy of the rotation and is not shifted by the view
    // translation.
    EXPECT_NE(text.find(Gizmo(c.colour, c.translate, "-0 0 0 1") + "\t\tRotate -0 0 0 1\n"),
              std::string::npos)
        << text;
    ribtest::RibFile const rib = Read(text + "\tWorldEnd\nFrameEnd\n");
    EXPECT_EQ(rib.Count("Cone"), 3u);
  }
}

// The gizmo's place and size follow the screen window's right and top edges.
TEST(RibFrame, GizmoScalesWithTheScreenWindow) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  info.axesOn = true;
  // The place is three quarters of each edge: 6 gives 4.5 and 3 gives 2.25. The size follows the
  // right edge alone: 6 / 10 = 0.6 scales the shaft from 1 to 0.6, its radius from 0.05 to 0.03,
  // and the cone from 0.5 and 0.1 to 0.3 and 0.06.
  info.SetScreenWindow(-4, 6, -2, 3);
  std::string const text = Header(info);
  EXPECT_EQ(LineStarting(text, "\t\t\tTranslate 4.5"), "\t\t\tTranslate 4.5 2.25 -9.1\n");
  EXPECT_EQ(LineStarting(text, "\t\t        Cylinder"), "\t\t        Cylinder 0.03 0 0.6 360\n");
  // All three spheres start with this prefix. LineStarting returns the last, hence the 1e+08 form.
  EXPECT_EQ(LineStarting(text, "\t\t        Sphere"),
            "\t\t        Sphere 0.03 -1e+008 1e+08 360\n");
  EXPECT_EQ(LineStarting(text, "\t\t\tTranslate 0 0"), "\t\t\tTranslate 0 0 0.6\n");
  EXPECT_EQ(LineStarting(text, "\t\t        Cone"), "\t\t        Cone 0.3 0.06 360\n");
}

TEST(RibFrame, GizmoTurnsWithTheView) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  info.axesOn = true;
  info.viewRotation = Quat(1, 0, 0, 1, 60);
  std::string const text = Header(info);
  // The default background is white, so the axes are black. The angle is negated as for the scene,
  // so 60 about x becomes -60 in both places.
  EXPECT_NE(text.find(Gizmo("0 0 0", "7.5 7.5 -8.5", "-60 1 0 -0")), std::string::npos) << text;
  // The prefix has two tabs and the gizmo's rotations have three, so this finds the view's own
  // Rotate.
  EXPECT_EQ(LineStarting(text, "\t\tRotate"), "\t\tRotate -60 1 0 -0\n");
}

TEST(RibFrame, ViewMatrixIsMirroredAndOnlyA4By4OneIsWritten) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  info.viewMatrix = matrix(4, 4, m);
  // Mirroring z on both sides negates the entries with exactly one index in the third row or
  // column: 3, 7, 9, 10, 12 and 15. Entry 11 has both, is negated twice and keeps its sign. The
  // same rule puts the -0 entries into the default matrix.
  EXPECT_EQ(LineStarting(Header(info), "  ConcatTransform"),
            "  ConcatTransform [ 1 2 -3 4 5 6 -7 8 -9 -10 11 -12 13 14 -15 16   ]\n");
  // A 3 by 3 matrix makes the writer leave out the whole statement rather than pad it to 4 by 4.
  info.viewMatrix = matrix(3, kdelta);
  EXPECT_EQ(Header(info).find("ConcatTransform"), std::string::npos);
}

TEST(RibFrame, SearchPathsInKeyOrderTheLastPathKept) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  // Added first but written second, since the keys come out sorted. The second shader path below
  // replaces the first instead of being joined to it.
  info.AddSearchpath("texture", "/maps");
  info.AddSearchpath("shader", "/first");
  info.AddSearchpath("shader", "/second:&");
  std::string const text = Header(info);
  // Taking everything up to Format also proves that no further option was written.
  EXPECT_EQ(text.substr(0, text.find("Format")),
            "FrameBegin 1\n"
            "Option \"searchpath\" \"shader\" \"/second:&\"\n"
            "Option \"searchpath\" \"texture\" \"/maps\"\n");
}

// A quote or line end in a user's name would end the string and start statements of its own,
// such as a procedural that runs a program when the file is rendered.
TEST(RibFrame, HostileNamesStayInsideTheirStrings) {
  std::string const name =
      "x.tif\" \"file\" \"rgba\"\nProcedural \"RunProgram\" [\"sh\" \"\"]\nDisplay \"y";
  // Holds backslashes, a quote, a line end, a tab and the delete character. In the file a
  // backslash or quote gets a backslash in front, and a control character becomes three octal
  // digits: \012 for the line end, \011 for the tab and \177 for delete.
  std::string const path = "C:\\shaders\\\"\n\t\x7f";
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  info.SetDisplay(name, "file\"", "rgba\r");
  info.SetProjection("perspective\" \"fov\" [90]");
  // The key is escaped like the path, so a line end in it cannot split the Option statement
  // either.
  info.AddSearchpath("shader\n", path);
  std::string const text = Header(info);
  EXPECT_NE(text.find("Option \"searchpath\" \"shader\\012\" \"C:\\\\shaders\\\\\\\"\\012\\011\\177\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Display \"x.tif\\\" \\\"file\\\" \\\"rgba\\\"\\012Procedural \\\"RunProgram\\\" "
                      "[\\\"sh\\\" \\\"\\\"]\\012Display \\\"y\" \"file\\\"\" \"rgba\\015\"\n"),
            std::string::npos)
      << text;
  // Reading the file back undoes the escapes, so the strings must equal the original input, and
  // the words Display and Procedural inside the name must not turn into statements.
  ribtest::RibFile const rib = Read(text + "\tWorldEnd\nFrameEnd\n");
  ASSERT_EQ(rib.Count("Display"), 1u);
  std::vector<ribtest::RibValue> const display = rib.Named("Display")[0].args;
  ASSERT_EQ(display.size(), 3u);
  EXPECT_EQ(display[0].text, name);
  EXPECT_EQ(display[1].text, "file\"");
  EXPECT_EQ(display[2].text, "rgba\r");
  std::vector<ribtest::RibValue> const option = rib.Named("Option")[0].args;
  ASSERT_EQ(option.size(), 3u);
  EXPECT_EQ(option[1].text, "shader\n");
  EXPECT_EQ(option[2].text, path);
  ASSERT_EQ(rib.Named("Projection")[0].args.size(), 1u);
  EXPECT_EQ(rib.Named("Projection")[0].args[0].text, "perspective\" \"fov\" [90]");
}

// A display object holding a collection of one circle, which writes a Disk.
struct CircleObject {
  CircleObject() {
    double const red[3] = {1, 0, 0};
    // The radius 0.5 reappears as the second number of the expected Disk statement, and 360 is the
    // full sweep.
    auto* circle = new Circle(P(1, 2, 3), red, P(0, 0, 0), 0.5, 1.0, 0);
    collection.add_primitive(circle);
    obj.add_primitive(&collection);
  }
  // Declared before obj, so it is built first and destroyed last: obj is handed its address and
  // must not outlive it. For the same reason a CircleObject should not be copied.
  PolyCollection collection;
  Displayobject obj;
};

TEST(RibFrame, OneSidedListIsWrittenInsideItsBlock) {
  CircleObject scene;
  RenderInfo info(scene.obj, 1.0);
  // The output without flags serves as the reference; the later checks are built from it rather
  // than from repeated literals.
  std::string const plain = Rib([&](std::ofstream& rib) { info.WriteRIBFileObjects(rib); });
  ASSERT_NE(plain.find("Disk 0 0.5 360"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Sides"), std::string::npos);

  // Replaces the list built by the constructor instead of adding to it: the expected text holds
  // the circle once.
  info.CreateRenderMemoryStructures(scene.obj, 1.0, true, true);
  std::string const sided = Rib([&](std::ofstream& rib) { info.WriteRIBFileObjects(rib); });
  EXPECT_EQ(sided, "AttributeBegin\nSides 1\n" + plain + "AttributeEnd\n");

  // A second object adds its own list, without the block.
  info.AddRenderMemoryStructures(scene.obj, 1.0, false, false);
  // Lists are written in the order they were added, and the block is closed before the second one,
  // so Sides 1 does not reach it.
  std::string const two = Rib([&](std::ofstream& rib) { info.WriteRIBFileObjects(rib); });
  EXPECT_EQ(two, sided + plain);
  Read(Whole(info));
}

TEST(RibFrame, DirectRendererInterfaceDoesNothing) {
  CircleObject scene;
  RenderInfo info(scene.obj, 1.0);
  // Captures what the calls print, so that silence can be checked as well as the false result of
  // hasRI.
  qeltest::Captured const out = qeltest::Capture([&] {
    EXPECT_FALSE(info.hasRI());
    info.RIRender("scene");
    info.RIRenderHeader();
    info.RIRenderObjects();
    info.RIRenderTail();
  });
  EXPECT_EQ(out.out, "");
}

}  // namespace

namespace {

// Numbers in the file do not follow the locale of the process or of the stream.
TEST(RibFrame, NumbersIgnoreTheLocale) {
  Displayobject empty;
  RenderInfo info(empty, 1.0);
  // Numbers of four or more digits would show a locale's thousands separators; the fractions set
  // below would show a decimal comma.
  info.SetFormat(100000, 1234567);
  info.SetSamples(1000, 2000);
  info.SetFog(0.5, 0.25, 0.125, 2.5, 1234.5);
  info.fogOn = true;
  info.axesOn = true;
  info.AddLight("distant", 0.5, 0.5, 0.5, 0.75, P(1.5, 2.5, 3.5), P(0, 0, 0));
  info.shadowsOn = true;
  std::string const plain = Whole(info);
  ASSERT_NE(plain.find("Format 100000 1234567 1\n"), std::string::npos) << plain;
  // Declared outside the block so that the comparison runs after the changed locale has gone out
  // of scope.
  std::string local;
  {
    qeltest::ScopedCLocale comma;
    // The skip has to come before the imbue below, because std::locale throws when the named
    // locale is not installed.
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed";
    local = Rib([&](std::ofstream& rib) {
      // The stream has a locale of its own, separate from the C locale changed above, so both are
      // switched to cover either way of formatting.
      rib.imbue(std::locale("de_DE.UTF-8"));
      info.WriteRIBFile(rib);
    });
  }
  EXPECT_EQ(local, plain);
}

}  // namespace
