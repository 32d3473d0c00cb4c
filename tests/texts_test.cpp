#include "dialogue/texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/console_encoding.h"

namespace {

std::string fromCodePage932(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  const iconv_t failed = iconv_t(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own error value
  EXPECT_NE(converter, failed) << "no CP932 converter";
  std::string in = bytes;
  std::string out(bytes.size() * 3, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size();
  std::size_t room = out.size();
  EXPECT_NE(iconv(converter, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << bytes;
  iconv_close(converter);
  out.resize(out.size() - room);
  return out;
}

TEST(DialogueTexts, ReadTheSameInBothEncodings) {
  const char* expected[] = {
      "横幅は（7以上の奇数のみ）：",
      "縦幅は（7以上の奇数のみ）：",
      "7以上の奇数を入力してください\n",
      "もう一度作成し直す場合は1を入力してください\n終了する場合は1以外の数字を入力してください:",
      "サイズから作り直す場合は1を入力してください:\n終了する場合は1以外の数字を入力してください:",
      "メモリが不足しています。もっと小さいサイズを入力してください\n",
  };
  const DialogueText texts[] = {DialogueText::WidthPrompt,       DialogueText::HeightPrompt,
                                DialogueText::SizeRule,          DialogueText::RepeatQuestion,
                                DialogueText::StartOverQuestion, DialogueText::OutOfMemory};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dialogueText(texts[i], ConsoleEncoding::Utf8), std::string(expected[i]));
    EXPECT_EQ(fromCodePage932(dialogueText(texts[i], ConsoleEncoding::ShiftJis)),
              std::string(expected[i]));
  }
}

TEST(ConsoleEncoding, ShiftJisOnlyForItsOwnCharacterSets) {
  const std::pair<const char*, ConsoleEncoding> cases[] = {
      {"SHIFT_JIS", ConsoleEncoding::ShiftJis},
      {"Shift-JIS", ConsoleEncoding::ShiftJis},
      {"SJIS", ConsoleEncoding::ShiftJis},
      {"CP932", ConsoleEncoding::ShiftJis},
      {"WINDOWS-31J", ConsoleEncoding::ShiftJis},
      {"UTF-8", ConsoleEncoding::Utf8},
      {"EUC-JP", ConsoleEncoding::Utf8},
      {"ANSI_X3.4-1968", ConsoleEncoding::Utf8},
      {"", ConsoleEncoding::Utf8},
      {nullptr, ConsoleEncoding::Utf8},
  };
  for (const auto& [codeset, encoding] : cases) {
    EXPECT_EQ(encodingForCodeset(codeset), encoding) << (codeset != nullptr ? codeset : "null");
  }
}

}  // namespace
