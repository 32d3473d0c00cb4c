/*
 * Checks the dialogue's texts and stage names in both console encodings against one set of
 * expected UTF-8 strings. The UTF-8 form is compared directly; the code page 932 form is first
 * turned back into UTF-8 by iconv, so it needs no expected bytes of its own. Both tests ask for
 * that converter first and skip whole without it, UTF-8 checks included.
 */
#include "dialogue/texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "expected_texts.h"
#include "platform/console.h"

namespace {

const iconv_t noConverter = iconv_t(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own

// Returns whether the system's converter reads code page 932: the C library's gconv modules,
// which a machine emulated with only its compiler's libraries lacks.
bool codePage932Known() {
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == noConverter) {
    return false;
  }
  iconv_close(converter);
  return true;
}

// Takes code page 932 bytes; returns them as UTF-8. The converter must be known to exist, as a
// failed EXPECT_NE is recorded but does not stop the function.
std::string fromCodePage932(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  EXPECT_NE(converter, noConverter) << "no CP932 converter";
  std::string in = bytes;
  // Enough for the longest result: a one-byte half-width katakana becomes 3 bytes of UTF-8, and so
  // does a two-byte kanji.
  std::string out(bytes.size() * 3, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size();
  std::size_t room = out.size();
  EXPECT_NE(iconv(converter, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << bytes;
  iconv_close(converter);
  // iconv lowers room by what it writes: 迷路を作成中 is 12 bytes, gets 36 here, fills 18, and the 18
  // left over are cut.
  out.resize(out.size() - room);
  return out;
}

TEST(DialogueTexts, ReadTheSameInBothEncodings) {
  if (!codePage932Known()) {
    GTEST_SKIP() << "no converter for code page 932 here (the C library's gconv modules)";
  }
  const std::pair<DialogueText, const std::string*> cases[] = {
      {DialogueText::WidthPrompt, &widthPrompt},
      {DialogueText::HeightPrompt, &heightPrompt},
      {DialogueText::SizeRule, &sizeRule},
      {DialogueText::RepeatQuestion, &repeatQuestion},
      {DialogueText::StartOverQuestion, &startOverQuestion},
      {DialogueText::OutOfMemory, &outOfMemory},
      {DialogueText::DiskShort, &diskShort},
  };
  for (const auto& [text, expected] : cases) {
    const std::string utf8 = dialogueText(text, ConsoleEncoding::Utf8);
    EXPECT_EQ(utf8, *expected);
    // The code page 932 bytes, read by the system's own converter, are the same characters.
    EXPECT_EQ(fromCodePage932(dialogueText(text, ConsoleEncoding::ShiftJis)), utf8);
  }
}

TEST(DialogueTexts, NameTheProgressLinesStagesInBothEncodings) {
  if (!codePage932Known()) {
    GTEST_SKIP() << "no converter for code page 932 here (the C library's gconv modules)";
  }
  const std::pair<Stage, const char*> cases[] = {
      {Stage::Carving, "迷路を作成中"},
      {Stage::Route, "経路を探索中"},
      {Stage::Files, "ファイルに書き込み中"},
  };
  for (const auto& [stage, expected] : cases) {
    EXPECT_EQ(std::string(stageName(stage, ConsoleEncoding::Utf8)), expected);
    EXPECT_EQ(fromCodePage932(stageName(stage, ConsoleEncoding::ShiftJis)), expected);
  }
}

}  // namespace
