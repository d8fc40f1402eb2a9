// Batches of the store: several sets that reach the disk in one commit or not at all, seen by
// another connection only once the batch ends; and a folder the player may not write to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/prefs/ChildProcess.h"
#include "tests/prefs/RawDb.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace prefs_testing;
namespace fs = std::filesystem;

namespace {

// Tests write through a store in a temporary folder and then look at the same database file
// through a separate raw connection, which sees only what has been committed. They cover a batch
// that succeeds, one that meets a database locked by someone else, and a folder without write
// permission, tried in a child process. Console logging is off during each test and goes back to
// stderr afterwards.
class PrefsBatch : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsole(log::Console::Off); }
  void TearDown() override { log::setConsole(log::Console::Stderr); }
  fs::path file() const { return dir.path() / "prefs.db"; }
  // Numbers and strings sit in separate columns; coalesce picks the one that is filled, so 400
  // reads back as "400". A key that was never saved gives "<no row>".
  std::string onDisk(const std::string& key) {
    RawDb raw(file(), /*readOnly=*/true);
    return raw.one("SELECT coalesce(ival, sval) FROM kv WHERE key = '" + key + "'");
  }
  testing_support::TempDir dir;
};

TEST_F(PrefsBatch, SetsReachTheDiskTogetherWhenTheBatchEnds) {
  SqlitePrefs store(dir.path());
  store.setInt("coins", 100);
  store.batch([&] {
    store.setInt("coins", 400);
    store.setString("rated", "true");
    store.batch([&] { store.setInt("lvlsUnlocked", 5); });  // joins the outer batch
    EXPECT_EQ(store.getInt("coins", 0), 400) << "reads inside see the batch";
    EXPECT_EQ(onDisk("coins"), "100") << "another reader sees nothing of an open batch";
    // The inner batch has already returned here, so its end must not commit anything by itself.
    EXPECT_EQ(onDisk("lvlsUnlocked"), "<no row>");
  });
  EXPECT_FALSE(store.writeProblem().has_value());
  EXPECT_EQ(onDisk("coins"), "400");
  EXPECT_EQ(onDisk("rated"), "true");
  EXPECT_EQ(onDisk("lvlsUnlocked"), "5");

  MemoryPrefs memory;  // the in-memory store keeps the same contract
  memory.batch([&] { memory.setInt("coins", 7); });
  EXPECT_EQ(memory.getInt("coins", 0), 7);
}

TEST_F(PrefsBatch, ALockedStoreLosesTheWholeBatchAndSaysWhichKeys) {
  { SqlitePrefs(dir.path()).setInt("coins", 100); }
  // The table and coins = 100 are already on disk, and the store that wrote them is closed. This
  // connection then holds an exclusive lock until the ROLLBACK, so the batch below cannot commit.
  RawDb other(file());
  other.exec("BEGIN EXCLUSIVE; INSERT INTO kv VALUES('other', 1, 1, NULL)");
  log::Capture capture;
  {
    SqlitePrefs store(dir.path());
    store.batch([&] {
      store.setInt("coins", 400);
      store.setInt("world2Unlock", 1);
    });
    EXPECT_EQ(store.getInt("coins", 0), 400) << "kept for this run";
    ASSERT_TRUE(store.writeProblem().has_value());
    EXPECT_TRUE(capture.contains(log::Level::Error, "could not save 'coins', 'world2Unlock'"))
        << capture.dump();
  }
  other.exec("ROLLBACK");
  // A fresh store after the lock is gone knows nothing of the values the first one kept in memory,
  // so it shows what really reached the disk: the old 100 and no world2Unlock.
  SqlitePrefs store(dir.path());
  EXPECT_EQ(store.getInt("coins", 0), 100);
  EXPECT_FALSE(store.hasKey("world2Unlock")) << "half a purchase reached the disk";
}

TEST_F(PrefsBatch, AFolderThePlayerMayNotWriteIsNamedAsSuch) {
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  // Mode 0555 lets the folder be read and entered but not written. Root ignores these bits, so the
  // tree is handed to another user and the child switches to that user before opening the store.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  handToNobody(dir.path());
  // The checks go through c because they run in a forked child: a gtest failure there would not
  // reach this process, while the collected text comes back in outcome.report.
  ChildOutcome outcome = runInChild(
      [&](ChildChecks& c) {
        log::Capture capture;
        SqlitePrefs store(locked);
        c.check(store.openProblem().has_value(), "no open problem reported");
        c.check(capture.contains(log::Level::Error, "the folder " + locked.string() +
                                                        " is not writable (Permission denied)"),
                "the message does not say the folder is not writable: " + capture.dump());
        c.check(!capture.contains("No such file"), "blames a missing file: " + capture.dump());
      },
      /*asNobody=*/true);
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

}  // namespace
