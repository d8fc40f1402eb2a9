// The device id: made once, the same on every later start, stored whole, and never fatal.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/log/Log.h"
#include "platform/device/DeviceId.h"
#include "tests/support/TempDir.h"

using platform::device::isDeviceId;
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

TEST(DeviceId, AnUnwritableDataDirGivesAnIdForThisRunAndAWarning) {
  // A file where the dir should be blocks writing even for root (tests run as root in CI).
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "blocked") << "a file, not a dir";
  engine::log::Capture log;
  const auto got = loadOrCreateDeviceId(dir.path() / "blocked");
  EXPECT_TRUE(isDeviceId(got.id));
  EXPECT_FALSE(got.stored);
  EXPECT_TRUE(log.contains(engine::log::Level::Warning, "cannot be kept")) << log.dump();
}

}  // namespace
