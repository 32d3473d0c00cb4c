#pragma once

// Windows only: text between the UTF-8 the program holds and the UTF-16 of Windows' own calls.

#include <windows.h>

#include <string>

// Takes UTF-8 text; returns it in UTF-16, a character that is no UTF-8 replaced.
inline std::wstring wideFromUtf8(const std::string& text) {
  const int length = static_cast<int>(text.size());
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// Takes UTF-16 text and a code page; returns it in that code page, a character the code page
// lacks replaced by '?' rather than by a look-alike.
inline std::string narrowFromWide(const std::wstring& wide, UINT codePage) {
  const int length = static_cast<int>(wide.size());
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  std::string text(static_cast<std::size_t>(WideCharToMultiByte(
                       codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(),
                      static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}
