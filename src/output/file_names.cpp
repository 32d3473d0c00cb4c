#include "output/file_names.h"

#include <string>

#include "output/maze_pdf.h"
#include "output/maze_picture.h"

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";

namespace {

// Takes a file's name and the number a run gives it ("" for none); returns the name numbered.
std::string numbered(const char* name, const std::string& number) {
  const std::string plain = name;
  const std::size_t dot = plain.rfind('.');
  return plain.substr(0, dot) + number + plain.substr(dot);
}

}  // namespace

PassFileNames passFileNames(const OutputOptions& options, bool documents) {
  PassFileNames files;
  const char* names[maxPassFiles] = {mazeFileName, answerFileName};
  std::size_t count = 2;
  if (options.pictures) {
    names[count++] = mazePictureName;
    names[count++] = answerPictureName;
  }
  for (std::size_t i = 0; i < count; ++i) {
    files.names[i] = numbered(names[i], options.fileNumber);
  }
  files.count = count;
  if (options.pdf && documents) {
    files.names[files.count++] = mazeDocumentName;
    files.names[files.count++] = answerDocumentName;
  }
  return files;
}

std::string sheetNumber(unsigned sheet, unsigned sheets) {
  const std::string digits = std::to_string(sheet);
  return "-" + std::string(std::to_string(sheets).size() - digits.size(), '0') + digits;
}

PassFileNames documentNames() {
  PassFileNames files;
  files.names[0] = mazeDocumentName;
  files.names[1] = answerDocumentName;
  files.count = 2;
  return files;
}
