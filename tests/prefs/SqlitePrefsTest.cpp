// The SQLite store on the disk: persistence and file layout, location, damaged and unreadable
// files, read-only files and failed writes; and the process-wide current store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <random>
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

// Exercises SqlitePrefs against real files in a temporary directory, then the process-wide store
// reached through prefs() and setPrefs(). A typical test prepares the file through a store, RawDb
// or plain bytes, opens a SqlitePrefs on it, and compares the problems it reports, the captured
// log and the values it returns. The inner blocks matter: they close one store before its file is
// read or opened again, so the later checks see what reached the disk. Tests that rest on file
// permissions run the store through runInChild as kNobody, because root is not held back by mode
// bits, and the parent then restores the mode and inspects the files.
class SqlitePrefsFile : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsole(log::Console::Off); }
  // Sets a fixed state rather than the previous one, so whatever runs next in this process logs to
  // stderr.
  void TearDown() override { log::setConsole(log::Console::Stderr); }

  fs::path file() const { return dir.path() / "prefs.db"; }
  testing_support::TempDir dir;
};

// The text prefix replaces the header a SQLite file starts with, and the fixed seed gives the same
// bytes on every run. The size is a minimum: garbage(10) still returns the whole 23-byte prefix.
std::string garbage(std::size_t size) {
  std::string bytes = "this is not a database\n";
  std::mt19937 rng(1234);
  while (bytes.size() < size) bytes += static_cast<char>(rng() & 0xff);
  return bytes;
}

// Masks off the file type, so a directory with st_mode 040700 gives 0700. If stat fails, the
// zeroed struct gives 0, which cannot pass for an expected 0700.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Sets an environment variable for the life of the object, restoring the old value after.
class EnvVar {
 public:
  EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may not stay valid after setenv or unsetenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // A variable that did not exist before is removed again, not left behind as an empty string.
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  // Empty means the variable was not set, which differs from set to an empty string.
  std::optional<std::string> old_;
};

TEST_F(SqlitePrefsFile, ValuesSurviveReopen) {
  {
    SqlitePrefs store(dir.path());
    EXPECT_TRUE(store.persistent());
    store.setInt("coins", -1050);
    store.setInt("lvlsUnlocked", 6);
    store.setString("rated", "false");
    store.setString("rated", "true");
    store.setInt("flip", 3);
    store.setString("flip", "now text");
    store.setString("Mfrstinstall", "done");
  }
  SqlitePrefs store(dir.path());
  EXPECT_FALSE(store.openProblem().has_value());
  // Seven sets touched five distinct keys: writing rated twice and turning flip from a number into
  // text must replace a value, not add another.
  EXPECT_EQ(store.size(), 5u);
  EXPECT_EQ(store.getInt("coins", 0), -1050);
  EXPECT_EQ(store.getInt("lvlsUnlocked", 1), 6);
  EXPECT_EQ(store.getString("rated"), "true");
  EXPECT_EQ(store.getString("flip"), "now text");
  EXPECT_TRUE(store.hasKey("Mfrstinstall"));
}

TEST_F(SqlitePrefsFile, FileLayoutIsTheDocumentedTable) {
  {
    SqlitePrefs store(dir.path());
    store.setInt("coins", 450);
    store.setString("adsbuyed", "no");
    store.setString("k", "x");
    store.setInt("k", 7);
    // A second connection looks at the table while the store is still open, so each set must
    // already be committed, not held back until the store closes.
    RawDb raw(file());
    EXPECT_EQ(raw.one("PRAGMA journal_mode"), "wal");
    std::string sql = raw.one("SELECT sql FROM sqlite_schema WHERE name = 'kv'");
    EXPECT_NE(sql.find("key TEXT PRIMARY KEY NOT NULL"), std::string::npos) << sql;
    EXPECT_NE(sql.find("WITHOUT ROWID"), std::string::npos) << sql;
    // In SQL, joining NULL with || makes the whole result NULL, so the column expected to be empty
    // goes through ifnull. An int row has type 1 and no sval.
    EXPECT_EQ(raw.one("SELECT type || ',' || ival || ',' || ifnull(sval, 'NULL') FROM kv WHERE key "
                      "= 'coins'"),
              "1,450,NULL");
    EXPECT_EQ(raw.one("SELECT type || ',' || ifnull(ival, 'NULL') || ',' || sval FROM kv WHERE key "
                      "= 'adsbuyed'"),
              "2,NULL,no");
    // This key held the text x before it became 7, so the row must change type and also clear its
    // old sval: 1,7,NULL and not 1,7,x.
    EXPECT_EQ(
        raw.one(
            "SELECT type || ',' || ival || ',' || ifnull(sval, 'NULL') FROM kv WHERE key = 'k'"),
        "1,7,NULL");
  }
}

TEST_F(SqlitePrefsFile, ReadsOfAbsentKeysWriteNothing) {
  SqlitePrefs store(dir.path());
  // The second argument is only the answer for an absent key. The row count below shows that
  // asking with a default of 1 does not store that 1.
  EXPECT_EQ(store.getInt("lvlsUnlocked", 1), 1);
  EXPECT_EQ(store.getInt("coins"), 0);
  EXPECT_EQ(store.getString("rated"), "");
  EXPECT_FALSE(store.hasKey("Mfrstinstall"));
  RawDb raw(file());
  EXPECT_EQ(raw.one("SELECT count(*) FROM kv"), "0");
}

TEST_F(SqlitePrefsFile, CreatesMissingDataDirectoriesPrivate) {
  fs::path nested = dir.path() / "a" / "b" / "fletch";
  SqlitePrefs store(nested);
  EXPECT_FALSE(store.openProblem().has_value());
  EXPECT_EQ(store.path(), nested / "prefs.db");
  EXPECT_TRUE(fs::exists(nested / "prefs.db"));
  // Each of the three levels that had to be created is checked, since a private last directory
  // alone would say nothing about its parents.
  EXPECT_EQ(modeOf(dir.path() / "a"), 0700u);
  EXPECT_EQ(modeOf(dir.path() / "a" / "b"), 0700u);
  EXPECT_EQ(modeOf(nested), 0700u);
}

TEST_F(SqlitePrefsFile, LocationFollowsXdgDataHomeThenHome) {
  {
    EnvVar xdg("XDG_DATA_HOME", (dir.path() / "xdg").string());
    EXPECT_EQ(defaultDataDir(), dir.path() / "xdg" / "fletch");
    auto store = openDefaultPrefs();
    EXPECT_EQ(store->path(), dir.path() / "xdg" / "fletch" / "prefs.db");
    store->setInt("coins", 5);
    EXPECT_TRUE(fs::exists(dir.path() / "xdg" / "fletch" / "prefs.db"));
    EXPECT_EQ(modeOf(dir.path() / "xdg" / "fletch"), 0700u);
  }
  {
    // XDG_DATA_HOME has to be unset here, or a value from the environment running the tests would
    // take precedence over HOME.
    EnvVar xdg("XDG_DATA_HOME", std::nullopt);
    EnvVar home("HOME", (dir.path() / "home").string());
    EXPECT_EQ(defaultDataDir(), dir.path() / "home" / ".local" / "share" / "fletch");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", "relative/dir");  // not absolute: ignored, as XDG requires
    EnvVar home("HOME", (dir.path() / "home").string());
    EXPECT_EQ(defaultDataDir(), dir.path() / "home" / ".local" / "share" / "fletch");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", (dir.path() / "xdg").string());
    // The override is the data directory itself: no fletch level is added below it, unlike under
    // XDG_DATA_HOME.
    auto store = openDefaultPrefs(dir.path() / "override");  // --data-dir wins
    EXPECT_EQ(store->path(), dir.path() / "override" / "prefs.db");
    EXPECT_TRUE(fs::exists(dir.path() / "override" / "prefs.db"));
  }
}

TEST_F(SqlitePrefsFile, GarbageFileIsKeptAsideAndReported) {
  const std::string bytes = garbage(5000);
  writeFile(file(), bytes);
  // The capture has to exist before the store is constructed, because the damage is found and
  // logged while opening.
  log::Capture capture;
  {
    SqlitePrefs store(dir.path());
    ASSERT_TRUE(store.openProblem().has_value());
    ASSERT_TRUE(store.brokenCopy().has_value());
    const fs::path broken = *store.brokenCopy();
    EXPECT_EQ(broken.parent_path(), dir.path());
    // rfind with position 0 matches only at the start of the name, so this is a prefix test; what
    // follows the dash is left open.
    EXPECT_EQ(broken.filename().string().rfind("prefs.db.broken-", 0), 0u) << broken;
    // Comparing inside EXPECT_TRUE makes a mismatch print the short message instead of thousands
    // of raw bytes.
    EXPECT_TRUE(readFile(broken) == bytes) << "the kept copy differs";  // untouched
    EXPECT_NE(store.openProblem()->find(file().string()), std::string::npos)
        << *store.openProblem();
    EXPECT_NE(store.openProblem()->find(broken.string()), std::string::npos)
        << *store.openProblem();
    EXPECT_TRUE(capture.contains(log::Level::Error, file().string() + " is damaged"))
        << capture.dump();
    EXPECT_TRUE(capture.contains(log::Level::Error, broken.string())) << capture.dump();
    // A fresh, empty and working store took its place.
    EXPECT_EQ(store.size(), 0u);
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_TRUE(store.persistent());
    store.setInt("coins", 450);
    EXPECT_FALSE(store.writeProblem().has_value());
  }
  // The problem belongs to the opening that found the damage. A second opening meets the fresh
  // file, reports nothing and must not set another copy aside, hence the count of one.
  SqlitePrefs again(dir.path());
  EXPECT_FALSE(again.openProblem().has_value());
  EXPECT_EQ(again.getInt("coins", 0), 450);
  EXPECT_EQ(filesStartingWith(dir.path(), "prefs.db.broken-").size(), 1u);
}

TEST_F(SqlitePrefsFile, BrokenFileTakesItsLogFilesAlong) {
  writeFile(file(), garbage(3000));
  // SQLite finds a log by the database's name, so a log left behind would lie beside the fresh
  // prefs.db as if it belonged to it. It has to move along and keep its suffix after the new name.
  writeFile(dir.path() / "prefs.db-wal", "stale log");
  SqlitePrefs store(dir.path());
  ASSERT_TRUE(store.brokenCopy().has_value());
  EXPECT_EQ(readFile(store.brokenCopy()->string() + "-wal"), "stale log");
  EXPECT_TRUE(store.persistent());
}

TEST_F(SqlitePrefsFile, DamagedPagesAreFoundAndKeptAside) {
  {
    SqlitePrefs store(dir.path());
    // 400 values of 200 bytes are 80000 bytes of text, well over the 32768 that the size check
    // below asks for, so the overwritten range lies inside the file.
    for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(200, 'v'));
  }
  // The store is closed by now. Closing the last connection moves the write-ahead log into the
  // main file, so these bytes include the rows.
  std::string bytes = readFile(file());
  ASSERT_GT(bytes.size(), 8 * 4096u);
  // Overwrites bytes 4096 to 20479 and leaves the first 4096, with the file header, as they were.
  // The file still looks like a database at its start, so the damage has to be found further in.
  for (std::size_t i = 4096; i < 5 * 4096; ++i) bytes[i] = static_cast<char>((i * 37) & 0xff);
  writeFile(file(), bytes);

  log::Capture capture;
  SqlitePrefs store(dir.path());
  ASSERT_TRUE(store.openProblem().has_value()) << capture.dump();
  ASSERT_TRUE(store.brokenCopy().has_value());
  EXPECT_TRUE(readFile(*store.brokenCopy()) == bytes) << "the kept copy differs";
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(capture.contains(log::Level::Error, "is damaged")) << capture.dump();
}

TEST_F(SqlitePrefsFile, ForeignTableLayoutIsKeptAside) {
  {
    RawDb raw(file());
    // This is a sound SQLite database whose kv table merely has other columns, so it must be
    // refused for its layout and not for damage.
    raw.exec("CREATE TABLE kv(name TEXT, value BLOB); INSERT INTO kv VALUES('coins', x'00')");
  }
  SqlitePrefs store(dir.path());
  ASSERT_TRUE(store.openProblem().has_value());
  EXPECT_NE(store.openProblem()->find("unexpected layout"), std::string::npos)
      << *store.openProblem();
  ASSERT_TRUE(store.brokenCopy().has_value());
  // Opened read-only so that looking at the kept copy does not change it.
  RawDb kept(*store.brokenCopy(), /*readOnly=*/true);
  EXPECT_EQ(kept.one("SELECT name FROM kv"), "coins");
  store.setInt("coins", 1);
  EXPECT_FALSE(store.writeProblem().has_value());
}

TEST_F(SqlitePrefsFile, MalformedRowsAreSkippedWithAWarning) {
  {
    SqlitePrefs store(dir.path());
    store.setInt("good", 1);
  }
  {
    RawDb raw(file());
    // Each row breaks one rule: type 9 is neither 1 nor 2, 1099511627776 is 2 to the power 40 and
    // does not fit a 32-bit int, and the last two lack the value their type calls for. They go in
    // through RawDb because the store's own setters give each row a matching value.
    raw.exec(
        "INSERT INTO kv VALUES('unknown type', 9, 1, NULL);"
        "INSERT INTO kv VALUES('too big', 1, 1099511627776, NULL);"
        "INSERT INTO kv VALUES('no int', 1, NULL, NULL);"
        "INSERT INTO kv VALUES('no text', 2, NULL, NULL);");
  }
  log::Capture capture;
  SqlitePrefs store(dir.path());
  EXPECT_FALSE(store.openProblem().has_value());
  EXPECT_EQ(store.getInt("good", 0), 1);
  for (const char* key : {"unknown type", "too big", "no int", "no text"}) {
    EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_TRUE(capture.contains(log::Level::Warning, std::string("'") + key + "'"))
        << capture.dump();
  }
  store.setInt("too big", 5);  // a set repairs the row
  // A second store is opened so that the 5 must come from the file and not from the memory of the
  // first.
  SqlitePrefs again(dir.path());
  EXPECT_EQ(again.getInt("too big", 0), 5);
}

TEST_F(SqlitePrefsFile, UncreatableDataDirFallsBackToMemory) {
  writeFile(dir.path() / "afile", "a file, not a directory");
  // The path leads through a regular file, so creating the directory fails for root as well, and
  // no child process is needed.
  fs::path dataDir = dir.path() / "afile" / "fletch";
  log::Capture capture;
  SqlitePrefs store(dataDir);
  ASSERT_TRUE(store.openProblem().has_value());
  EXPECT_NE(store.openProblem()->find(dataDir.string()), std::string::npos) << *store.openProblem();
  EXPECT_TRUE(
      capture.contains(log::Level::Error, "cannot create the data directory " + dataDir.string()))
      << capture.dump();
  EXPECT_FALSE(store.persistent());
  // The game still works: values are kept for this run, and each unsaved set says so.
  capture.clear();
  store.setInt("coins", 450);
  EXPECT_EQ(store.getInt("coins", 0), 450);
  ASSERT_TRUE(store.writeProblem().has_value());
  EXPECT_TRUE(capture.contains(log::Level::Error, "could not save 'coins'")) << capture.dump();
}

// The store and its side files are opened by name, where a pipe would hold the game for good.
TEST_F(SqlitePrefsFile, APipeOrDeviceInPlaceOfAStoreFileIsLeftAndTheGameRunsFromMemory) {
  // The suffix is appended to prefs.db, device picks a link to a device over a named pipe, and
  // says is the text expected right after the path. For -shm the problem must contain
  // "prefs.db-shm is a device".
  struct Case {
    const char* suffix;
    bool device;
    const char* says;
  };
  const Case cases[] = {{"", false, "is a named pipe"},
                        {"-wal", false, "is a named pipe"},
                        {"-journal", false, "is a named pipe"},
                        {"-shm", true, "is a device"},
                        {"", true, "is a device"}};
  for (const auto& [suffix, device, says] : cases) {
    SCOPED_TRACE(std::string(suffix) + (device ? " device" : " pipe"));
    // Each case gets its own directory, so a pipe or link from one case cannot decide the outcome
    // of the next.
    testing_support::TempDir here;
    const fs::path side = (here.path() / "prefs.db").string() + suffix;
    if (device) {
      // A link to an existing device needs no privileges, whereas creating a device node would.
      fs::create_symlink("/dev/zero", side);
    } else {
      ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
    }
    log::Capture capture;
    SqlitePrefs store(here.path());
    ASSERT_TRUE(store.openProblem().has_value());
    EXPECT_NE(store.openProblem()->find(side.string() + " " + says), std::string::npos)
        << *store.openProblem();
    EXPECT_FALSE(store.persistent());
    store.setInt("coins", 5);
    EXPECT_EQ(store.getInt("coins", 0), 5);
    // is_fifo follows links and is_symlink does not, so the two together cover both kinds of case.
    EXPECT_TRUE(fs::is_fifo(side) || fs::is_symlink(side)) << "the file was replaced";
  }
}

TEST_F(SqlitePrefsFile, NoKnownLocationFallsBackToMemory) {
  SqlitePrefs store(fs::path{});
  ASSERT_TRUE(store.openProblem().has_value());
  store.setString("rated", "false");
  EXPECT_EQ(store.getString("rated"), "false");
  EXPECT_TRUE(store.writeProblem().has_value());
}

TEST_F(SqlitePrefsFile, UnreadableFileIsLeftUntouched) {
  {
    SqlitePrefs store(dir.path());
    store.setInt("coins", 450);
  }
  // Read before the mode drops to 0, after which a parent that is not root could not read the file
  // either.
  const std::string before = readFile(file());
  ASSERT_EQ(::chmod(file().c_str(), 0), 0);
  handToNobody(dir.path());
  ChildOutcome outcome = runInChild(
      [&](ChildChecks& c) {
        log::Capture capture;
        SqlitePrefs store(dir.path());
        c.check(store.openProblem().has_value(), "no open problem reported");
        c.check(!store.brokenCopy().has_value(), "an unreadable file was moved aside");
        c.check(capture.contains(log::Level::Error, "cannot open " + file().string()),
                "no error naming the file: " + capture.dump());
        c.check(!store.hasKey("coins"), "values from an unreadable file");
        store.setInt("coins", 9);
        c.check(store.getInt("coins", 0) == 9, "the game does not keep values in memory");
        c.check(store.writeProblem().has_value(), "an unsaved set was not reported");
      },
      /*asNobody=*/true);
  EXPECT_TRUE(outcome.passed) << outcome.report;
  // The mode comes back before the comparison, so that a parent without root rights can read the
  // file again.
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  EXPECT_TRUE(readFile(file()) == before) << "the unreadable file was changed";
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.db.broken-").empty());
}

TEST_F(SqlitePrefsFile, DamagedFileThatCannotBeMovedIsLeftUntouched) {
  const std::string bytes = garbage(3000);
  writeFile(file(), bytes);
  handToNobody(dir.path());
  // Renaming needs write permission on the directory, not on the file. The damaged file can
  // therefore still be read and recognised, while moving it fails even for the directory's owner.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);  // no renames in the directory
  ChildOutcome outcome = runInChild(
      [&](ChildChecks& c) {
        log::Capture capture;
        SqlitePrefs store(dir.path());
        c.check(store.openProblem().has_value(), "no open problem reported");
        c.check(!store.brokenCopy().has_value(), "claims a kept copy");
        c.check(capture.contains(log::Level::Error, "could not be moved aside"),
                "no error saying so: " + capture.dump());
        store.setInt("coins", 3);
        c.check(store.getInt("coins", 0) == 3, "the game does not keep values in memory");
      },
      /*asNobody=*/true);
  // Restored before the other checks, so the directory can be emptied again whatever they find.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_TRUE(outcome.passed) << outcome.report;
  EXPECT_TRUE(readFile(file()) == bytes) << "the damaged file was changed";
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.db.broken-").empty());
}

TEST_F(SqlitePrefsFile, StoreLockedByAnotherWriterReportsFailedSets) {
  {
    SqlitePrefs store(dir.path());
    store.setInt("coins", 450);
  }
  RawDb other(file());
  // In write-ahead mode this transaction blocks other writers but not readers, which is why the
  // store below still reads 450 while its set fails.
  other.exec("BEGIN EXCLUSIVE; INSERT INTO kv VALUES('other', 1, 1, NULL)");
  log::Capture capture;
  {
    SqlitePrefs store(dir.path());
    EXPECT_EQ(store.getInt("coins", 0), 450) << capture.dump();
    store.setInt("coins", 500);  // waits for the busy timeout, then gives up
    EXPECT_EQ(store.getInt("coins", 0), 500);
    ASSERT_TRUE(store.writeProblem().has_value());
    EXPECT_NE(store.writeProblem()->find("locked"), std::string::npos) << *store.writeProblem();
    EXPECT_TRUE(capture.contains(log::Level::Error, "could not save 'coins'")) << capture.dump();
  }
  other.exec("ROLLBACK");
  SqlitePrefs store(dir.path());
  // The 500 lived only in the memory of the store that failed to save it; closing that store did
  // not write it later. The rollback above freed the lock, so the next set succeeds.
  EXPECT_EQ(store.getInt("coins", 0), 450);
  store.setInt("coins", 600);
  EXPECT_FALSE(store.writeProblem().has_value());
}

TEST_F(SqlitePrefsFile, ReadOnlyFileIsReadAndUnsavedSetsAreReported) {
  {
    SqlitePrefs store(dir.path());
    store.setInt("coins", 450);
    store.setString("rated", "false");
  }
  ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
  handToNobody(dir.path());
  ChildOutcome outcome = runInChild(
      [&](ChildChecks& c) {
        log::Capture capture;
        SqlitePrefs store(dir.path());
        // The && keeps the optional from being dereferenced when no problem was reported; the
        // check then fails with its message.
        c.check(store.openProblem().has_value() &&
                    store.openProblem()->find("read-only") != std::string::npos,
                "no read-only problem reported");
        c.check(capture.contains(log::Level::Error, file().string() + " is read-only"),
                "no error naming the file: " + capture.dump());
        c.check(store.getInt("coins", 0) == 450, "stored coins not read");
        c.check(store.getString("rated") == "false", "stored text not read");
        c.check(!store.persistent(), "a read-only store claims to be persistent");
        // Drops the messages from opening, so the error looked for below must come from the set.
        capture.clear();
        store.setInt("coins", 500);
        c.check(store.getInt("coins", 0) == 500, "the new value is not kept for the run");
        c.check(store.writeProblem().has_value(), "the failed write was not reported");
        c.check(capture.contains(log::Level::Error, "could not save 'coins'"),
                "the failed write was not logged: " + capture.dump());
      },
      /*asNobody=*/true);
  EXPECT_TRUE(outcome.passed) << outcome.report;
  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  SqlitePrefs store(dir.path());
  // The child's 500 was kept for its run only, so the file still holds 450.
  EXPECT_EQ(store.getInt("coins", 0), 450);
}

// A full disk, simulated with a file size limit in a child process (works as root too).
TEST_F(SqlitePrefsFile, FailedWriteIsLoggedKeptInMemoryAndRecovers) {
  // The size limit and the signal setting apply to a whole process, so they are changed in a child
  // and end with it.
  ChildOutcome outcome = runInChild([&](ChildChecks& c) {
    SqlitePrefs store(dir.path());
    store.setInt("a", 1);
    c.check(!store.writeProblem().has_value(), "first write failed");
    std::error_code ec;
    auto walSize = fs::file_size(dir.path() / "prefs.db-wal", ec);
    c.check(!ec, "no log file after a write");
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error the store can report. The
    // signal's default action would end the child instead.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // The limit equals the log's present size, so the next append to it fails. Only the soft limit
    // is lowered: without privileges a process can raise that again up to the hard limit, but not
    // the hard limit itself.
    limit.rlim_cur = static_cast<rlim_t>(walSize);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    log::Capture capture;
    store.setInt("b", 2);
    c.check(store.writeProblem().has_value(), "a write past the size limit was not reported");
    c.check(capture.contains(log::Level::Error, "could not save 'b'"),
            "the failed write was not logged: " + capture.dump());
    c.check(store.getInt("b", 0) == 2, "the value of the failed write is not kept for the run");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // A later successful set must clear the earlier write problem, not just avoid adding a new
    // one.
    store.setInt("c", 3);
    c.check(!store.writeProblem().has_value(),
            "the store did not recover: " + store.writeProblem().value_or(""));
  });
  EXPECT_TRUE(outcome.passed) << outcome.report;
  SqlitePrefs store(dir.path());
  EXPECT_FALSE(store.openProblem().has_value());
  EXPECT_EQ(store.getInt("a", 0), 1);
  // The value of b was kept in memory only. Saving c afterwards does not write it as well, so it
  // is absent from the file.
  EXPECT_FALSE(store.hasKey("b"));
  EXPECT_EQ(store.getInt("c", 0), 3);
}

TEST(Prefs, CurrentStoreIsMemoryUntilOneIsInstalled) {
  // Removes whatever store an earlier test in this process may have installed.
  setPrefs(nullptr);
  PrefsStore& first = prefs();
  EXPECT_NE(dynamic_cast<MemoryPrefs*>(&first), nullptr);
  first.setInt("coins", 3);
  EXPECT_EQ(prefs().getInt("coins", 0), 3);

  auto store = std::make_unique<MemoryPrefs>();
  // The address is taken before the move empties the pointer. Moving a unique_ptr leaves the
  // object where it is, so prefs() must return this same address.
  PrefsStore* raw = store.get();
  setPrefs(std::move(store));
  EXPECT_EQ(&prefs(), raw);
  EXPECT_FALSE(prefs().hasKey("coins"));

  setPrefs(nullptr);  // back to a fresh memory store
  EXPECT_FALSE(prefs().hasKey("coins"));
}

TEST(Prefs, InstalledSqliteStoreIsWhatGameCodeReaches) {
  // There is no fixture here, so the console is switched off and on by hand.
  log::setConsole(log::Console::Off);
  testing_support::TempDir dir;
  setPrefs(openDefaultPrefs(dir.path()));
  prefs().setInt("coins", 450);
  // The new store is opened before it replaces the first, so both are briefly open on one file.
  // The 450 read next must have come from the disk.
  setPrefs(openDefaultPrefs(dir.path()));
  EXPECT_EQ(prefs().getInt("coins", 0), 450);
  EXPECT_FALSE(prefs().openProblem().has_value());
  // Lets go of the SQLite store while its directory still exists; dir is destroyed when the test
  // returns.
  setPrefs(nullptr);
  log::setConsole(log::Console::Stderr);
}

}  // namespace
