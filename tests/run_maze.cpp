#include "run_maze.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "expected_texts.h"
#include "test_support.h"

namespace {

// Returns a directory of Japanese locales made for the tests: ja_JP.SJIS for Linux, and the
// ja_JP.UTF-8 from which wine takes code page 932. Made by localedef beside the built program
// the first time, and kept.
std::string japaneseLocales() {
  std::string path = std::filesystem::path(MAZE_BINARY).parent_path() / "test-locales";
  for (const auto& [charmap, name] :
       {std::pair{"SHIFT_JIS", "ja_JP.SJIS"}, std::pair{"UTF-8", "ja_JP.UTF-8"}}) {
    const std::string locale = joined({path, "/", name});
    if (std::filesystem::exists(locale + "/LC_CTYPE")) {
      continue;
    }
    std::filesystem::create_directories(path);
    // -c: Shift_JIS is not ASCII-compatible at 0x5C and 0x7E, which localedef warns of.
    const std::string command = joined({"localedef -c -i ja_JP -f ", charmap, " '", locale, "'"});
    if (std::system(joined({command, " >/dev/null 2>&1"}).c_str()) == -1 ||
        !std::filesystem::exists(locale + "/LC_CTYPE")) {
      ADD_FAILURE() << "could not make the locale: " << command;
    }
  }
  return path;
}

}  // namespace

void execute(std::vector<std::string> command) {
  std::vector<char*> argv(command.size() + 1, nullptr);
  std::transform(command.begin(), command.end(), argv.begin(),
                 [](std::string& word) { return word.data(); });
  execvp(argv[0], argv.data());
  _exit(127);
}

int exitStatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string withNewlines(const std::string& programBytes) {
  const std::string& lineEnd = programLineEnd();
  if (lineEnd == "\n") {
    return programBytes;
  }
  std::string converted;
  for (std::size_t at = 0; at < programBytes.size(); ++at) {
    if (programBytes.compare(at, lineEnd.size(), lineEnd) == 0) {
      converted += '\n';
      at += lineEnd.size() - 1;
      continue;
    }
    if (programBytes[at] == '\n') {
      ADD_FAILURE() << "a bare line feed at byte " << at << " of \"" << programBytes.substr(0, 80)
                    << "\"";
    }
    converted += programBytes[at];
  }
  return converted;
}

std::vector<std::string> programUnderTest() {
  const char* windowsProgram = std::getenv("MAZE_WINDOWS_PROGRAM");
  if (windowsProgram != nullptr && *windowsProgram != '\0') {
    return {"wine", windowsProgram};
  }
  return {MAZE_BINARY};
}

const std::string& programLineEnd() {
  static const std::string lineEnd = programUnderTest().size() > 1 ? "\r\n" : "\n";
  return lineEnd;
}

MazeRun runMaze(const std::string& input, const std::string& directory,
                const Surroundings& surroundings) {
  const std::string io = directory + ".io";
  writeFile(io + ".in", input);
  const std::string locales = surroundings.japanese ? japaneseLocales() : "";
  const pid_t child = fork();
  if (child == 0) {
    const int in = open((io + ".in").c_str(), O_RDONLY);
    const int out = open((io + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((io + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const int fd : {in, out, err}) {
      close(fd);
    }
    if (surroundings.errorStreamClosed) {
      close(2);
    }
    if (surroundings.addressSpaceLimit != 0) {
      const rlimit limit{surroundings.addressSpaceLimit, surroundings.addressSpaceLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    if (surroundings.japanese) {
      setenv("LOCPATH", locales.c_str(), 1);
      if (programLineEnd() == "\n") {
        setenv("LC_ALL", "ja_JP.SJIS", 1);
      } else {
        unsetenv("LC_ALL");
        setenv("LANG", "ja_JP.UTF-8", 1);
      }
    }
    alarm(60);  // Ends a run that would otherwise never end.
    std::vector<std::string> command = programUnderTest();
    command.insert(command.end(), surroundings.arguments.begin(), surroundings.arguments.end());
    execute(command);
  }
  MazeRun run;
  run.status = exitStatusOf(child);
  run.out = withNewlines(readFile(io + ".out"));
  run.err = withNewlines(readFile(io + ".err"));
  for (const char* suffix : {".in", ".out", ".err"}) {
    unlink((io + suffix).c_str());
  }
  return run;
}

Expect text(const std::string& bytes) {
  return Expect{bytes, 0, 0};
}

Expect maze(int width, int height) {
  return Expect{"", width, height};
}

std::vector<std::string> expectDialogue(const std::string& err, const std::vector<Expect>& pieces) {
  std::vector<std::string> mazes;
  std::size_t at = 0;
  for (const Expect& piece : pieces) {
    if (piece.width == 0) {
      if (err.compare(at, piece.text.size(), piece.text) != 0) {
        ADD_FAILURE() << "expected \"" << piece.text << "\" at byte " << at << ", found \""
                      << err.substr(at, piece.text.size() + 40) << "\"";
        return mazes;
      }
      at += piece.text.size();
      continue;
    }
    std::string view;
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        const std::string glyph = err.substr(at, 3);
        const bool border = x == 0 || y == 0 || x == piece.width - 1 || y == piece.height - 1;
        const bool opening = (x == 1 && y == 0) || (x == piece.width - 2 && y == piece.height - 1);
        if (glyph != wallGlyph && glyph != openGlyph && glyph != routeGlyph) {
          ADD_FAILURE() << "no maze glyph at byte " << at << ": \"" << err.substr(at, 40) << "\"";
          return mazes;
        }
        if (border && (glyph == wallGlyph) == opening) {
          ADD_FAILURE() << "border cell " << x << "," << y << " is " << glyph;
        }
        view += glyph;
        at += 3;
      }
      if (err.compare(at, 1, "\n") != 0) {
        ADD_FAILURE() << "maze line " << y << " does not end at byte " << at;
        return mazes;
      }
      view += '\n';
      ++at;
    }
    mazes.push_back(view);
  }
  EXPECT_EQ(at, err.size()) << "more follows: \"" << err.substr(at, 80) << "\"";
  return mazes;
}

std::string consoleViewOf(const std::string& programBytes) {
  const std::string fileBytes = withNewlines(programBytes);
  std::string view;
  for (std::size_t i = 0; i < fileBytes.size();) {
    if (fileBytes[i] == '\n') {
      view += '\n';
      ++i;
      continue;
    }
    const std::string glyph = fileBytes.substr(i, 2);
    view += glyph == "\x81\xA1"   ? wallGlyph
            : glyph == "\x81\x40" ? openGlyph
            : glyph == "\x81\x45" ? routeGlyph
                                  : "?";
    i += 2;
  }
  return view;
}
