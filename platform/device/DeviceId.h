// A stable id for this installation, kept in the data dir: random on first start, never read
// from the machine (no serial, no MAC, no machine-id), so it cannot follow the player elsewhere.
#pragma once

#include <filesystem>
#include <string>

namespace platform::device {

// 16 lower-case hex digits, the shape of a phone's own id.
bool isDeviceId(const std::string& text);

struct DeviceIdResult {
  std::string id;
  bool stored = true;  // false: the data dir could not keep it, so it lasts this run only
};

// Reads `<dataDir>/device-id`, or makes and stores one (written to a temporary file, flushed,
// then renamed into place, so a crash never leaves a half-written id). A file that does not
// hold an id is replaced, with a warning. Never fails: a dir that cannot be written gives an
// id for this run and a warning.
// The device id of this run: the first answer of loadOrCreateDeviceId for the folder, kept in
// memory, so that when the folder cannot keep a new id every part of the game (the login, the
// push registration, the debug label) still names one device for the whole run.
DeviceIdResult deviceIdForRun(const std::filesystem::path& dataDir);

DeviceIdResult loadOrCreateDeviceId(const std::filesystem::path& dataDir);

}  // namespace platform::device
