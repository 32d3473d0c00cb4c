#include "dialogue/input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// One read's outcome: the result and, for a number, its value.
struct Read {
  ReadResult result;
  std::int32_t value;
  bool operator==(const Read& other) const {
    return result == other.result && (result != ReadResult::Number || value == other.value);
  }
};

std::vector<Read> readAll(const std::string& text, std::size_t reads) {
  std::istringstream input(text);
  std::vector<Read> outcomes;
  for (std::size_t i = 0; i < reads; ++i) {
    std::int32_t value = -12345;
    const ReadResult result = readNumber(input, value);
    outcomes.push_back({result, value});
  }
  return outcomes;
}

constexpr ReadResult number = ReadResult::Number;
constexpr ReadResult unreadable = ReadResult::Unreadable;
constexpr ReadResult end = ReadResult::EndOfInput;

TEST(ReadNumber, TakesTokensAndRecoversFromBadOnes) {
  struct Case {
    const char* input;
    std::vector<Read> expected;
  };
  const Case cases[] = {
      {"21 11\n", {{number, 21}, {number, 11}, {end, 0}}},
      {"\n\n  +7\t-7\n", {{number, 7}, {number, -7}, {end, 0}}},
      {"7", {{number, 7}, {end, 0}}},
      {"", {{end, 0}, {end, 0}}},
      // The rest of a bad token's line goes with it; the next line is read as usual.
      {"abc 9 9\n11\n", {{unreadable, 0}, {number, 11}, {end, 0}}},
      {"- 7\n9\n", {{unreadable, 0}, {number, 9}}},
      {"2147483647 -2147483648\n", {{number, 2147483647}, {number, -2147483648}}},
      {"2147483648\n7\n", {{unreadable, 0}, {number, 7}}},
      {"-99999999999999999999\n7\n", {{unreadable, 0}, {number, 7}}},
      // Digits end the number; what follows is the next token.
      {"12abc\n5\n", {{number, 12}, {unreadable, 0}, {number, 5}}},
      {"xyz", {{unreadable, 0}, {end, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.input, c.expected.size()), c.expected) << '"' << c.input << '"';
  }
}

}  // namespace
