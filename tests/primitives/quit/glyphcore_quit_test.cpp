// Labels in a program started with "-quit", and labels made before any Qt application exists:
// neither renders.

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include <memory>
#include <vector>

#include "primitives/text.h"

namespace {

// Filled by main before the application exists, so the test using it depends on this main.
std::unique_ptr<Text> made_without_application;

void ExpectNothingRendered(SimpleText const& label) {
  EXPECT_EQ(label.GetImage().get_width(), 0);
  EXPECT_EQ(label.GetImage().get_height(), 0);
  EXPECT_EQ(label.GetImage().get_pixels(), nullptr);
  EXPECT_EQ(label.GetPixelWidth(), 0);
  EXPECT_EQ(label.GetPixelHeight(), 0);
}

TEST(QuitLabels, QuitArgumentLeavesAnEmptyImage) {
  Text label(Cartesian(), "quit", Cartesian(), 1.0, "Sans", 14, "bold", "r");
  ExpectNothingRendered(label);
  // Changing the font must not render either, though the new family is still stored.
  label.SetFontName("Serif", 20, "normal", "i");
  ExpectNothingRendered(label);
  EXPECT_EQ(label.GetFontFamily(), "Serif");
}

TEST(QuitLabels, NoApplicationSkipsRenderingToo) {
  ASSERT_NE(made_without_application, nullptr);
  ExpectNothingRendered(*made_without_application);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the test list is asked for outside CTest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  made_without_application =
      std::make_unique<Text>(Cartesian(), "early", Cartesian(), 1.0, "Sans", 14, "", "");
  // Copied after InitGoogleTest has taken out its own flags, leaving room to append "-quit".
  std::vector<char*> args(argv, argv + argc);
  char quit[] = "-quit";
  args.push_back(quit);
  // Counted before the terminating null is added, as argc excludes it.
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  // Qt keeps referring to count and args, so both are declared earlier and outlive app.
  QGuiApplication app(count, args.data());
  int result = RUN_ALL_TESTS();
  // Released while app still exists, not during static destruction.
  made_without_application.reset();
  return result;
}
