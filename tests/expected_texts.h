#pragma once

#include <string>

// The dialogue's texts and the maze view's glyphs as the console shows them in UTF-8, written
// out here once rather than taken from the program, so that a test holds the program to them.
inline const std::string widthPrompt = "横幅は（7以上の奇数のみ）：";
inline const std::string heightPrompt = "縦幅は（7以上の奇数のみ）：";
inline const std::string sizeRule = "7以上の奇数を入力してください\n";
inline const std::string repeatQuestion =
    "もう一度作成し直す場合は1を入力してください\n終了する場合は1以外の数字を入力してください:";
inline const std::string startOverQuestion =
    "サイズから作り直す場合は1を入力してください:\n終了する場合は1以外の数字を入力してください:";
inline const std::string outOfMemory =
    "メモリが不足しています。もっと小さいサイズを入力してください\n";
inline const std::string diskShort =
    "ディスクの空きが不足しています。もっと小さいサイズを入力してください\n";

// The maze view's glyphs in UTF-8: wall, open cell, route.
inline const std::string wallGlyph = "⬛";
inline const std::string openGlyph = "　";
inline const std::string routeGlyph = "・";
