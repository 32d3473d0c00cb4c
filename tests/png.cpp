// Just enough of PNG and of zlib's inflate to read a screenshot back.
#include "png.h"

#include <array>
#include <cstdlib>

namespace {

// The compressed stream, read a bit at a time, lowest bit first.
struct Bits {
  const std::string& data;
  std::size_t at = 0;
  unsigned buffer = 0;
  int count = 0;
  bool failed = false;

  unsigned take(int n) {
    while (count < n) {
      if (at >= data.size()) {
        failed = true;
        return 0;
      }
      buffer |= static_cast<unsigned>(static_cast<std::uint8_t>(data[at++])) << count;
      count += 8;
    }
    const unsigned value = buffer & ((1U << n) - 1);
    buffer >>= n;
    count -= n;
    return value;
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<int, 16> counts{};
  std::array<int, 320> symbols{};
};

Huffman makeHuffman(const int* lengths, int n) {
  Huffman h;
  for (int i = 0; i < n; ++i) {
    ++h.counts[lengths[i]];
  }
  h.counts[0] = 0;
  std::array<int, 16> offsets{};
  for (int length = 1; length < 16; ++length) {
    offsets[length] = offsets[length - 1] + h.counts[length - 1];
  }
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) {
      h.symbols[offsets[lengths[i]]++] = i;
    }
  }
  return h;
}

int decodeSymbol(Bits& bits, const Huffman& h) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length < 16; ++length) {
    code |= static_cast<int>(bits.take(1));
    const int count = h.counts[length];
    if (code - count < first) {
      return h.symbols[index + (code - first)];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  bits.failed = true;
  return 0;
}

constexpr int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int distanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void inflateBlock(Bits& bits, const Huffman& lengths, const Huffman& distances, std::string& out) {
  for (int symbol = decodeSymbol(bits, lengths); symbol != 256 && !bits.failed;
       symbol = decodeSymbol(bits, lengths)) {
    if (symbol < 256) {
      out += static_cast<char>(symbol);
      continue;
    }
    const int index = symbol - 257;
    if (index < 0 || index >= 29) {
      bits.failed = true;
      return;
    }
    const int length = lengthBase[index] + static_cast<int>(bits.take(lengthExtra[index]));
    const int code = decodeSymbol(bits, distances);
    if (code < 0 || code >= 30) {
      bits.failed = true;
      return;
    }
    const std::size_t distance =
        static_cast<std::size_t>(distanceBase[code]) + bits.take(distanceExtra[code]);
    if (distance > out.size()) {
      bits.failed = true;
      return;
    }
    for (int i = 0; i < length; ++i) {
      out += out[out.size() - distance];
    }
  }
}

// Takes a zlib stream; returns what it holds, or "" when it cannot be read.
std::string inflate(const std::string& zlib) {
  Bits bits{zlib, 2};  // The two-byte header says nothing needed here.
  std::string out;
  for (bool last = false; !last && !bits.failed;) {
    last = bits.take(1) == 1;
    const unsigned type = bits.take(2);
    if (type == 0) {
      bits.buffer = 0;
      bits.count = 0;
      const unsigned length = bits.take(16);
      bits.take(16);
      if (bits.at + length > zlib.size()) {
        return "";
      }
      out.append(zlib, bits.at, length);
      bits.at += length;
    } else if (type == 1) {
      int lengths[288];
      for (int i = 0; i < 288; ++i) {
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      }
      int distances[30];
      std::fill(std::begin(distances), std::end(distances), 5);
      inflateBlock(bits, makeHuffman(lengths, 288), makeHuffman(distances, 30), out);
    } else if (type == 2) {
      const int literals = static_cast<int>(bits.take(5)) + 257;
      const int distanceCodes = static_cast<int>(bits.take(5)) + 1;
      const int codeLengthCodes = static_cast<int>(bits.take(4)) + 4;
      constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      int codeLengths[19] = {};
      for (int i = 0; i < codeLengthCodes; ++i) {
        codeLengths[order[i]] = static_cast<int>(bits.take(3));
      }
      const Huffman codeLengthCode = makeHuffman(codeLengths, 19);
      int lengths[320] = {};
      for (int i = 0; i < literals + distanceCodes && !bits.failed;) {
        const int symbol = decodeSymbol(bits, codeLengthCode);
        if (symbol < 16) {
          lengths[i++] = symbol;
          continue;
        }
        const int repeat = symbol == 16   ? 3 + static_cast<int>(bits.take(2))
                           : symbol == 17 ? 3 + static_cast<int>(bits.take(3))
                                          : 11 + static_cast<int>(bits.take(7));
        const int value = symbol == 16 && i > 0 ? lengths[i - 1] : 0;
        for (int r = 0; r < repeat && i < 320; ++r) {
          lengths[i++] = value;
        }
      }
      inflateBlock(bits, makeHuffman(lengths, literals),
                   makeHuffman(lengths + literals, distanceCodes), out);
    } else {
      return "";
    }
  }
  return bits.failed ? "" : out;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8U | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

}  // namespace

Image decodePng(const std::string& bytes) {
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    return {};
  }
  Image image;
  int channels = 0;
  std::string compressed;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = bigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) {
      return {};
    }
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(bytes, at + 8));
      image.height = static_cast<int>(bigEndian(bytes, at + 12));
      const int depth = static_cast<std::uint8_t>(bytes[at + 16]);
      const int colour = static_cast<std::uint8_t>(bytes[at + 17]);
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || bytes[at + 20] != 0) {
        return {};
      }
    } else if (type == "IDAT") {
      compressed.append(bytes, at + 8, length);
    }
    at += 12 + length;
  }
  const std::string raw = inflate(compressed);
  const auto stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  if (channels == 0 || raw.size() != (stride + 1) * static_cast<std::size_t>(image.height)) {
    return {};
  }
  // Each line: its filter, then its bytes as differences from what the filter predicts.
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> line(stride);
  const auto bpp = static_cast<std::size_t>(channels);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<std::uint8_t>(raw[start]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= bpp ? line[i - bpp] : 0;
      const int up = previous[i];
      const int upLeft = i >= bpp ? previous[i - bpp] : 0;
      int predicted = 0;
      if (filter == 1) {
        predicted = left;
      } else if (filter == 2) {
        predicted = up;
      } else if (filter == 3) {
        predicted = (left + up) / 2;
      } else if (filter == 4) {
        const int p = left + up - upLeft;
        const int pa = std::abs(p - left);
        const int pb = std::abs(p - up);
        const int pc = std::abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] =
          static_cast<std::uint8_t>(static_cast<std::uint8_t>(raw[start + 1 + i]) + predicted);
    }
    for (int x = 0; x < image.width; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        image.rgb.push_back(line[static_cast<std::size_t>(x) * bpp + c]);
      }
    }
    previous = line;
  }
  return image;
}
