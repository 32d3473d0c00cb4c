#pragma once

#include <cstdint>
#include <istream>

enum class ReadResult { Number, Unreadable, EndOfInput };

// Takes the input stream and where to put the number; skips white space and extracts one signed
// 32-bit whole number, leaving what follows it for the next read. On a token that is no such
// number, discards the rest of its line and returns Unreadable, the stream usable again; returns
// EndOfInput when the input has run out. `value` is set only for Number.
ReadResult readNumber(std::istream& input, std::int32_t& value);
