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

// How the spellers take their bands and their turns to write them: a turn for each text file
// and one for each page asked for, so that while one speller writes its band to Ans.txt the
// next writes its own to Maze.txt, and another draws its band on the images.
struct Turns {
  std::atomic<std::size_t> nextBand{0};  // The next band to be taken.
  std::mutex mutex;
  std::condition_variable turnTaken;
  // By text file, and then by output's file, the band to be written next.
  std::size_t turn[2 + 2 * outputCount] = {};
  WriteOutcome written;
  ProgressHook progress;  // Told of each band as it is written to Maze.txt.
};

// Takes the turns, which turn and a band; waits for the band's turn, runs `write` in it and
// passes the turn on.
// A template, not a std::function, which could allocate: a speller needs no memory.
template <typename writer>
void inTurn(Turns& turns, std::size_t which, std::size_t band, const writer& write) {
  std::unique_lock<std::mutex> lock(turns.mutex);
  turns.turnTaken.wait(lock, [&] { return turns.turn[which] == band; });
  // What the turn writes is this speller's until it passes the turn on.
  lock.unlock();
  const bool written = write();
  lock.lock();
  turns.written.note(written);
  ++turns.turn[which];
  lock.unlock();
  turns.turnTaken.notify_all();
}

// Takes where the text is read from, the buffers and the pages with the files open, a speller
// and the turns; takes bands until none is left, spelling each, writing it out once the band
// before it is written and drawing it on the pages once the band before it is drawn. A file
// whose write failed takes nothing more, so that it holds no hole; the others are written on.
// Needs no memory and cannot fail.
void spellBands(const TextSource& source, TextBuffers& buffers, PageWriters& pages,
                Speller& speller, Turns& turns) {
  const auto width = static_cast<std::size_t>(buffers.size.width);
  const auto height = static_cast<std::size_t>(buffers.size.height);
  const OutputOptions& options = buffers.options;
  const std::size_t bands = bandCount(height, buffers.bandLines);
  for (std::size_t band = turns.nextBand++; band < bands; band = turns.nextBand++) {
    const BandLines spelled = spellBand(source, buffers, speller, band);
    for (std::size_t i = 0; i < 2; ++i) {
      inTurn(turns, i, band, [&] {
        if (i == 0) {
          reportProgress(turns.progress, Stage::Files, spelled.top, height);
        }
        return writeOutTo(speller.files[i], buffers.files[i]);
      });
    }
    const GlyphNumber* const lines = speller.band.data() + buffers.aboveLines * width;
    for (std::size_t f = 0; f < outputCount; ++f) {
      const OutputForm& form = outputForms[f];
      if (form.drawBand == nullptr || !form.asked(options)) {
        continue;
      }
      const PageFiles apart[] = {PageFiles::Maze, PageFiles::Answer};
      const PageFiles together[] = {PageFiles::Both};
      const std::size_t turnsTaken = form.filesApart ? 2 : 1;
      for (std::size_t k = 0; k < turnsTaken; ++k) {
        const PageFiles files = form.filesApart ? apart[k] : together[0];
        inTurn(turns, 2 + 2 * f + k, band, [&] {
          return form.drawBand(pages, options, files, lines, spelled.top, spelled.lines, width);
        });
      }
    }
  }
}

}  // namespace

bool writeFiles(const TextSource& source, TextBuffers& buffers, PageWriters& pages,
                const ProgressHook& progress) {
  Turns turns;
  turns.progress = progress;
  const OutputOptions& options = buffers.options;
  turns.written.note(startPages(pages, options, buffers.size));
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
  turns.written.note(endPages(pages, options, buffers.size));
  return turns.written.allWritten();
}
