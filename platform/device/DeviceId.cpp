// Device id file: read, validate, or create atomically with fresh random bits.
#include "platform/device/DeviceId.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace platform::device {

namespace {

constexpr const char* kFileName = "device-id";
// The id and its line end; a longer file is not one this game wrote.
constexpr std::size_t kMaxFileBytes = 64;

// Two 32-bit draws give eight digits each, lowest four bits first: 0x1234abcd becomes "dcba4321".
// The result always passes isDeviceId.
std::string randomId() {
  std::random_device bits;  // the kernel's random source; not seeded from anything of the machine
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(16, '0');
  for (std::size_t i = 0; i < id.size(); i += 8) {
    const unsigned v = bits();
    for (std::size_t k = 0; k < 8; ++k) id[i + k] = kHex[(v >> (4 * k)) & 0xF];
  }
  return id;
}

bool syncPath(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool storeAtomically(const std::filesystem::path& dir, const std::string& id, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto target = dir / kFileName;
  const auto temp = dir / (std::string(kFileName) + ".new");
  // A leftover of an earlier run, or a pipe put there, is removed rather than opened: opening
  // a pipe for writing waits for a reader.
  std::filesystem::remove(temp, ec);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = "cannot write " + temp.string() + " (" + std::strerror(errno) + ")";
    return false;
  }
  const std::string line = id + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool synced = written && ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) {
    *why = (written ? "cannot flush " : "cannot write ") + temp.string();
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    *why = "cannot move it into place: " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  syncPath(dir, O_RDONLY | O_DIRECTORY);  // the rename itself survives a power cut
  return true;
}

}  // namespace

bool isDeviceId(const std::string& text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

DeviceIdResult deviceIdForRun(const std::filesystem::path& dataDir) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, DeviceIdResult> known;
  std::lock_guard lock(mutex);
  if (auto it = known.find(dataDir); it != known.end()) return it->second;
  return known.emplace(dataDir, loadOrCreateDeviceId(dataDir)).first->second;
}

DeviceIdResult loadOrCreateDeviceId(const std::filesystem::path& dataDir) {
  const auto file = dataDir / kFileName;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    std::string problem;
    if (auto text = engine::io::readFile(file, kMaxFileBytes, problem)) {
      const std::string line = text->substr(0, text->find('\n'));
      if (isDeviceId(line)) return {line, true};
      problem = "does not hold an id";
    }
    engine::log::warning("device id in " + file.string() + " is not usable (the file " + problem +
                         "); a new one is made");
  }
  DeviceIdResult made{randomId(), true};
  std::string why;
  if (!storeAtomically(dataDir, made.id, &why)) {
    made.stored = false;
    engine::log::warning("device id cannot be kept (" + why + "); this run uses a new one");
  }
  return made;
}

}  // namespace platform::device
