// The bounded reader against what can stand where a file is expected, and the nesting count
// against texts built to fool it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "engine/io/BoundedRead.h"
#include "tests/support/TempDir.h"

namespace {

namespace io = engine::io;
namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Binary mode keeps the byte count exact, which the size limits below depend on.
void write(const fs::path& to, const std::string& bytes) {
  std::ofstream(to, std::ios::binary) << bytes;
}

TEST(BoundedRead, OnlyRegularFilesWithinTheLimitAreRead) {
  testing_support::TempDir dir;
  const auto at = [&](const char* name) { return dir.path() / name; };
  write(at("ok.txt"), "12345678");
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_symlink(at("pipe"), at("to-pipe"));
  fs::create_symlink("/dev/zero", at("to-zero"));
  fs::create_symlink(at("ok.txt"), at("to-ok"));
  // A link may be made before its target exists, which lets these two point at each other.
  fs::create_symlink(at("loop-b"), at("loop-a"));
  fs::create_symlink(at("loop-a"), at("loop-b"));
  write(at("sparse"), "x");
  // 20 * 2^30 is 21474836480 bytes, the number in the expected message. The ull suffix is needed
  // because the shift would overflow an int. Only the size is set, no data is written.
  fs::resize_file(at("sparse"), 20ull << 30);
  struct Case {
    fs::path file;
    const char* says;  // empty: read
  };
  // The limit is 8 bytes, so ok.txt with exactly 8 still passes. Links are judged by what they
  // lead to, and the "cannot be opened" rows carry the system's own error text.
  const Case cases[] = {
      {at("ok.txt"), ""},
      {at("to-ok"), ""},
      {at("pipe"), "is a named pipe, not a regular file"},
      {at("to-pipe"), "is a named pipe, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {at("to-zero"), "is a device, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {at("sparse"), "is 21474836480 bytes, over the limit of 8 bytes per file"},
      {dir.path(), "is a directory, not a file"},
      {at("missing"), "cannot be opened (No such file or directory)"},
      {at("loop-a"), "cannot be opened (Too many levels of symbolic links)"},
  };
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    const auto text = io::readFile(file, 8, problem);
    // A refusal has to come promptly too, not after reading gigabytes or waiting on a device.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
    EXPECT_EQ(problem, says);
    EXPECT_EQ(text.has_value(), !*says);
    if (text) {
      EXPECT_EQ(*text, "12345678");
    }
  }
  std::string problem;
  // One byte over is enough to be refused: the limit is inclusive.
  EXPECT_FALSE(io::readFile(at("ok.txt"), 7, problem));
  EXPECT_EQ(problem, "is 8 bytes, over the limit of 7 bytes per file");
}

TEST(BoundedRead, PiecesStopAtTheSizeSeenWhenOpened) {
  testing_support::TempDir dir;
  write(dir.path() / "f", "abcdef");
  std::string problem;
  auto file = io::openFile(dir.path() / "f", 100, problem);
  ASSERT_TRUE(file) << problem;
  std::ofstream(dir.path() / "f", std::ios::app) << "ghij";  // grows after the open
  char buf[16] = {};
  // The file had 6 bytes when opened, so from offset 4 only 6 - 4 = 2 are left, however large the
  // buffer is.
  EXPECT_EQ(file->readAt(4, buf, sizeof buf, problem), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  // Offset 6 now holds a "g", but it lies past the size seen at opening. Reading there, or far
  // beyond, gives 0 bytes.
  EXPECT_EQ(file->readAt(6, buf, sizeof buf, problem), 0);
  EXPECT_EQ(file->readAt(1000, buf, sizeof buf, problem), 0);
}

TEST(BoundedRead, NestingIsCountedAsTheParserSeesIt) {
  struct Case {
    const char* text;
    bool comments;
    bool within;  // of 2 levels
  };
  // An object holding an array is 2 levels and passes; one more array inside makes 3 and fails.
  // Brackets in strings or comments do not count, and a line comment ends at its newline. The last
  // row opens six brackets but is never deeper than 2: the depth reached matters, not the total.
  const Case cases[] = {
      {R"({"a": [1]})", true, true},
      {R"({"a": [[1]]})", true, false},
      {R"({"a": "[[[{{{"})", true, true},
      {R"({"a": "\"[[[", "b": []})", true, true},
      {R"({"a": "\\", "b": [[]]})", false, false},  // an escaped backslash ends nothing
      {"{\"a\": [] // [[[\n}", true, true},
      {"{\"a\": [] /* [[[ */}", true, true},
      {"{\"a\": [] // \n [[]]}", true, false},
      {"{\"a\": [] /* */ [[]]}", true, false},
      {"{\"a\": [] // [[[\n}", false, false},  // no comments: the parser refuses the text anyway
      {"[[]][[]][[]]", true, true},
  };
  for (const auto& [text, comments, within] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(io::nestingWithin(text, 2, comments), within);
  }
}

TEST(BoundedRead, ParsedJsonKeepsItsLimitsAndMessages) {
  struct Case {
    std::string text;
    const char* problem;  // empty: parsed
  };
  // 100 levels pass and 101 do not. The million open brackets are never closed, yet the nesting
  // limit must be what is reported. 1e999 is beyond the range of a double, and column 9 is the
  // closing brace after the stray comma.
  const Case cases[] = {
      {R"({"a": [1, {"b": 2}]})", ""},
      {std::string(101, '[') + std::string(101, ']'), "nests deeper than the limit of 100 levels"},
      {std::string(100, '[') + std::string(100, ']'), ""},
      {std::string(1000000, '['), "nests deeper than the limit of 100 levels"},
      {R"({"a": 1e999})", "number overflow"},
      {"{\"a\": 1,}", "line 1, column 9"},
      {"// note\n{\"a\": 1}", ""},
  };
  for (const auto& [text, problem] : cases) {
    // Cut short so that a failure does not print a million brackets.
    SCOPED_TRACE(text.substr(0, 40));
    const auto r = io::parseJson(text);
    if (!*problem) {
      EXPECT_TRUE(r.ok()) << r.problem;
    } else {
      // Only a part of the message is matched, so the parser's wording around it may differ.
      EXPECT_NE(r.problem.find(problem), std::string::npos) << r.problem;
    }
  }
}

}  // namespace
