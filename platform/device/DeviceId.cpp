// Device id file: read, validate, or create atomically with fresh random bits.
#include "platform/device/DeviceId.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "engine/log/Log.h"

namespace platform::device {

namespace {

constexpr const char* kFileName = "device-id";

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

// The temporary file sits in the same directory as the target, so the rename stays within one file
// system and replaces an old id in a single step.
bool storeAtomically(const std::filesystem::path& dir, const std::string& id, std::string* why) {
  std::error_code ec;
  // The error is not checked here: if the directory is missing, opening the file below fails and
  // reports it.
  std::filesystem::create_directories(dir, ec);
  const auto target = dir / kFileName;
  const auto temp = dir / (std::string(kFileName) + ".new");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << id << '\n';
    out.flush();
    if (!out) {
      *why = "cannot write " + temp.string();
      return false;
    }
  }
  // Must come before the rename, or a power cut could leave the final name on a file whose content
  // never reached the disk. The stream is closed by then, as its block has ended.
  if (!syncPath(temp, O_RDONLY)) {
    *why = "cannot flush " + temp.string();
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    *why = "cannot move it into place: " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  // The result is ignored because the id is already in place.
  syncPath(dir, O_RDONLY | O_DIRECTORY);  // the rename itself survives a power cut
  return true;
}

}  // namespace

bool isDeviceId(const std::string& text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

DeviceIdResult loadOrCreateDeviceId(const std::filesystem::path& dataDir) {
  const auto file = dataDir / kFileName;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file);
    std::string text;
    // getline drops the newline that storeAtomically wrote. An unreadable file gives empty text,
    // which fails the check and leads to a new id.
    std::getline(in, text);
    if (isDeviceId(text)) return {text, true};
    engine::log::warning("device id in " + file.string() + " is not usable; a new one is made");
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
