#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "dialogue/input.h"
#include "dialogue/pass_memory.h"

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

constexpr ReadResult Number = ReadResult::Number;
constexpr ReadResult Unreadable = ReadResult::Unreadable;
constexpr ReadResult End = ReadResult::EndOfInput;

TEST(ReadNumber, TakesTokensAndRecoversFromBadOnes) {
  struct Case {
    const char* input;
    std::vector<Read> expected;
  };
  const Case cases[] = {
      {"21 11\n", {{Number, 21}, {Number, 11}, {End, 0}}},
      {"\n\n  +7\t-7\n", {{Number, 7}, {Number, -7}, {End, 0}}},
      {"7", {{Number, 7}, {End, 0}}},
      {"", {{End, 0}, {End, 0}}},
      // The rest of a bad token's line goes with it; the next line is read as usual.
      {"abc 9 9\n11\n", {{Unreadable, 0}, {Number, 11}, {End, 0}}},
      {"- 7\n9\n", {{Unreadable, 0}, {Number, 9}}},
      {"2147483647 -2147483648\n", {{Number, 2147483647}, {Number, -2147483648}}},
      {"2147483648\n7\n", {{Unreadable, 0}, {Number, 7}}},
      {"-99999999999999999999\n7\n", {{Unreadable, 0}, {Number, 7}}},
      // Digits end the number; what follows is the next token.
      {"12abc\n5\n", {{Number, 12}, {Unreadable, 0}, {Number, 5}}},
      {"xyz", {{Unreadable, 0}, {End, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.input, c.expected.size()), c.expected) << '"' << c.input << '"';
  }
}

TEST(PassMemory, SaturatesInsteadOfWrappingAtTheLargestSizes) {
  EXPECT_EQ(passMemoryBytes(2147483647, 2147483647), UINT64_MAX);
  EXPECT_FALSE(passFitsInMemory(2147483647, 2147483647));
  EXPECT_FALSE(passFitsInMemory(99999, 99999));
  EXPECT_TRUE(passFitsInMemory(7, 7));
  EXPECT_GT(passMemoryBytes(7, 2147483647), passMemoryBytes(7, 1073741823));
}

}  // namespace
