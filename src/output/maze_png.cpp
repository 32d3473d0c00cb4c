#include "output/maze_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/cpu.h"
#include "util/saturating.h"

const char mazeImageName[] = "Maze.png";
const char answerImageName[] = "Ans.png";

namespace {

// The output's buffer, which one IDAT chunk fills, its length, type and CRC included.
constexpr std::size_t pngBufferBytes = std::size_t{1} << 16U;
// A chunk's length and type before its data, and its CRC after.
constexpr std::size_t chunkHead = 8;
constexpr std::size_t chunkTail = 4;

// The largest side PNG allows, in pixels.
constexpr std::uint64_t maxPngSide = 0x7FFFFFFF;

// Takes where to write and a number; writes it in four bytes, the highest first, as PNG does.
void putBigEndian(std::uint8_t* at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value & 0xFFU);
    value >>= 8U;
  }
}

// Takes an image; closes the open IDAT chunk with its length and CRC, dropping it when it holds
// nothing.
void closeChunk(PngImage& image) {
  Output& output = image.output;
  const std::size_t length = output.used - image.chunkStart - chunkHead;
  if (length == 0) {
    output.used = image.chunkStart;
    return;
  }
  auto* const start = reinterpret_cast<std::uint8_t*>(output.bytes.data() + image.chunkStart);
  putBigEndian(start, static_cast<std::uint32_t>(length));
  std::copy_n("IDAT", 4, start + 4);
  const uLong crc = crc32(0, start + 4, static_cast<uInt>(length + 4));
  putBigEndian(start + chunkHead + length, static_cast<std::uint32_t>(crc));
  output.used += chunkTail;
}

// Takes an image; opens an IDAT chunk at the end of its output, with room in the buffer for some
// of its data and its CRC.
void openChunk(PngImage& image) {
  Output& output = image.output;
  if (output.bytes.size() - output.used < chunkHead + chunkTail + 256) {
    image.written.note(writeOut(output));
  }
  image.chunkStart = output.used;
  output.used += chunkHead;
}

// Takes an image, bytes of its pixel rows and whether they end the stream; compresses them into
// its chunks, each written out as it fills the buffer.
void compress(PngImage& image, const std::uint8_t* bytes, std::size_t length, bool finish) {
  Output& output = image.output;
  giveToDeflate(*image.stream, bytes, length);
  for (;;) {
    const std::size_t room = output.bytes.size() - output.used - chunkTail;
    bool ended = false;
    const std::size_t made =
        deflateInto(*image.stream, output.bytes.data() + output.used, room, finish, ended);
    output.used += made;
    if (made == room) {
      closeChunk(image);
      image.written.note(writeOut(output));
      openChunk(image);
      continue;
    }
    if (!finish || ended) {
      break;
    }
  }
}

// Takes an image, a chunk's type, its data and their length, short; adds the chunk whole.
void putChunk(PngImage& image, const char* type, const std::uint8_t* data, std::size_t length) {
  std::uint8_t chunk[chunkHead + 32 + chunkTail];
  putBigEndian(chunk, static_cast<std::uint32_t>(length));
  std::copy_n(type, 4, chunk + 4);
  if (length != 0) {
    std::memcpy(chunk + chunkHead, data, length);
  }
  const uLong crc = crc32(0, chunk + 4, static_cast<uInt>(length + 4));
  putBigEndian(chunk + chunkHead + length, static_cast<std::uint32_t>(crc));
  image.written.note(
      put(image.output, reinterpret_cast<const char*>(chunk), chunkHead + length + chunkTail));
}

// Takes whether the route shows and a glyph number; returns the pixel's index in the palette.
unsigned pixelIndex(bool route, GlyphNumber glyph) {
  return route ? glyph : glyph != 0 ? 1U : 0U;
}

}  // namespace

void makePngImage(PngImage& image, bool route, std::int32_t width, unsigned cellPixels) {
  image.route = route;
  image.cellPixels = cellPixels;
  const auto rowBytes = static_cast<std::size_t>(pngRowBytes(width, route, cellPixels));
  image.row.assign(1 + rowBytes, 0);
  image.repeat.assign(1 + rowBytes, 0);
  image.repeat[0] = 2;  // Up: each byte as the row above's.
  image.output.bytes.resize(pngBufferBytes);
  // Runs of one byte alone, which the Up rows' zeros and the rows of cells are made of: at a
  // pixel a cell twice as fast as looking for any repeat and a little smaller, at 8 pixels as
  // fast and a tenth smaller.
  image.stream = makeDeflateStream(DeflateStrategy::Runs);
}

bool startPng(PngImage& image, std::int32_t width, std::int32_t height) {
  image.written.note(put(image.output, "\x89PNG\r\n\x1A\n", 8));
  std::uint8_t header[13] = {};
  putBigEndian(header, static_cast<std::uint32_t>(width) * image.cellPixels);
  putBigEndian(header + 4, static_cast<std::uint32_t>(height) * image.cellPixels);
  header[8] = image.route ? 2 : 1;  // Bits a pixel.
  header[9] = 3;                    // Indexed colour; compression, filters and interlace 0.
  putChunk(image, "IHDR", header, sizeof header);
  // Black, white, and the red of the pictures' route.
  static const std::uint8_t palette[9] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xE0, 0, 0};
  putChunk(image, "PLTE", palette, image.route ? 9 : 6);
  openChunk(image);
  return image.written.allWritten();
}

bool drawPngLine(PngImage& image, const GlyphNumber* cells, std::size_t width) {
  packPngRow(cells, width, image.route, image.cellPixels, image.row.data() + 1);
  compress(image, image.row.data(), image.row.size(), false);
  for (unsigned k = 1; k < image.cellPixels; ++k) {
    compress(image, image.repeat.data(), image.repeat.size(), false);
  }
  return image.written.allWritten();
}

bool endPng(PngImage& image) {
  compress(image, nullptr, 0, true);
  closeChunk(image);
  putChunk(image, "IEND", nullptr, 0);
  image.written.note(writeOut(image.output));
  return image.written.allWritten();
}

void packPngRow(const GlyphNumber* cells, std::size_t width, bool route, unsigned cellPixels,
                std::uint8_t* pixels) {
  // 32 bits of pixels of each index: every run of whole pixels is the top bits of its word.
  static const std::uint32_t words[2][3] = {{0, 0xFFFFFFFFU, 0xFFFFFFFFU},
                                            {0, 0x55555555U, 0xAAAAAAAAU}};
  const std::uint32_t* const word = words[route ? 1 : 0];
  const unsigned cellBits = cellPixels * (route ? 2U : 1U);
  std::size_t x = 0;
#if defined(MAZE_LITTLE_ENDIAN_WORDS)
  // At a pixel a cell, one multiply moves a word's cells each into its place in one byte, none
  // carrying into another's: eight cells of 1 bit, or four of 2.
  if (cellPixels == 1 && route) {
    for (; x + 4 <= width; x += 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, cells + x, sizeof four);
      *pixels++ = static_cast<std::uint8_t>((four * 0x40100401U) >> 24U);
    }
  } else if (cellPixels == 1) {
    for (; x + 8 <= width; x += 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, cells + x, sizeof eight);
      const std::uint64_t open = (eight | eight >> 1U) & 0x0101010101010101U;
      *pixels++ = static_cast<std::uint8_t>((open * 0x8040201008040201U) >> 56U);
    }
  }
#endif
  std::uint64_t pending = 0;  // Bits not yet stored, the first highest; fewer than 8 between cells.
  unsigned pendingBits = 0;
  for (; x < width; ++x) {
    const std::uint64_t bits = word[cells[x]];
    for (unsigned left = cellBits; left > 0;) {
      const unsigned take = left < 32 ? left : 32;
      // The word's top bits are its bottom ones: its pixels repeat, and both ends are whole.
      pending = pending << take | bits >> (32 - take);
      pendingBits += take;
      left -= take;
      while (pendingBits >= 8) {
        pendingBits -= 8;
        *pixels++ = static_cast<std::uint8_t>(pending >> pendingBits);
      }
    }
  }
  if (pendingBits > 0) {
    *pixels = static_cast<std::uint8_t>(pending << (8 - pendingBits));
  }
}

void packPngRowPlain(const GlyphNumber* cells, std::size_t width, bool route, unsigned cellPixels,
                     std::uint8_t* pixels) {
  const std::size_t depth = route ? 2 : 1;
  std::memset(pixels, 0, (width * cellPixels * depth + 7) / 8);
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned index = pixelIndex(route, cells[x]);
    for (std::size_t p = 0; p < cellPixels; ++p) {
      const std::size_t bit = (x * cellPixels + p) * depth;
      pixels[bit / 8] = static_cast<std::uint8_t>(pixels[bit / 8] | index << (8 - depth - bit % 8));
    }
  }
}

std::uint64_t pngRowBytes(std::int32_t width, bool route, unsigned cellPixels) {
  const std::uint64_t bits = saturatingTimes(static_cast<std::uint64_t>(width),
                                             std::uint64_t{cellPixels} * (route ? 2 : 1));
  return bits == saturated ? saturated : (bits + 7) / 8;
}

std::uint64_t pngBytesAtMost(std::int32_t width, std::int32_t height, bool route,
                             unsigned cellPixels) {
  const std::uint64_t pixelsWide = std::uint64_t{cellPixels} * static_cast<std::uint64_t>(width);
  const std::uint64_t pixelsHigh = std::uint64_t{cellPixels} * static_cast<std::uint64_t>(height);
  if (pixelsWide > maxPngSide || pixelsHigh > maxPngSide) {
    return saturated;
  }
  const std::uint64_t raw =
      saturatingTimes(saturatingPlus(pngRowBytes(width, route, cellPixels), 1), pixelsHigh);
  // What deflate makes of it at the most, as zlib's compressBound says.
  const std::uint64_t compressed =
      saturatingPlus(raw, (raw >> 12U) + (raw >> 14U) + (raw >> 25U) + 13 + 6);
  // Its chunks, each of a buffer's data at the least but for the last, and the file's own.
  const std::uint64_t chunkData = pngBufferBytes - chunkHead - chunkTail - 256;
  const std::uint64_t chunks = compressed / chunkData + 2;
  return saturatingPlus(compressed, saturatingTimes(chunks, chunkHead + chunkTail) + 128);
}

std::uint64_t pngMemoryBytes(std::int32_t width, bool route, unsigned cellPixels) {
  // The rows, the output's buffer and the compressor.
  const std::uint64_t row = saturatingPlus(pngRowBytes(width, route, cellPixels), 1);
  return saturatingPlus(saturatingTimes(row, 2), pngBufferBytes + deflateStreamBytes());
}
