// Text between the program's UTF-8 and Windows' UTF-16: a character a code page lacks is a '?',
// never a look-alike that means something else there (a yen sign read as a path's '\').
#include <gtest/gtest.h>

#include <string>

#include "platform/windows_text.h"

namespace {

TEST(WindowsText, NarrowsToACodePageWithNoLookAlikeAndToUtf8Whole) {
  struct Case {
    const wchar_t* wide;
    UINT codePage;
    const char* narrow;
  };
  const Case cases[] = {
      {L"\u65E5\u672C", 932, "\x93\xFA\x96\x7B"},  // In the code page: as it has them.
      {L"\u00E9\u00A5", 932, "??"},                // Not in it: neither 'e' nor '\'.
      {L"\u00E9\u00A5\u65E5", CP_UTF8, "\xC3\xA9\xC2\xA5\xE6\x97\xA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(narrowFromWide(c.wide, c.codePage), c.narrow);
  }
  EXPECT_EQ(wideFromUtf8("\xC3\xA9\xE6\x97\xA5"), std::wstring(L"\u00E9\u65E5"));
}

}  // namespace
