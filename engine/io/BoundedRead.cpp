// Bounded file reads and JSON parsing that turn every failure into a message.
#include "engine/io/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::io {

namespace {

struct TooDeep {};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> "line 3, ...".
std::string cleanMessage(const std::string& what) {
  if (const auto at = what.find("at line"); at != std::string::npos) return what.substr(at + 3);
  if (what.starts_with("[json.exception."))
    if (const auto close = what.find("] "); close != std::string::npos)
      return what.substr(close + 2);
  return what;
}

}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    std::string& problem) {
  // O_NONBLOCK: a named pipe put where a file belongs must not stall the game.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    problem = "is a directory, not a file";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    problem = "is " + std::to_string(st.st_size) + " bytes, over the limit of " +
              std::to_string(maxBytes) + " bytes per file";
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  while (true) {
    // One byte past the size seen: a file that grew meanwhile is still held to the limit.
    if (have == out.size()) {
      if (out.size() > maxBytes) break;
      out.resize(out.size() + 4096);
    }
    const ssize_t n = ::read(fd.get(), out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = std::string("cannot be read (") + std::strerror(errno) + ")";
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) {
    problem = "is over the limit of " + std::to_string(maxBytes) + " bytes per file";
    return std::nullopt;
  }
  out.resize(have);
  return out;
}

JsonResult parseJson(std::string_view text, bool allowComments, int maxDepth) {
  JsonResult r;
  // The callback sees every value before it joins the tree, so an absurdly deep document is
  // stopped while the parser (which keeps its own stack on the heap) is still reading it.
  auto guard = [maxDepth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > maxDepth) throw TooDeep{};
    return true;
  };
  try {
    r.value = nlohmann::json::parse(text, guard, true, allowComments);
  } catch (const TooDeep&) {
    r.value = nullptr;
    r.problem = "nests deeper than the limit of " + std::to_string(maxDepth) + " levels";
  } catch (const nlohmann::json::exception& e) {
    r.value = nullptr;
    r.problem = cleanMessage(e.what());
  } catch (const std::bad_alloc&) {
    r.value = nullptr;
    r.problem = "too large to hold in memory";
  }
  return r;
}

std::string brief(const nlohmann::json& value, std::size_t maxChars) {
  std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.size() > maxChars) s = s.substr(0, maxChars > 3 ? maxChars - 3 : 0) + "...";
  return s;
}

}  // namespace engine::io
