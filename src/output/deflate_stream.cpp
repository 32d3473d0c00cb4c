#include "output/deflate_stream.h"

#include <zlib.h>

#include <new>

struct DeflateState {
  z_stream z{};
};

void DeflateStateEnd::operator()(DeflateState* state) const {
  deflateEnd(&state->z);
  delete state;
}

namespace {

// The fastest level, which the writers' short, repetitive input packs well at, and the default
// window and memory.
constexpr int deflateLevel = 1;
constexpr int deflateWindowBits = 15;
constexpr int deflateMemLevel = 8;

}  // namespace

DeflateStream makeDeflateStream(DeflateStrategy strategy) {
  // Held plainly until deflate has its state, which only then is there to end.
  auto state = std::make_unique<DeflateState>();
  if (deflateInit2(&state->z, deflateLevel, Z_DEFLATED, deflateWindowBits, deflateMemLevel,
                   strategy == DeflateStrategy::Runs ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  return DeflateStream(state.release());
}

void restartDeflate(DeflateState& state) {
  deflateReset(&state.z);
}

void giveToDeflate(DeflateState& state, const void* bytes, std::size_t length) {
  // zlib reads through a pointer it never writes through.
  state.z.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
  state.z.avail_in = static_cast<uInt>(length);
}

std::size_t deflateInto(DeflateState& state, char* room, std::size_t roomBytes, bool finish,
                        bool& ended) {
  z_stream& z = state.z;
  z.next_out = reinterpret_cast<Bytef*>(room);
  z.avail_out = static_cast<uInt>(roomBytes);
  ended = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_END;
  return roomBytes - z.avail_out;
}

std::uint64_t deflateStreamBytes() {
  return (std::uint64_t{1} << (deflateWindowBits + 2)) +
         (std::uint64_t{1} << (deflateMemLevel + 9)) + (std::uint64_t{8} << 10U) +
         sizeof(DeflateState);
}
