// Reading files that come from outside the program (scene files, pointer scripts, sound tables,
// settings, fonts, trust and password files, movies) without ever blocking or throwing: each
// failure, each limit hit, comes back as a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

// Far above anything hand-written content nests; low enough that every recursive walk over a
// parsed document (copies, error dumps, the loaders themselves) stays well inside the stack.
inline constexpr int kMaxJsonDepth = 100;

// Whether a symbolic link at the name is followed (its target judged) or refused.
enum class Links { Follow, Refuse };

// A regular file held open for reading in pieces (a movie is read as it plays). Only regular
// files get this far, so no read can wait on a writer; reads stop at the size seen at open.
class OpenFile {
 public:
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  std::uint64_t size() const { return size_; }
  unsigned mode() const { return mode_; }  // permission bits
  unsigned owner() const { return owner_; }
  // The rest of the file from where reading stands, read to its end but never past maxBytes
  // (a file that grew since it was opened is still held to the limit).
  std::optional<std::string> readAll(std::size_t maxBytes, std::string& problem);
  // Up to `bytes` from `offset` into `into`: the count read, 0 at the end, -1 on a read error
  // (its reason in `problem`).
  long long readAt(std::uint64_t offset, void* into, std::size_t bytes, std::string& problem);

 private:
  friend std::optional<OpenFile> openFile(const std::filesystem::path&, std::uint64_t, std::string&,
                                          Links);
  explicit OpenFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  unsigned mode_ = 0;
  unsigned owner_ = 0;
};

// Opens a file for reading, or nothing with the reason in `problem`: missing, a directory, a
// named pipe, a device or another non-file (links are followed and their target judged), or
// larger than maxBytes (the limit is named).
std::optional<OpenFile> openFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                 std::string& problem, Links links = Links::Follow);

// For files another library opens by name (the progress store and its side files): the reason
// when something that is not a regular file stands at `file`, nothing when it is one or when
// nothing is there (the library may create it).
std::optional<std::string> notAFileThere(const std::filesystem::path& file);

// The whole file, or nothing with the reason in `problem` (as openFile, or unreadable).
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    std::string& problem);

// Writes `bytes` to a new or existing regular file (a picture the developer asked for), or
// false with the reason in `problem`: a pipe, a device or a directory at the name is refused
// rather than opened in a way that could wait for a reader.
bool writeFile(const std::filesystem::path& file, std::string_view bytes, std::string& problem);

// True when arrays and objects in `text` nest at most maxDepth levels (the outermost one is
// level 1). Strings, and comments when they are allowed, are skipped as the parser skips them,
// so for any text the parser accepts the count is its real nesting.
bool nestingWithin(std::string_view text, int maxDepth, bool allowComments);

struct JsonResult {
  nlohmann::json value;
  std::string problem;  // empty when the text parsed
  bool ok() const { return problem.empty(); }
};

// Parses JSON text in time linear in its length. Syntax errors ("line 3, column 5: ..."),
// numbers no double can hold and nesting deeper than maxDepth all become a problem; nothing is
// thrown.
JsonResult parseJson(std::string_view text, bool allowComments = true,
                     int maxDepth = kMaxJsonDepth);

// A short form of a value for a message: at most maxChars of its JSON text.
std::string brief(const nlohmann::json& value, std::size_t maxChars = 60);

}  // namespace engine::io
