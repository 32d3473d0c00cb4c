#include "pass/spelling_turns.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "maze/position.h"
#include "maze/progress.h"
#include "output/output_buffer.h"
#include "output/outputs.h"
#include "platform/threads.h"

namespace {

// How the spellers take their bands and their turns to write them, a turn for each file, so
// that while one speller writes its band to Ans.txt the next writes its own to Maze.txt.
struct Turns {
  std::atomic<std::size_t> nextBand{0};  // The next band to be taken.
  std::mutex mutex;
  std::condition_variable turnTaken;
  std::size_t turn[2] = {0, 0};  // By file, the band to be written next.
  WriteOutcome written;
};

// Takes where the text is read from, the buffers with the files open, a speller and the turns;
// takes bands until none is left, spelling each and writing it out once the band before it is
// written. A file whose write failed takes nothing more, so that it holds no hole; the others
// are written on. Needs no memory and cannot fail.
void spellBands(const TextSource& source, TextBuffers& buffers, PageWriters& pages,
                Speller& speller, Turns& turns) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const std::size_t bands = bandCount(height, buffers.bandLines);
  const bool paged = buffers.aboveLines > 0;  // Pages are drawn, on this speller alone.
  WriteOutcome drawn;
  for (std::size_t band = turns.nextBand++; band < bands; band = turns.nextBand++) {
    const BandLines spelled = spellBand(source, buffers, speller, band);
    if (paged) {
      drawn.note(drawPageBand(pages, buffers.options, speller.band.data(), spelled.top,
                              spelled.lines, width));
    }
    for (std::size_t i = 0; i < 2; ++i) {
      std::unique_lock<std::mutex> lock(turns.mutex);
      turns.turnTaken.wait(lock, [&] { return turns.turn[i] == band; });
      if (i == 0) {
        reportProgress(buffers.options.progress, Stage::Files, band * buffers.bandLines, height);
      }
      // The file is this speller's until it passes the turn on.
      lock.unlock();
      const bool written = writeOutTo(speller.files[i], buffers.files[i]);
      lock.lock();
      turns.written.note(written);
      ++turns.turn[i];
      lock.unlock();
      turns.turnTaken.notify_all();
    }
  }
  const std::lock_guard<std::mutex> lock(turns.mutex);
  turns.written.note(drawn.allWritten());
}

}  // namespace

bool writeFiles(const TextSource& source, TextBuffers& buffers, PageWriters& pages) {
  Turns turns;
  const OutputOptions& options = buffers.options;
  turns.written.note(startPages(pages, options, mazeWidth, mazeHeight));
  std::vector<Thread> threads;
  try {
    threads.reserve(buffers.spellers.size() - 1);
    for (std::size_t i = 1; i < buffers.spellers.size(); ++i) {
      Speller& own = buffers.spellers[i];
      threads.emplace_back([&source, &buffers, &pages, &own, &turns] {
        spellBands(source, buffers, pages, own, turns);
      });
    }
  } catch (const std::exception&) {
    // No more threads can be had: those that run, this one among them, take every band.
  }
  spellBands(source, buffers, pages, buffers.spellers[0], turns);
  for (Thread& thread : threads) {
    thread.join();
  }
  turns.written.note(endPages(pages, options));
  return turns.written.allWritten();
}
