/*
 * Ties the text, SVG, PNG and PDF outputs to a pass through one table, outputForms, whose rows
 * hold each form's test of the options, its estimates of size and memory, and the functions that
 * make, start, draw and end its pair of files. The functions after the table walk it, passing over
 * forms that are not asked for or have no function for the step. makePageWriters must run before
 * startPages, since it sets the buffers, document pointers and captions used from then on; bands
 * are drawn next, and endPages comes last. In each pair, index 0 is the maze and 1 the answer.
 */
#include "output/outputs.h"

#include <algorithm>
#include <iterator>

#include "output/file_names.h"
#include "output/maze_pdf.h"
#include "output/maze_picture.h"
#include "output/maze_png.h"
#include "output/maze_text.h"
#include "util/saturating.h"

namespace {

bool always(const OutputOptions& /*options*/) {
  return true;
}

std::uint64_t textBytesAtMost(std::int32_t width, std::int32_t height, const OutputOptions& options,
                              bool /*route*/) {
  // UTF-8 spells every glyph in three bytes, as the view does.
  return options.utf8Files ? viewBytes(width, height) : textFileBytes(width, height);
}

// The text's row makes no page writer, so it adds nothing to their memory.
std::uint64_t noWriterBytes(std::int32_t /*width*/, std::int32_t /*height*/,
                            const OutputOptions& /*options*/) {
  return 0;
}

// Maze.svg and Ans.svg.

bool picturesAsked(const OutputOptions& options) {
  return options.pictures;
}

std::uint64_t pictureBytes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                           bool route) {
  return pictureBytesAtMost(width, height, route, options.walls, options.title.size());
}

// Must agree with makePictures, which gives each of the two pictures a buffer of
// pictureBufferBytes whatever the maze's size.
std::uint64_t pictureWriterBytes(std::int32_t /*width*/, std::int32_t /*height*/,
                                 const OutputOptions& /*options*/) {
  return 2 * pictureBufferBytes;
}

void makePictures(PageWriters& pages, const OutputOptions& /*options*/, std::int32_t /*width*/,
                  PdfDocument* /*runPair*/) {
  for (Output& picture : pages.pictures) {
    picture.bytes.resize(static_cast<std::size_t>(pictureBufferBytes));
  }
}

Output* pictureOutput(PageWriters& pages, bool route) {
  return &pages.pictures[route ? 1 : 0];
}

bool startPictures(PageWriters& pages, const OutputOptions& options, MazeSize size) {
  WriteOutcome written;
  written.note(startPicture(false, options, size, pages.captions[0], pages.pictures[0]));
  written.note(startPicture(true, options, size, pages.captions[1], pages.pictures[1]));
  return written.allWritten();
}

bool drawPictures(PageWriters& pages, const OutputOptions& options, PageFiles /*files*/,
                  const GlyphNumber* band, std::size_t top, std::size_t lines, std::size_t width) {
  WriteOutcome drawn;
  for (std::size_t y = top; y < top + lines; ++y) {
    const GlyphNumber* const cells = band + (y - top) * width;
    drawn.note(drawPictureLines(cells, y > 0 ? cells - width : nullptr, width, y, options.walls,
                                pages.pictures[0], pages.pictures[1]));
  }
  return drawn.allWritten();
}

bool endPictures(PageWriters& pages, const OutputOptions& /*options*/, MazeSize /*size*/) {
  WriteOutcome written;
  for (Output& picture : pages.pictures) {
    written.note(endPicture(picture));
    // Writes out what endPicture left in the buffer; without it the end of the picture would never
    // reach its file.
    written.note(writeOut(picture));
  }
  return written.allWritten();
}

// Maze.png and Ans.png.

bool imagesAsked(const OutputOptions& options) {
  return options.png;
}

std::uint64_t imageBytes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                         bool route) {
  return pngBytesAtMost(width, height, route, options.cellPixels);
}

// Depends on the width but not the height, since images are drawn a line at a time. The sum
// saturates, so that two huge needs cannot wrap round to a small one.
std::uint64_t imageWriterBytes(std::int32_t width, std::int32_t /*height*/,
                               const OutputOptions& options) {
  return saturatingPlus(pngMemoryBytes(width, false, options.cellPixels),
                        pngMemoryBytes(width, true, options.cellPixels));
}

void makeImages(PageWriters& pages, const OutputOptions& options, std::int32_t width,
                PdfDocument* /*runPair*/) {
  makePngImage(pages.images[0], false, width, options.cellPixels);
  makePngImage(pages.images[1], true, width, options.cellPixels);
}

Output* imageOutput(PageWriters& pages, bool route) {
  return &pages.images[route ? 1 : 0].output;
}

bool startImages(PageWriters& pages, const OutputOptions& /*options*/, MazeSize size) {
  WriteOutcome written;
  for (PngImage& image : pages.images) {
    written.note(startPng(image, size.width, size.height));
  }
  return written.allWritten();
}

bool drawImages(PageWriters& pages, const OutputOptions& /*options*/, PageFiles files,
                const GlyphNumber* band, std::size_t /*top*/, std::size_t lines,
                std::size_t width) {
  WriteOutcome drawn;
  for (std::size_t i = 0; i < 2; ++i) {
    // Both lets each image take the band. Otherwise the two comparisons must agree: for Answer, i
    // = 0 gives true == false and is skipped, while i = 1 gives true == true and is drawn; for the
    // maze alone it is the other way round.
    if (files == PageFiles::Both || (files == PageFiles::Answer) == (i == 1)) {
      for (std::size_t line = 0; line < lines; ++line) {
        drawn.note(drawPngLine(pages.images[i], band + line * width, width));
      }
    }
  }
  return drawn.allWritten();
}

bool endImages(PageWriters& pages, const OutputOptions& /*options*/, MazeSize /*size*/) {
  WriteOutcome written;
  for (PngImage& image : pages.images) {
    written.note(endPng(image));
  }
  return written.allWritten();
}

// Maze.pdf and Ans.pdf.

bool documentsAsked(const OutputOptions& options) {
  return options.pdf;
}

// The two PDFs can differ in pages. With 10 mazes, 4 to a page and 16 answers to a page, the
// maze's has (10 + 4 - 1) / 4 = 3 pages, and the answers', held to 10 a page, has 1.
std::uint64_t documentBytes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                            bool route) {
  return pdfBytesAtMost(width, height, route, options.walls, mazesOf(options),
                        pagesOf(options, route), options.title.size());
}

std::uint64_t documentWriterBytes(std::int32_t /*width*/, std::int32_t /*height*/,
                                  const OutputOptions& options) {
  return pdfMemoryBytes(pagesOf(options, false)) + pdfMemoryBytes(pagesOf(options, true));
}

// With a run's pair, which must be two documents with the maze's first, only pointers to them are
// kept, so they must outlive the drawing. Without one, the pointers lead into pages itself, and a
// copy of pages would still point at the first one's documents.
void makeDocuments(PageWriters& pages, const OutputOptions& options, std::int32_t /*width*/,
                   PdfDocument* runPair) {
  for (std::size_t i = 0; i < 2; ++i) {
    if (runPair == nullptr) {
      makePdfDocument(pages.ownDocuments[i], i == 1, options);
    }
    pages.documents[i] = runPair != nullptr ? &runPair[i] : &pages.ownDocuments[i];
  }
}

// Gives the pass's own document even when the run's pair is drawn into; passWrites leaves this
// form out in that case.
Output* documentOutput(PageWriters& pages, bool route) {
  return &pages.ownDocuments[route ? 1 : 0].output;
}

bool startDocuments(PageWriters& pages, const OutputOptions& options, MazeSize size) {
  WriteOutcome written;
  // One pointer tells for both, since makeDocuments takes the two from the same place.
  const bool own = pages.documents[0] == &pages.ownDocuments[0];
  for (PdfDocument* document : pages.documents) {
    // The run's PDFs keep their own record of a failed write, which the run answers for: the
    // pass's files are whole without them.
    if (own) {
      written.note(startPdf(*document));
      written.note(startPdfMaze(*document, options, size));
    } else {
      startPdfMaze(*document, options, size);
    }
  }
  return written.allWritten();
}

// Needs the same layout as drawPictures: the line above the band just before it, unless top is 0.
bool drawDocuments(PageWriters& pages, const OutputOptions& options, PageFiles /*files*/,
                   const GlyphNumber* band, std::size_t top, std::size_t lines, std::size_t width) {
  // Each document notes its own failed writes, which its end reports.
  for (std::size_t y = top; y < top + lines; ++y) {
    const GlyphNumber* const cells = band + (y - top) * width;
    drawPdfLines(cells, y > 0 ? cells - width : nullptr, width, y, options.walls,
                 pages.documents[0], pages.documents[1]);
  }
  return true;
}

// A maze is ended before the document that holds it. The run's pair goes on to further mazes, so
// endPdf is left to whoever holds it, as startPdf is in startDocuments.
bool endDocuments(PageWriters& pages, const OutputOptions& options, MazeSize size) {
  WriteOutcome written;
  const bool own = pages.documents[0] == &pages.ownDocuments[0];
  for (std::size_t i = 0; i < 2; ++i) {
    PdfDocument& document = *pages.documents[i];
    if (own) {
      written.note(endPdfMaze(document, options, size, pages.captions[i]));
      written.note(endPdf(document));
    } else {
      endPdfMaze(document, options, size, pages.captions[i]);
    }
  }
  return written.allWritten();
}

}  // namespace

// clang-format off
const OutputForm outputForms[outputCount] = {
    // names, perRun, asked, bytesAtMost, writerBytes;
    // make, output, start, linesAbove, filesApart, drawBand, end
    {{mazeFileName, answerFileName}, false, always, textBytesAtMost, noWriterBytes,
     nullptr, nullptr, nullptr, false, false, nullptr, nullptr},
    {{mazePictureName, answerPictureName}, false, picturesAsked, pictureBytes, pictureWriterBytes,
     makePictures, pictureOutput, startPictures, true, false, drawPictures, endPictures},
    {{mazeImageName, answerImageName}, false, imagesAsked, imageBytes, imageWriterBytes,
     makeImages, imageOutput, startImages, false, true, drawImages, endImages},
    {{mazeDocumentName, answerDocumentName}, true, documentsAsked, documentBytes,
     documentWriterBytes, makeDocuments, documentOutput, startDocuments, true, false,
     drawDocuments, endDocuments},
};
// clang-format on

bool passWrites(const OutputForm& form, const OutputOptions& options, bool runHoldsPerRun) {
  // This is about files only: when the run holds the PDFs, the pass has none of its own to write,
  // yet makePageWriters, startPages and endPages test just asked, and so still put the pass's maze
  // into the run's documents.
  return form.asked(options) && !(form.perRun && runHoldsPerRun);
}

bool pagesAsked(const OutputOptions& options) {
  return std::any_of(std::begin(outputForms), std::end(outputForms), [&](const OutputForm& form) {
    // The test of make keeps out the text, which is asked for under any options and would make the
    // answer true every time.
    return form.make != nullptr && form.asked(options);
  });
}

// True for pictures or PDFs, whose drawing reads the line before the band; PNG images alone do not
// need it.
bool drawsLinesAbove(const OutputOptions& options) {
  return std::any_of(std::begin(outputForms), std::end(outputForms), [&](const OutputForm& form) {
    return form.linesAbove && form.asked(options);
  });
}

void makePageWriters(PageWriters& pages, const OutputOptions& options, MazeSize size,
                     const MazeTicket& maze, PdfDocument* runPairs) {
  for (const OutputForm& form : outputForms) {
    if (form.make != nullptr && form.asked(options)) {
      form.make(pages, options, size.width, runPairs);
    }
  }
  // Set before startPages, because the pictures take their captions at the start; the PDFs take
  // theirs only in endDocuments.
  for (std::size_t i = 0; i < 2; ++i) {
    pages.captions[i] = captionOf(size.width, size.height, maze, options.count, i == 1);
  }
}

bool startPages(PageWriters& pages, const OutputOptions& options, MazeSize size) {
  WriteOutcome written;
  for (const OutputForm& form : outputForms) {
    if (form.start != nullptr && form.asked(options)) {
      written.note(form.start(pages, options, size));
    }
  }
  return written.allWritten();
}

// A form that fails does not keep the later ones from being ended, so their files still come out
// whole.
bool endPages(PageWriters& pages, const OutputOptions& options, MazeSize size) {
  WriteOutcome written;
  for (const OutputForm& form : outputForms) {
    if (form.end != nullptr && form.asked(options)) {
      written.note(form.end(pages, options, size));
    }
  }
  return written.allWritten();
}
