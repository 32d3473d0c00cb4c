/*
 * Runs a table of codeset names through encodingForCodeset and checks which give Shift_JIS and
 * which fall back to UTF-8.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/console.h"

namespace {

TEST(ConsoleEncoding, ShiftJisOnlyForItsOwnCharacterSets) {
  // The overlong name begins with the accepted "SHIFT_JIS", so a match on the prefix alone would
  // fail here; EUC-JP shows that being Japanese is not enough.
  const std::pair<const char*, ConsoleEncoding> cases[] = {
      {"SHIFT_JIS", ConsoleEncoding::ShiftJis},
      {"Shift-JIS", ConsoleEncoding::ShiftJis},
      {"SJIS", ConsoleEncoding::ShiftJis},
      {"CP932", ConsoleEncoding::ShiftJis},
      {"WINDOWS-31J", ConsoleEncoding::ShiftJis},
      {"UTF-8", ConsoleEncoding::Utf8},
      {"EUC-JP", ConsoleEncoding::Utf8},
      {"ANSI_X3.4-1968", ConsoleEncoding::Utf8},
      {"SHIFT_JIS_WITH_A_MUCH_LONGER_NAME", ConsoleEncoding::Utf8},
      {"", ConsoleEncoding::Utf8},
      {nullptr, ConsoleEncoding::Utf8},
  };
  for (const auto& [codeset, encoding] : cases) {
    // All rows share this expectation, so the message tells which one failed.
    EXPECT_EQ(encodingForCodeset(codeset), encoding) << (codeset != nullptr ? codeset : "null");
  }
}

}  // namespace
