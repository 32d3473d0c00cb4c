#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The zlib stream that the PDFs and the images compress through, made, fed and ended here, so
// that zlib's own types stay out of the writers' headers.

struct DeflateState;
struct DeflateStateEnd {
  void operator()(DeflateState* state) const;
};
using DeflateStream = std::unique_ptr<DeflateState, DeflateStateEnd>;

// What deflate looks for: any repeat, or runs of one byte alone, which rows of pixels are made of.
enum class DeflateStrategy { Repeats, Runs };

// Takes the strategy; returns a stream of deflate's fastest level with its default window and
// memory. Throws std::bad_alloc when zlib cannot have its state.
DeflateStream makeDeflateStream(DeflateStrategy strategy);

// Takes a stream; readies it for a new zlib stream, with what it was made with.
void restartDeflate(DeflateState& state);

// Takes a stream and bytes that must stay as they are until it has taken them; gives them to it.
void giveToDeflate(DeflateState& state, const void* bytes, std::size_t length);

// Takes a stream, room for what it makes and whether the bytes given end the zlib stream;
// compresses what it can into the room. Returns the bytes made, and sets `ended` when the zlib
// stream is ended whole. A return of the whole room means that there may be more to come.
std::size_t deflateInto(DeflateState& state, char* room, std::size_t roomBytes, bool finish,
                        bool& ended);

// Returns the bytes a stream takes of memory: zlib's window and hash tables as it sizes them,
// and its records.
std::uint64_t deflateStreamBytes();
