// The test program's own main: labels are made inside a Qt GUI application, as in the
// application; "-quit" keeps them from rendering, since no test looks at their pixels.

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include <vector>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the test list is asked for outside CTest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args(argv, argv + argc);
  char quit[] = "-quit";
  args.push_back(quit);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  QGuiApplication app(count, args.data());
  return RUN_ALL_TESTS();
}
