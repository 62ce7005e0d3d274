/*
 * Checks a store of named int and float settings through its setters, getters and printed listing.
 * The listing doubles as a view of the whole content, showing that overwriting leaves one entry
 * and that a failed lookup adds none.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "support/settingsbag/paramsmanager.h"
#include "tests/harness/capture.h"

namespace {

std::string Printed(CParamsManager const& store) {
  std::ostringstream out;
  store.PrintElements(out);
  return out.str();
}

TEST(ParamsManager, SetOverwritesAndGetReads) {
  CParamsManager store;
  store.SetInt("bond_width", 2);
  store.SetInt("bond_width", 3);
  store.SetFloat("worm_width", 0.5f);
  store.SetFloat("worm_width", 0.25f);
  EXPECT_EQ(store.GetInt("bond_width"), 3);
  EXPECT_EQ(store.GetFloat("worm_width"), 0.25f);
  EXPECT_EQ(Printed(store), "int: bond_width 3\nfloat: worm_width 0.25\n");
}

TEST(ParamsManager, MissingNamesPrintAndGiveZeroWithoutInserting) {
  CParamsManager store;
  store.SetInt("quality", 2);
  float f = -1;
  // Starting at -1 shows that the zeros below come from the getters.
  int i = -1;
  auto const captured = qeltest::Capture([&] {
    // The name exists, but only as an int: the two kinds are looked up separately.
    f = store.GetFloat("quality");
    i = store.GetInt("");
  });
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(captured.out, "GetFloat no value quality\nGetInt no value \n");
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(Printed(store), "int: quality 2\n");
}

TEST(ParamsManager, PrintOrder) {
  CParamsManager store;
  EXPECT_EQ(Printed(store), "");
  store.SetFloat("width", 1e8f);
  // One name may hold both an int and a float, and each is listed.
  store.SetInt("width", 4);
  store.SetInt("style", -1);
  store.SetInt("Zeta", 7);
  store.SetFloat("alpha", 1.0f);
  store.SetFloat("Beta", 0.1f);
  // Ints before floats, each in byte order (capitals before small letters).
  EXPECT_EQ(Printed(store),
            "int: Zeta 7\nint: style -1\nint: width 4\n"
            "float: Beta 0.1\nfloat: alpha 1\nfloat: width 1e+08\n");
  // Without an argument the listing goes to standard output, in the same form.
  EXPECT_EQ(qeltest::Capture([&] { store.PrintElements(); }).out, Printed(store));

  // The stream's own format applies.
  std::ostringstream fixed;
  // Two fixed decimals turn 1.5 into 1.50, where the default format would print 1.5.
  fixed << std::fixed << std::setprecision(2);
  CParamsManager one;
  one.SetFloat("r", 1.5f);
  one.PrintElements(fixed);
  EXPECT_EQ(fixed.str(), "float: r 1.50\n");
}

}  // namespace
