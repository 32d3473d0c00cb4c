/*
 * Makes and recognises the temporary names of new files, and opens and empties files written in
 * place. temporaryNameFor lays out the name with six placeholders, which drawLetters overwrites;
 * isTemporaryName tests for that same layout, so a change to one needs the other changed too.
 * openInPlace keeps the old contents, which last until readyNewFile empties the file.
 */
#include "platform/new_files.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char mark[] = ".maze-";
constexpr std::size_t letters = 6;

}  // namespace

void drawLetters(std::string& name, std::uint64_t entropy) {
  static std::uint64_t drawn = 0;
  // splitmix64 over the caller's value and a count: names apart in one run and across runs.
  std::uint64_t z = entropy ^ ++drawn * 0x9E3779B97F4A7C15U;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
  z ^= z >> 31U;
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The name must hold at least six characters, or the subtraction wraps round.
  for (std::size_t i = name.size() - letters; i < name.size(); ++i, z /= 62) {
    name[i] = alphabet[z % 62];
  }
}

std::string temporaryNameFor(const std::string& path, const char* separators,
                             std::uint64_t entropy) {
  const std::size_t base = path.find_last_of(separators);
  const std::size_t start = base == std::string::npos ? 0 : base + 1;
  std::string name = path.substr(0, start) + "." + path.substr(start) + mark;
  name.append(letters, 'x');
  drawLetters(name, entropy);
  return name;
}

bool isTemporaryName(const std::string& name) {
  // "." and a file's name, of one character at least, the mark and the letters.
  const std::size_t stem = name.size() < letters ? 0 : name.size() - letters;
  const std::size_t markAt = stem < sizeof mark - 1 ? 0 : stem - (sizeof mark - 1);
  // In ".a.maze-Ab12Cd", 14 characters long, stem is 8 and markAt 2, the least that leaves a dot
  // and one character; shorter names give less and fail here.
  if (markAt < 2 || name[0] != '.' || name.compare(markAt, sizeof mark - 1, mark) != 0) {
    return false;
  }
  for (std::size_t i = stem; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

bool openInPlace(const std::string& path, NewFile& file) {
  file.inPlace = true;
  file.file = openKeepingContents(path.c_str());
  file.error = file.file == nullptr ? errno : 0;
  return file.file != nullptr;
}

bool readyNewFile(NewFile& file) {
  if (file.inPlace && !emptyFile(file.file)) {
    file.error = errno;
    return false;
  }
  return true;
}
