/*
 * Gives answerArguments one option with its value and checks what it leaves in the Options, or
 * that it refuses with status 2. pagesAsked does the running and turns a refusal into an empty
 * optional, which the tests then compare with what each value should give.
 */
#include "dialogue/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Takes an option and its value; returns the pages' paper and orientation the command line
// gets, or nothing when it is refused with status 2.
std::optional<std::pair<Paper, Orientation>> pagesAsked(const char* option, const char* value) {
  Options options;
  std::optional<int> status;
  captureConsole([&] { status = answerArguments({option, value, "7", "7"}, false, options); });
  // A status means the command line was settled there, which for these values can only be a
  // refusal; without one the options hold the result.
  if (status) {
    EXPECT_EQ(*status, 2) << value;
    return std::nullopt;
  }
  return std::pair{options.output.paper, options.output.orientation};
}

TEST(Arguments, APaperIsTakenByItsNameOrItsSidesInMillimetresOrInches) {
  struct Case {
    const char* paper;
    std::uint32_t widthUm;  // 0: refused.
    std::uint32_t heightUm;
  };
  // An inch is 25400 micrometres and a side is rounded to the nearest: 47.244 in is 1199997.6, so
  // 1199998. Sides of 50 mm and 1200 mm are still taken, 49.999 mm and 1200.001 mm are not, nor is
  // 1.9 in, which is 48.26 mm. Three decimals pass, as in 8.125; four do not.
  const Case cases[] = {
      {"a4", 210000, 297000},
      {"A3", 297000, 420000},
      {"a5", 148000, 210000},
      {"Letter", 215900, 279400},
      {"LEGAL", 215900, 355600},
      {"6x9in", 152400, 228600},
      {"8.5X11IN", 215900, 279400},
      {"8.125x10in", 206375, 254000},
      {"148x210mm", 148000, 210000},
      {"297x210mm", 297000, 210000},  // As given: how it stands is the orientation's.
      {"50x1200mm", 50000, 1200000},
      {"2x47.244in", 50800, 1199998},
      {"49.999x100mm", 0, 0},
      {"100x1200.001mm", 0, 0},
      {"1.9x5in", 0, 0},
      {"6x9", 0, 0},
      {"6x9cm", 0, 0},
      {"6x9inch", 0, 0},
      {"x9in", 0, 0},
      {"6xin", 0, 0},
      {"6.x9in", 0, 0},
      {"6.1234x9in", 0, 0},
      {"+6x9in", 0, 0},
      {"6x9x4in", 0, 0},
      {"a6", 0, 0},
      {"x", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    const auto asked = pagesAsked("--paper", c.paper);
    ASSERT_EQ(asked.has_value(), c.widthUm != 0);
    if (asked) {
      EXPECT_EQ(asked->first.widthUm, c.widthUm);
      EXPECT_EQ(asked->first.heightUm, c.heightUm);
    }
  }
}

TEST(Arguments, AnOrientationIsPortraitOrLandscapeInAnyCase) {
  EXPECT_EQ(pagesAsked("--orientation", "portrait")->second, Orientation::Portrait);
  EXPECT_EQ(pagesAsked("--orientation", "Landscape")->second, Orientation::Landscape);
  EXPECT_FALSE(pagesAsked("--orientation", "upright"));
  // With no orientation asked for, it stays at Best.
  EXPECT_EQ(pagesAsked("--paper", "a4")->second, Orientation::Best);
}

}  // namespace
