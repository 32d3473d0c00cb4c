#include "memory/pass_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "fuzz/fuzz_memory.h"
#include "memory/pass_headroom.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "test_support.h"

namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30U;
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

MemoryHeadroom both(std::uint64_t bytes) {
  return {bytes, bytes};
}

// Takes a size, the headroom and what the files take of memory; returns whether a pass that
// writes nothing to a disk fits.
bool passFitsInMemory(std::int32_t width, std::int32_t height, const MemoryHeadroom& headroom,
                      std::uint64_t filesBytes) {
  return planPass(width, height, {}, 1, headroom, filesBytes, 0, 0).fits;
}

TEST(PassMemory, RefusesWhatDoesNotFit) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::uint64_t available;
    bool fits;
  };
  const Case cases[] = {
      {7, 7, 8U << 20U, true},
      {7, 7, 1U << 20U, false},
      // The carving's byte a room and its way, which keeps the view's quads, half a byte a
      // cell: 221001 square fits in 23 GiB, and 223001 square does not; neither on a 32-bit
      // machine, which cannot address them.
      {221001, 221001, 23 * gib, sizeof(std::size_t) > 4},
      {223001, 223001, 23 * gib, false},
      {2147483647, 2147483647, 23 * gib, false},
      {7, 2147483647, 8 * gib, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passFitsInMemory(c.width, c.height, both(c.available), 0), c.fits)
        << c.width << " x " << c.height << " in " << c.available;
  }
  // Nothing beyond the address space, whatever headroom is told: 99999 square takes 5 GB, which
  // a 32-bit machine cannot address.
  EXPECT_EQ(passFitsInMemory(99999, 99999, both(unlimited), 0), sizeof(std::size_t) > 4);
  // No wrapping at the largest sizes.
  EXPECT_GT(passMemoryBytes(2147483647, 2147483647), passMemoryBytes(1073741823, 2147483647));
  EXPECT_GT(passMemoryBytes(7, 2147483647), passMemoryBytes(7, 1073741823));
}

TEST(PassMemory, FilesKeptInMemoryTakeResidentRoomOnly) {
  const std::uint64_t need = passMemoryBytes(1001, 1001);
  EXPECT_TRUE(passFitsInMemory(1001, 1001, both(need), 0));
  EXPECT_FALSE(passFitsInMemory(1001, 1001, {need - 1, unlimited}, 0));
  EXPECT_FALSE(passFitsInMemory(1001, 1001, {unlimited, need - 1}, 0));
  EXPECT_FALSE(passFitsInMemory(1001, 1001, both(need), 1));
  EXPECT_TRUE(passFitsInMemory(1001, 1001, {need, need + 1}, 1));
}

TEST(PassMemory, WritesBehindWhereWhatItWritesCannotWaitInThePageCache) {
  const std::uint64_t need = passMemoryBytes(4001, 4001);
  const std::uint64_t disk = 2 * textFileBytes(4001, 4001);
  const std::uint64_t behind = 4U << 20U;  // Far less than the 64 MB written.
  struct Case {
    MemoryHeadroom headroom;
    bool fits;
    bool writeBehind;
  };
  const Case cases[] = {
      {both(need + disk), true, false},
      {both(unlimited), true, false},
      {both(need + disk - 1), true, true},
      {both(need + behind), true, true},
      {both(need + behind - 1), false, true},
      {{need + behind - 1, need + behind}, true, true},  // What is written is never mapped.
      {both(need - 1), false, true},
  };
  for (const Case& c : cases) {
    const PassPlan plan = planPass(4001, 4001, {}, 1, c.headroom, 0, disk, behind);
    EXPECT_EQ(plan.fits, c.fits) << c.headroom.resident - need;
    EXPECT_EQ(plan.writeBehind, c.writeBehind) << c.headroom.resident - need;
  }
}

TEST(PassMemory, SpellsOnAsManyThreadsAsFitBesideThePass) {
  const std::uint64_t one = passMemoryBytes(10001, 10001, {}, 1);
  const std::uint64_t four = passMemoryBytes(10001, 10001, {}, 4);
  const std::uint64_t stack = threadStackBytes();
  ASSERT_GT(four, one);
  struct Case {
    MemoryHeadroom headroom;
    bool fits;
    unsigned spellers;
  };
  const Case cases[] = {
      {both(unlimited), true, 4},
      {both(four + 3 * stack), true, 4},
      {{four + 3 * stack - 1, unlimited}, true, 3},  // Its stack counts where mappings do.
      {{unlimited, four - 1}, true, 3},
      {both(one + stack - 1), true, 1},
      {both(one), true, 1},
      {both(one - 1), false, 1},
  };
  for (const Case& c : cases) {
    const PassPlan plan = planPass(10001, 10001, {}, 4, c.headroom, 0, 0, 0);
    EXPECT_EQ(plan.fits, c.fits) << c.headroom.mapped << " " << c.headroom.resident;
    EXPECT_EQ(plan.text.spellers, c.spellers) << c.headroom.mapped << " " << c.headroom.resident;
  }
  // Each band's text is the files' bytes of its lines, in either encoding.
  OutputOptions utf8;
  utf8.utf8Files = true;
  EXPECT_GT(passMemoryBytes(10001, 10001, utf8, 4) - passMemoryBytes(10001, 10001, utf8, 3),
            four - passMemoryBytes(10001, 10001, {}, 3));
}

TEST(PassHeadroom, SpellsOnNoMoreThreadsThanBandsOrProcessors) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    unsigned bands;  // Of 64 lines, or fewer lines where they are long.
    bool pictures;
    bool images;
  };
  const Case cases[] = {{21, 15, 1, false, false},     {7, 129, 3, false, false},
                        {7, 1025, 17, false, false},   {1001, 1001, 16, false, false},
                        {2000001, 9, 9, false, false}, {1001, 1001, 16, true, false},
                        {1001, 1001, 16, false, true}, {1001, 1001, 16, true, true}};
  const unsigned processors = usableProcessors(controlGroups(""));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.pictures ? " --svg" : "") + (c.images ? " --png" : ""));
    OutputOptions options;
    options.view = false;
    options.pictures = c.pictures;
    options.png = c.images;
    options.folder = testing::TempDir();
    PassPlan plan{};
    ASSERT_EQ(headroomForPass(c.width, c.height, unlimited, options, plan), PassHeadroom::Enough);
    EXPECT_GE(plan.text.spellers, 1U);
    EXPECT_LE(plan.text.spellers, c.pictures ? 1U : c.bands);
    EXPECT_LE(plan.text.spellers, processors);
    if (c.images && !c.pictures && processors > 1) {
      // The images are drawn band by band in their turns, as the text files are written.
      EXPECT_GT(plan.text.spellers, 1U);
    }
  }
}

TEST(DiskCheck, AFileTakesItsBlocksRoundedUpAndTheBlocksThatMapThem) {
  struct Case {
    std::uint64_t bytes;
    std::uint64_t block;
    std::uint64_t taken;
  };
  constexpr std::uint64_t block = 4096;
  const Case cases[] = {
      {0, 4096, 0},
      {1, 4096, 4096},
      {4096, 4096, 4096},
      // Two blocks, and one that maps them; a block of four-byte numbers maps 1024, one more
      // takes a second, and a block above both.
      {4097, 4096, 3 * block},
      {1024 * block, 4096, 1025 * block},
      {1025 * block, 4096, 1028 * block},
      {1, 1024, 1024},
      {1000, 1, 1000 + 500 + 250 + 125 + 63 + 32 + 16 + 8 + 4 + 2 + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diskBytesOf(c.bytes, c.block), c.taken) << c.bytes << " in blocks of " << c.block;
  }
}

TEST(PassMemory, CountsEveryBufferOfThePass) {
  OutputOptions quiet;
  quiet.view = false;
  const auto with = [&](bool view, bool utf8Files, bool pictures, unsigned spellers) {
    OutputOptions options = quiet;
    options.view = view;
    options.utf8Files = utf8Files;
    options.pictures = pictures;
    return passMemoryBytes(4001, 4001, options, spellers);
  };
  const std::uint64_t plain = with(false, false, false, 1);
  const auto images = [&](unsigned cellPixels) {
    OutputOptions options = quiet;
    options.png = true;
    options.cellPixels = cellPixels;
    return passMemoryBytes(4001, 4001, options, 1);
  };
  // A 64-line band of 4001 cells, its text in both files and, for the view and each picture, a
  // buffer of 65536 cells.
  constexpr std::uint64_t band = std::uint64_t{64} * 4001;
  struct Case {
    const char* what;
    std::uint64_t more;
    std::uint64_t atLeast;
  };
  const Case cases[] = {
      {"the view's buffer and its quads beyond the way", with(true, false, false, 1) - plain,
       3 * 65536 + (1001 * 4001 - (2000 * 2000 + 2))},
      {"the pictures' buffers and the line above the band", with(false, false, true, 1) - plain,
       2 * 2 * 65536 + 4001},
      {"a byte more a cell of the band's text in each file", with(false, true, false, 1) - plain,
       2 * band + 1001},
      {"a second speller's band and text", with(false, false, false, 2) - plain, band * 5},
      // A row of 8 pixels a cell and the row that repeats it, at 1 bit a pixel and at 2, and
      // each image's output buffer and compressor: its window and hash tables.
      {"the images' rows, buffers and compressors", images(8) - plain,
       2 * (4001 + 8002) + 2 * (65536 + (128 << 10) + (128 << 10))},
      {"the images' rows at 64 pixels a cell", images(64) - images(8),
       std::uint64_t{2} * (7 * 4000 + 7 * 8000)},
  };
  for (const Case& c : cases) {
    EXPECT_GE(c.more, c.atLeast) << c.what;
  }
  EXPECT_GE(passMemoryBytes(7, 7, quiet, 1), std::uint64_t{5} << 20U) << "the program itself";
}

TEST(PassMemory, FilesInMemoryNeedTheirPagesLessWhatTheyHoldNow) {
  // 1001 lines of 2002 glyph bytes and a line end.
  const std::uint64_t file = textFileBytes(1001, 1001);
  const std::uint64_t pages = (file + 4095) / 4096 * 4096;
  struct Case {
    FileMemory file;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {{false, 0}, 0},        {{false, pages}, 0}, {{true, 0}, pages}, {{true, pages - 4096}, 4096},
      {{true, 3 * pages}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileMemoryBytes(c.file, file), c.bytes)
        << c.file.inMemory << " holding " << c.file.heldBytes;
  }
  EXPECT_EQ(textFileBytes(7, 7), 7 * (14 + std::strlen(textLineEnd)));
}

TEST(FuzzCorpus, LargestSeedIsTheLargestSquareUnderTheFuzzersCap) {
  std::ifstream seed(MAZE_SOURCE_DIR "/tests/fuzz/corpus/largest");
  std::int32_t width = 0;
  std::int32_t height = 0;
  ASSERT_TRUE(seed >> width >> height);
  EXPECT_EQ(width, fuzzLargestSide);
  EXPECT_EQ(height, fuzzLargestSide);
  EXPECT_TRUE(passFitsInMemory(width, height, both(fuzzMemoryCap()), 0));
  EXPECT_FALSE(passFitsInMemory(width + 2, height + 2, both(fuzzMemoryCap()), 0));
}

}  // namespace
