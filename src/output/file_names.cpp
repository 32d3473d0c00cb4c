/*
 * Builds output file names by walking the outputForms table, so the lists keep its order, and puts
 * a sheet's number before the extension.
 */
#include "output/file_names.h"

#include <string>

namespace {

// Takes a file's name and the number a run gives it ("" for none); returns the name numbered.
std::string numbered(const char* name, const std::string& number) {
  const std::string plain = name;
  // The name must hold a dot: without one, substr(npos) below throws std::out_of_range.
  const std::size_t dot = plain.rfind('.');
  return plain.substr(0, dot) + number + plain.substr(dot);
}

}  // namespace

PassFileNames passFileNames(const OutputOptions& options, unsigned sheet, bool runHoldsPerRun) {
  PassFileNames files;
  const std::string number = sheet > 0 ? sheetNumber(sheet, options.count) : "";
  for (const OutputForm& form : outputForms) {
    if (passWrites(form, options, runHoldsPerRun)) {
      for (const char* name : form.names) {
        files.names[files.count++] = form.perRun ? name : numbered(name, number);
      }
    }
  }
  return files;
}

std::string sheetNumber(unsigned sheet, unsigned sheets) {
  const std::string digits = std::to_string(sheet);
  // Zeros make up the difference in digits: sheet 3 of 30 gets one. A sheet longer than the count
  // would wrap the subtraction.
  return "-" + std::string(std::to_string(sheets).size() - digits.size(), '0') + digits;
}

PassFileNames runFileNames(const OutputOptions& options) {
  PassFileNames files;
  for (const OutputForm& form : outputForms) {
    // Names here stay unnumbered, matching those passFileNames gives per-run forms.
    if (form.perRun && form.asked(options)) {
      for (const char* name : form.names) {
        files.names[files.count++] = name;
      }
    }
  }
  return files;
}
