// The durable preferences store: SQLite in WAL mode with synchronous=FULL, one row per key and
// one commit per set, so a value whose set returned survives a killed process or a power cut.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/CachedPrefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Reads come from the in-memory map loaded at open; each set also goes to the database.
// Problems with the disk never stop the game: a damaged file is moved aside (never replaced
// silently) and a fresh store is started; a store that cannot be opened at all (no data dir,
// unreadable file, locked) leaves this store working from memory only. Both are logged as errors
// and described by openProblem(); a set that does not reach the disk is logged as an error and
// described by writeProblem(), and its value is still kept in memory for the rest of the run.
class SqlitePrefs final : public CachedPrefs {
 public:
  static constexpr const char* kFileName = "prefs.db";

  // Opens dataDir/prefs.db, creating missing directories with mode 0700. An empty dataDir means
  // no location is known: the store then works from memory only.
  explicit SqlitePrefs(std::filesystem::path dataDir);
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // True when sets are written to a database file (false: memory only, or a read-only file).
  bool persistent() const { return upsert_ != nullptr && !readOnly_; }
  // Where a damaged store file was moved at open, if one was.
  const std::optional<std::filesystem::path>& brokenCopy() const { return brokenCopy_; }

  std::optional<std::string> openProblem() const override { return openProblem_; }
  std::optional<std::string> writeProblem() const override { return writeProblem_; }

 protected:
  void persist(std::string_view key, const PrefValue& value) override;
  // A batch is one IMMEDIATE transaction: one commit (one sync) for all its sets; a set that
  // fails inside it rolls the whole batch back, so the disk never holds half of it.
  void beginBatch() override;
  void endBatch() override;

 private:
  struct DbCloser {
    void operator()(sqlite3* db) const;
  };
  struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  enum class OpenResult { Ok, Damaged, Unavailable };

  OpenResult openDatabase(std::string& reason);
  void closeDatabase(bool checkpoint);
  bool moveAside(std::string& error);
  void workFromMemory(const std::string& reason, const std::string& forPlayer);
  void reportWriteFailure(const std::string& keys, const std::string& why);

  std::filesystem::path dir_;
  std::filesystem::path path_;
  std::unique_ptr<sqlite3, DbCloser> db_;
  std::unique_ptr<sqlite3_stmt, StmtFinalizer> upsert_;  // after db_: finalized first
  bool readOnly_ = false;
  std::string unavailableReason_;
  std::optional<std::string> openProblem_;
  std::optional<std::string> writeProblem_;
  std::optional<std::filesystem::path> brokenCopy_;
  bool inBatch_ = false;
  bool transactionOpen_ = false;
  std::string batchKeys_;                    // quoted, for the message if it fails
  std::optional<std::string> batchFailure_;  // the first set of the batch that failed
};

}  // namespace engine
