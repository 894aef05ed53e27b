#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/uPltData.h"

namespace {

struct Row {
  int Index;
  uint8_t Red, Green, Blue;
};

TEST(PltData, TellingRowsHoldTheirColours) {
  const Row rows[] = {
      {0, 98, 55, 242},   {1, 255, 255, 255}, {57, 153, 153, 153},
      {82, 255, 255, 51}, {83, 51, 255, 102}, {84, 255, 0, 0},
      {95, 2, 64, 1},     {96, 0, 64, 0},     {99, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const TPltColor& c = PltData[size_t(r.Index)];
    EXPECT_EQ(std::tie(c.Red, c.Green, c.Blue), std::tie(r.Red, r.Green, r.Blue))
        << "row " << r.Index;
  }
}

TEST(PltData, NamedRowsAgreeWithTheTable) {
  EXPECT_EQ(PltColor(plt::kWhite), plat::kWhite);
  EXPECT_EQ(PltColor(plt::kBlack), plat::kBlack);
  EXPECT_EQ(PltColor(plt::kGaugeUnlit), plat::Rgb(153, 153, 153));
  EXPECT_EQ(PltColor(plt::kGaugeRed), plat::Rgb(255, 0, 0));
  EXPECT_EQ(PltColor(plt::kLogoDark), plat::Rgb(2, 64, 1));
}

// The atlas is stored as indices into this table: two equal entries would
// make one of them unreachable and a picture's colours ambiguous.
TEST(PltData, EveryEntryIsADifferentColour) {
  std::set<plat::Color> seen;
  for (size_t i = 0; i < PltData.size(); ++i) {
    EXPECT_TRUE(seen.insert(PltColor(int(i))).second) << "entry " << i << " repeats a colour";
  }
}

// Each wood ramp runs from dark to light, so a brighter tone of grain is
// always a later entry.
TEST(PltData, WoodRampsRunFromDarkToLight) {
  const std::pair<int, int> ramps[] = {{plt::kTeakFirst, plt::kTeakCount},
                                       {plt::kMapleFirst, plt::kMapleCount},
                                       {plt::kAmberFirst, plt::kAmberCount}};
  for (auto [first, count] : ramps) {
    for (int i = first + 1; i < first + count; ++i) {
      const TPltColor &a = PltData[size_t(i - 1)], &b = PltData[size_t(i)];
      EXPECT_LT(a.Red + a.Green + a.Blue, b.Red + b.Green + b.Blue) << "entry " << i;
    }
  }
}

}  // namespace
