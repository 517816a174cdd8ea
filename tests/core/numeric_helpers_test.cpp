/*
 * Checks the small numeric helpers: ten-percent steps, repeated sums, a paired quicksort,
 * correlation verdict bands, error-baseline list entries, and GBK display widths with character
 * slicing. The vectors given to SortPairs are 1-based, and element 0 lies outside the sorted range
 * and must stay put. Each table streams its input into the failure message. No test depends on
 * another.
 */
#include "numeric/numeric_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/display_width.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// Steps multiply by 1.1 and 0.9, so a negative value steps up toward zero (-2 becomes -1.8), and 0
// steps by 0.001 either way. Plain results are compared exactly, so 2.5 * 1.1 must come back as
// 2.75.
TEST(Steps, TenPercentUpAndDown) {
  const struct {
    double x, up, down;
  } cases[] = {
      {2.5, 2.75, 2.25},
      {-2, -1.8, -2.2},
      {-3, -2.7, -3.3},
      {0, 0.001, -0.001},
      {1, 1.1, 0.9},
      {0.1, 0.11, 0.09},
      {1.5E-07, 1.5E-07 * 1.1, 1.5E-07 * 0.9},  // written with an exponent: unrounded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepUp(c.x), c.up) << c.x;
    EXPECT_EQ(StepDown(c.x), c.down) << c.x;
  }
  // Multiplying by 1.1 would pass the largest double, so the input comes back unchanged.
  EXPECT_EQ(StepUp(1.7E+308), 1.7E+308);  // the step would overflow
}

// A count of zero or below adds nothing, and an overflowing total comes back as the numeric-error
// value.
TEST(RepeatedSum, AddsAndReportsOverflow) {
  EXPECT_EQ(RepeatedSum(0.1, 3), 0.1 + 0.1 + 0.1);
  EXPECT_EQ(RepeatedSum(2.5, 0), 0);
  EXPECT_EQ(RepeatedSum(2.5, -4), 0);
  EXPECT_TRUE(IsNumericError(RepeatedSum(1E+308, 3)));
}

// Only indices 1 to 3 are sorted, and each partner moves with its key, so the 10 paired with key 3
// ends last.
TEST(SortPairs, MovesPartnersWithTheirKeys) {
  std::vector<double> keys{0, 3, 1, 2};
  std::vector<double> partner{0, 10, 20, 30};
  SortPairs(keys, partner, 1, 3);
  EXPECT_EQ(keys, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(partner, (std::vector<double>{0, 20, 30, 10}));
}

TEST(SortPairs, EqualKeysEndWhereTheQuicksortLeavesThem) {
  // Traced by hand: the pivot of 1..4 is keys(2) (2.5 rounds to 2); the
  // exchanges move the equal keys' partners to 4, 1, 2, not their first order.
  std::vector<double> keys{0, 1, 1, 0, 1};
  std::vector<double> partner{0, 1, 2, 3, 4};
  SortPairs(keys, partner, 1, 4);
  EXPECT_EQ(keys, (std::vector<double>{0, 0, 1, 1, 1}));
  EXPECT_EQ(partner, (std::vector<double>{0, 3, 4, 1, 2}));

  // 1000 keys take only 101 values, so there are many duplicates. Because each partner i holds its
  // own index, the key can be recomputed from the partner to prove that no pair was split.
  std::vector<double> many(1001), part(1001);
  for (int i = 1; i <= 1000; ++i) {
    many[static_cast<std::size_t>(i)] = (i * 7919) % 101;
    part[static_cast<std::size_t>(i)] = i;
  }
  SortPairs(many, part, 1, 1000);
  for (int i = 2; i <= 1000; ++i) EXPECT_LE(many[static_cast<std::size_t>(i - 1)], many[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= 1000; ++i) {
    EXPECT_EQ(static_cast<int>(part[static_cast<std::size_t>(i)] * 7919) % 101, many[static_cast<std::size_t>(i)]);
  }
}

// Negative values, values above 1 and NaN all fall in the abnormal band. Values within about 1E-13
// of a boundary are judged as on it: 0.30000000000001 stays weak and 0.9999999999999 counts as 1.
TEST(CorrelationVerdict, Bands) {
  const struct {
    double r;
    const char* text;
  } cases[] = {
      {-0.1, "------相关系数异常"},
      {std::nan(""), "------相关系数异常"},
      {0, "完全不相关 R＝0"},
      {0.3, "微弱相关 0＜R≤0.3"},
      {0.30000000000001, "微弱相关 0＜R≤0.3"},
      {0.31, "低度相关 0.3＜R≤0.5"},
      {0.5, "低度相关 0.3＜R≤0.5"},
      {0.8, "中度相关 0.5＜R≤0.8"},
      {0.95, "高度相关 0.8＜R＜1"},
      {0.9999999999999, "完全相关 R＝1"},
      {1, "完全相关 R＝1"},
      {1.01, "------相关系数异常"},
      {-2, "------相关系数异常"},
  };
  for (const auto& c : cases) EXPECT_EQ(CorrelationVerdict(c.r), c.text) << c.r;
}

// The leading space and the full-width percent sign are stripped from the text, and the figure
// becomes a fraction (15 becomes 0.15). A written trailing zero such as 5.0 is kept.
TEST(ErrorBaseline, FromListEntries) {
  const struct {
    const char* entry;
    double baseline;
    const char* text;
  } cases[] = {
      {" 15 ％", 0.15, "15％"},
      {" 0.5 ％", 0.005, "0.5％"},
      {" 200 ％", 2.0, "200％"},
      {" 5.0 ％", 0.05, "5.0％"},
  };
  for (const auto& c : cases) {
    const ErrorBaselineChoice e = ErrorBaselineFromEntry(c.entry);
    EXPECT_EQ(e.baseline, c.baseline) << c.entry;
    EXPECT_EQ(e.text, c.text);
  }
}

// A character that GBK encodes in two bytes counts 2, and any other character, or invalid byte,
// counts 1. CharCount, LeftChars and MidChars count characters, not bytes. MidChars takes a
// 1-based start and an optional length.
TEST(DisplayWidth, CountsGbkDoubleByteCharactersTwice) {
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {"", 0},
      {"X01", 3},
      {"第一列", 6},
      {"*序号", 5},
      {"α", 2},         // Greek letters are double-byte in GBK
      {"％", 2},
      {"é", 2},         // pinyin letters are GBK characters
      {"ñ", 1},         // not in GBK
      {"€", 1},         // a single byte in GBK
      {"\xff\xfe", 2},  // invalid bytes count one each
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
  EXPECT_EQ(CharCount("第一列X"), 4);
  EXPECT_EQ(LeftChars("第一列X", 2), "第一");
  EXPECT_EQ(MidChars("第一列X", 3), "列X");
  EXPECT_EQ(MidChars("第一列X", 2, 1), "一");
}

}  // namespace
}  // namespace chengheng

namespace chengheng {
namespace {

// The list has 58 entries. The first reads as a baseline of 0, and kDefaultErrorBaselineEntry
// points at the 15 percent entry.
TEST(ErrorBaseline, TheListOfEntries) {
  const auto& e = ErrorBaselineEntries();
  ASSERT_EQ(e.size(), 58u);
  EXPECT_EQ(e[0], " 0.0 ％");
  EXPECT_EQ(e[kDefaultErrorBaselineEntry], " 15 ％");
  EXPECT_EQ(e[16], " 2.0 ％");
  EXPECT_EQ(e[57], " 200 ％");
  EXPECT_EQ(ErrorBaselineFromEntry(e[0]).baseline, 0);
}

}  // namespace
}  // namespace chengheng
