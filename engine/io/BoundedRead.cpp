// Bounded file reads and JSON parsing that turn every failure into a message.
#include "engine/io/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace engine::io {

namespace {

std::string withErrno(const char* what) {
  return std::string(what) + " (" + std::strerror(errno) + ")";
}

// Judged on the file's kind alone, so the same words come from stat and from fstat.
std::optional<std::string> notAFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory, not a file";
  if (S_ISFIFO(st.st_mode)) return "is a named pipe, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return std::nullopt;
}

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

std::string overLimit(unsigned long long size, unsigned long long maxBytes) {
  return "is " + std::to_string(size) + " bytes, over the limit of " + std::to_string(maxBytes) +
         " bytes per file";
}

// "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> "line 3, ...".
std::string cleanMessage(const std::string& what) {
  if (const auto at = what.find("at line"); at != std::string::npos) return what.substr(at + 3);
  if (what.starts_with("[json.exception."))
    if (const auto close = what.find("] "); close != std::string::npos)
      return what.substr(close + 2);
  return what;
}

}  // namespace

OpenFile::OpenFile(OpenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      mode_(other.mode_),
      owner_(other.owner_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    mode_ = other.mode_;
    owner_ = other.owner_;
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

long long OpenFile::readAt(std::uint64_t offset, void* into, std::size_t bytes,
                           std::string& problem) {
  if (offset >= size_) return 0;
  if (bytes > size_ - offset) bytes = static_cast<std::size_t>(size_ - offset);
  for (;;) {
    const ssize_t n = ::pread(fd_, into, bytes, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    problem = withErrno("cannot be read");
    return -1;
  }
}

std::optional<OpenFile> openFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                 std::string& problem, Links links) {
  // The kind is checked before the open as well as after it: opening a device or a pipe can
  // itself wait or have effects, and the second check covers a swap in between.
  const bool follow = links == Links::Follow;
  struct stat before {};
  if ((follow ? ::stat(file.c_str(), &before) : ::lstat(file.c_str(), &before)) != 0) {
    problem = withErrno("cannot be opened");
    return std::nullopt;
  }
  if (!follow && S_ISLNK(before.st_mode)) {
    problem = "is a symbolic link, which is not followed here";
    return std::nullopt;
  }
  if (auto why = notAFile(before)) {
    problem = *why;
    return std::nullopt;
  }
  // O_NONBLOCK: should a named pipe take the file's place after the check, the open returns.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    problem = withErrno("cannot be opened");
    return std::nullopt;
  }
  OpenFile opened(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = withErrno("cannot be read");
    return std::nullopt;
  }
  if (auto why = notAFile(st)) {
    problem = *why;
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    problem = overLimit(static_cast<unsigned long long>(st.st_size), maxBytes);
    return std::nullopt;
  }
  opened.size_ = static_cast<std::uint64_t>(st.st_size);
  opened.mode_ = st.st_mode & 07777;
  opened.owner_ = st.st_uid;
  return opened;
}

std::optional<std::string> OpenFile::readAll(std::size_t maxBytes, std::string& problem) {
  const std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(size_, maxBytes));
  std::string out;
  // Room for the size seen and one byte to find the end: a secret read here is never copied
  // into a larger buffer and left behind in the old one.
  out.reserve(expected + 1);
  out.resize(expected);
  std::size_t have = 0;
  while (true) {
    if (have == out.size()) {
      if (out.size() > maxBytes) break;
      out.resize(std::min(have == expected ? have + 1 : have * 2 + 4096, maxBytes + 1));
    }
    const ssize_t n = ::read(fd_, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = withErrno("cannot be read");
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

std::optional<std::string> notAFileThere(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) return notAFile(st);
  if (errno == ENOENT) {
    // A dangling link would be created through, somewhere the link chooses.
    if (::lstat(file.c_str(), &st) == 0) return "is a link to nothing";
    return std::nullopt;
  }
  return withErrno("cannot be looked at");
}

std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    std::string& problem) {
  auto opened = openFile(file, maxBytes, problem);
  if (!opened) return std::nullopt;
  return opened->readAll(maxBytes, problem);
}

bool writeFile(const std::filesystem::path& file, std::string_view bytes, std::string& problem) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (auto why = notAFile(st)) {
      problem = *why;
      return false;
    }
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    problem = withErrno("cannot be written");
    return false;
  }
  const Closer held{fd};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
    return false;
  }
  if (::ftruncate(fd, 0) != 0) {
    problem = withErrno("cannot be written");
    return false;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = withErrno("cannot be written");
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool nestingWithin(std::string_view text, int maxDepth, bool allowComments) {
  int depth = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && allowComments && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && allowComments && i + 1 < n && text[i + 1] == '*') {
      const auto end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return true;  // the parser refuses the open comment
      i = end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

JsonResult parseJson(std::string_view text, bool allowComments, int maxDepth) {
  JsonResult r;
  // Nesting is counted before the parse: the parser's own callback would make the parse
  // quadratic (it rescans each finished container), and without a limit the recursive walks
  // over the result could run out of stack.
  if (!nestingWithin(text, maxDepth, allowComments)) {
    r.value = nullptr;
    r.problem = "nests deeper than the limit of " + std::to_string(maxDepth) + " levels";
    return r;
  }
  try {
    r.value = nlohmann::json::parse(text, nullptr, true, allowComments);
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
