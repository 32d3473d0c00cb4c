// Just enough of PNG to read a screenshot back, and the program's own images, their pixels
// inflated by zlib.
#include "png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Takes a zlib stream; returns what it holds, or "" when it cannot be read whole.
std::string inflate(const std::string& compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return "";
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char piece[1 << 16];
  int status = Z_OK;
  // A stream cut short ends the loop too: with its input used up, zlib makes no progress and
  // returns Z_BUF_ERROR, so the result is "".
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    status = ::inflate(&stream, Z_NO_FLUSH);
    // The last call can both write bytes and report the end, so its output is kept before the
    // status is tested.
    out.append(piece, sizeof piece - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : "";
}

// Needs four bytes from `at` on. The bytes 00 00 01 00 give 256.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The cast keeps a byte above 0x7F from being sign-extended over the bytes already read.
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
  int depth = 0;
  int colour = -1;
  std::string palette;
  std::string compressed;
  // A chunk is its length, its type, its data and its CRC, so 12 bytes beside the data; the first
  // one follows the 8-byte signature.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = bigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) {
      return {};
    }
    // The CRC covers the type and the data but not the length, hence the start at + 4 and the
    // length + 4.
    if (crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4) !=
        bigEndian(bytes, at + 8 + length)) {
      return {};
    }
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(bytes, at + 8));
      image.height = static_cast<int>(bigEndian(bytes, at + 12));
      depth = static_cast<std::uint8_t>(bytes[at + 16]);
      colour = static_cast<std::uint8_t>(bytes[at + 17]);
      // Grey with alpha, colour type 4, falls to 0 channels and is refused below.
      channels = colour == 2 ? 3 : colour == 6 ? 4 : colour == 3 || colour == 0 ? 1 : 0;
      const bool depthFits = colour == 3 ? depth > 0 && 8 % depth == 0 : depth == 8;
      if (!depthFits || channels == 0 || bytes[at + 20] != 0) {
        return {};
      }
    } else if (type == "PLTE") {
      palette = bytes.substr(at + 8, length);
    } else if (type == "IDAT") {
      // One zlib stream may be split between IDAT chunks at any byte, so they are joined before
      // inflating.
      compressed.append(bytes, at + 8, length);
    }
    at += 12 + length;
  }
  const bool indexed = colour == 3;
  // Still 0 channels means that no IHDR came.
  if (channels == 0 || (indexed && palette.empty())) {
    return {};
  }
  const std::string raw = inflate(compressed);
  const auto bits = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels) *
                    static_cast<std::size_t>(depth);
  // Lines start on whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  const std::size_t stride = (bits + 7) / 8;
  // Each line has a filter byte before its stride, so 2 x 2 in RGB must give (6 + 1) * 2 = 14
  // bytes.
  if (raw.size() != (stride + 1) * static_cast<std::size_t>(image.height)) {
    return {};
  }
  // Each line: its filter, then its bytes as differences from what the filter predicts, a
  // pixel's bytes, or one byte where pixels are smaller, to the left.
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> line(stride);
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels * depth) / 8);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<std::uint8_t>(raw[start]);
    if (filter > 4) {
      return {};
    }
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
        // The Paeth filter picks the neighbour nearest to p, ties going to left, then up. With
        // left 10, up 20 and upLeft 12, p is 18, the distances are 8, 2 and 6, and up is taken.
        const int p = left + up - upLeft;
        const int pa = std::abs(p - left);
        const int pb = std::abs(p - up);
        const int pc = std::abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      // The sum wraps modulo 256, as the format defines it: 250 + 10 gives 4.
      line[i] =
          static_cast<std::uint8_t>(static_cast<std::uint8_t>(raw[start + 1 + i]) + predicted);
    }
    for (int x = 0; x < image.width; ++x) {
      if (indexed) {
        // Pixels of `depth` bits, the first highest in its byte.
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
        // With a depth of 2, pixel 1 starts at bit 2: a shift by 8 - 2 - 2 = 4 and the mask 3
        // leave its index.
        const unsigned index = static_cast<unsigned>(line[bit / 8] >> (8 - depth - bit % 8)) &
                               ((1U << static_cast<unsigned>(depth)) - 1);
        const std::size_t entry = std::size_t{3} * index;
        // A palette may hold fewer colours than the depth can index.
        if (entry + 2 >= palette.size()) {
          return {};
        }
        for (std::size_t c = 0; c < 3; ++c) {
          image.rgb.push_back(static_cast<std::uint8_t>(palette[entry + c]));
        }
        continue;
      }
      // Alpha is dropped: bpp steps over four bytes in RGBA, but three are copied.
      for (std::size_t c = 0; c < 3; ++c) {
        // A grey pixel's one byte, as each of the three.
        image.rgb.push_back(line[static_cast<std::size_t>(x) * bpp + (channels == 1 ? 0 : c)]);
      }
    }
    // The next line's filter predicts from decoded bytes, not from the raw ones.
    previous = line;
  }
  return image;
}
