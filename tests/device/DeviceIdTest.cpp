// The device id: made once, the same on every later start, stored whole, and never fatal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "engine/log/Log.h"
#include "platform/device/DeviceId.h"
#include "tests/support/TempDir.h"

using platform::device::isDeviceId;
using platform::device::deviceIdForRun;
using platform::device::loadOrCreateDeviceId;

namespace {

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

TEST(DeviceId, MadeOnFirstStartAndTheSameEveryStartAfter) {
  testing_support::TempDir dir;
  const auto data = dir.path() / "fletch";  // not there yet
  const auto first = loadOrCreateDeviceId(data);
  EXPECT_TRUE(isDeviceId(first.id)) << first.id;
  EXPECT_TRUE(first.stored);
  EXPECT_EQ(fileText(data / "device-id"), first.id);
  EXPECT_FALSE(std::filesystem::exists(data / "device-id.new"));
  EXPECT_EQ(loadOrCreateDeviceId(data).id, first.id);

  testing_support::TempDir other;
  EXPECT_NE(loadOrCreateDeviceId(other.path()).id, first.id);  // random, not from the machine
}

TEST(DeviceId, AFileThatHoldsNoIdIsReplacedWithAWarning) {
  for (const char* junk : {"", "not an id", "0123456789ABCDEF", "0123456789abcdef0"}) {
    SCOPED_TRACE(junk);
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "device-id") << junk;
    engine::log::Capture log;
    const auto got = loadOrCreateDeviceId(dir.path());
    EXPECT_TRUE(isDeviceId(got.id));
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "not usable"));
    EXPECT_EQ(loadOrCreateDeviceId(dir.path()).id, got.id);
  }
}

// What can stand where the id file (or its temporary) belongs: none holds the start-up up.
TEST(DeviceId, PipesDevicesAndHugeFilesAreReplacedAtOnce) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;  // empty: no warning
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "is a named pipe"},
      {"a link to an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       "is a device"},
      {"20 GiB of nothing",
       [](const fs::path& f) {
         std::ofstream(f) << "0123456789abcdef\n";
         fs::resize_file(f, 20ull << 30);
       },
       "over the limit"},
      {"a pipe where the new file is written",
       [](const fs::path& f) { ASSERT_EQ(::mkfifo((f.string() + ".new").c_str(), 0600), 0); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    c.make(dir.path() / "device-id");
    engine::log::Capture log;
    const auto start = std::chrono::steady_clock::now();
    const auto got = loadOrCreateDeviceId(dir.path());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
    EXPECT_TRUE(isDeviceId(got.id));
    EXPECT_TRUE(got.stored) << log.dump();
    if (*c.says) {
      EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.says)) << log.dump();
    }
    EXPECT_EQ(fileText(dir.path() / "device-id"), got.id);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "device-id.new")));
  }
}

TEST(DeviceId, AnUnwritableDataDirGivesAnIdForThisRunAndAWarning) {
  // A file where the dir should be blocks writing even for root (tests run as root in CI).
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "blocked") << "a file, not a dir";
  engine::log::Capture log;
  const auto got = loadOrCreateDeviceId(dir.path() / "blocked");
  EXPECT_TRUE(isDeviceId(got.id));
  EXPECT_FALSE(got.stored);
  EXPECT_TRUE(log.contains(engine::log::Level::Warning, "cannot be kept")) << log.dump();
  // The run keeps the one it made: the login and the label name the same device.
  const auto forRun = deviceIdForRun(dir.path() / "blocked");
  EXPECT_FALSE(forRun.stored);
  EXPECT_EQ(deviceIdForRun(dir.path() / "blocked").id, forRun.id);
  EXPECT_EQ(log.count("cannot be kept"), 2) << log.dump();
}

}  // namespace
