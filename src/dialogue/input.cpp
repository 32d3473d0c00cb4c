/*
 * Sorts a failed extraction by the stream's state, clearing it only when input remains.
 */
#include "dialogue/input.h"

#include <limits>

ReadResult readNumber(std::istream& input, std::int32_t& value) {
  std::int32_t number = 0;
  if (input >> number) {
    value = number;
    return ReadResult::Number;
  }
  if (input.eof()) {
    return ReadResult::EndOfInput;
  }
  // ignore extracts nothing while the fail state stands.
  input.clear();
  input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return ReadResult::Unreadable;
}
