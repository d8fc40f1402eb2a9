// The SQLite preferences store: opening (with the integrity check and moving a damaged file
// aside), loading every row into the map, and one durable upsert per set.
#include "engine/prefs/SqlitePrefs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"
#include "engine/prefs/PrefsText.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr int kTypeInt = 1;
constexpr int kTypeText = 2;
constexpr int kBusyTimeoutMs = 1000;
// The browser's storage mount has no shared memory for a write-ahead log, and is copied out
// whole after each commit: a plain rollback journal is the mode that fits it.
#ifdef __EMSCRIPTEN__
constexpr const char* kJournalMode = "delete";
constexpr const char* kJournalPragma = "PRAGMA journal_mode=DELETE";
#else
constexpr const char* kJournalMode = "wal";
constexpr const char* kJournalPragma = "PRAGMA journal_mode=WAL";
#endif

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ival INTEGER, sval TEXT) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, ival, sval FROM kv";
constexpr const char* kUpsert =
    "INSERT INTO kv(key, type, ival, sval) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE "
    "SET type = excluded.type, ival = excluded.ival, sval = excluded.sval";

// Results that mean the file's content is broken (rather than the file being out of reach).
bool isDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// SQLite's message, plus the operating system's when it has one ("unable to open database file"
// alone does not tell permission denied from a missing directory).
std::string describe(sqlite3* db, int code) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (db != nullptr) {
    int sys = sqlite3_system_errno(db);
    int primary = code & 0xff;
    if (sys != 0 &&
        (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
         primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
      text += " (";
      text += std::strerror(sys);
      text += ")";
    }
  }
  return text;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool isDir(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Creates the missing directories of dir with mode 0700; existing ones are left as they are.
std::optional<std::string> makePrivateDirs(const fs::path& dir) {
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec).lexically_normal();
  if (ec) return ec.message();
  fs::path current;
  for (const fs::path& part : abs) {
    if (part.empty()) continue;
    current /= part;
    if (isDir(current)) continue;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    int error = errno;
    if (error == EEXIST && isDir(current)) continue;  // made by someone else meanwhile
    if (error == EEXIST) return current.string() + " exists and is not a directory";
    return current.string() + ": " + std::strerror(error);
  }
  return std::nullopt;
}

// Runs a statement that returns one text column per row (pragmas), collecting the rows.
int queryLines(sqlite3* db, const char* sql, std::vector<std::string>& lines) {
  lines.clear();
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    lines.emplace_back(text != nullptr ? text : "");
  }
  sqlite3_finalize(raw);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty view may have one.
  return sqlite3_bind_text64(stmt, index, text.data() != nullptr ? text.data() : "", text.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
  int size = sqlite3_column_bytes(stmt, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

void SqlitePrefs::DbCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}
void SqlitePrefs::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

SqlitePrefs::SqlitePrefs(fs::path dataDir) : dir_(std::move(dataDir)) {
  if (!dir_.empty()) {
    std::error_code ec;
    fs::path absolute = fs::absolute(dir_, ec);
    if (!ec) dir_ = absolute.lexically_normal();
  }
  if (dir_.empty()) {
    workFromMemory("no data directory is known (neither XDG_DATA_HOME nor HOME is set)",
                   "no folder to keep it in was found");
    return;
  }
  path_ = dir_ / kFileName;
  if (auto error = makePrivateDirs(dir_)) {
    workFromMemory("cannot create the data directory " + dir_.string() + ": " + *error,
                   "its folder " + dir_.string() + " cannot be created (" + *error + ")");
    return;
  }

  // The store opens its files by name and would wait for ever on a pipe put in their place.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path side = path_.string() + suffix;
    if (auto why = io::notAFileThere(side)) {
      workFromMemory(side.string() + " " + *why + "; it is left as it is",
                     side.string() + " " + *why);
      return;
    }
  }

  std::string reason;
  OpenResult result = openDatabase(reason);
  if (result == OpenResult::Damaged) {
    const std::string damage = reason;
    closeDatabase(/*checkpoint=*/false);
    std::string moveError;
    if (!moveAside(moveError)) {
      workFromMemory(path_.string() + " is damaged (" + damage +
                         ") and could not be moved aside (" + moveError + "); it is left untouched",
                     path_.string() + " is damaged (" + damage + ") and was left untouched");
      return;
    }
    const std::string broken = brokenCopy_->string();
    result = openDatabase(reason);
    if (result != OpenResult::Ok) {
      closeDatabase(/*checkpoint=*/false);
      workFromMemory(path_.string() + " was damaged (" + damage + ") and moved to " + broken +
                         ", and a new store cannot be started: " + reason,
                     path_.string() + " was damaged (" + damage + ") and was kept as " + broken +
                         "; a new store cannot be started (" + reason + ")");
      return;
    }
    openProblem_ = "Saved progress could not be read: " + path_.string() + " was damaged (" +
                   damage + "). It was kept as " + broken +
                   " and the game starts with empty progress.";
    log::error("prefs: " + path_.string() + " is damaged (" + damage + "); moved it to " + broken +
               " and started with an empty store");
    return;
  }
  if (result == OpenResult::Unavailable) {
    closeDatabase(/*checkpoint=*/false);
    // SQLite's own errno is that of its last attempt (a read-only open of a file that is not
    // there), which would blame a missing file for a folder the player may not write to.
    if (::access(dir_.c_str(), W_OK | X_OK) != 0 && errno == EACCES)
      reason = "the folder " + dir_.string() + " is not writable (" + std::strerror(EACCES) + ")";
    workFromMemory("cannot open " + path_.string() + ": " + reason,
                   path_.string() + " cannot be opened (" + reason + ")");
    return;
  }
  if (readOnly_) {
    unavailableReason_ = "the file is read-only";
    openProblem_ = "Progress cannot be saved: " + path_.string() +
                   " is read-only. Saved progress was read; changes made now are lost when the "
                   "game closes.";
    log::error("prefs: " + path_.string() + " is read-only; changes are kept in memory only");
  }
}

SqlitePrefs::~SqlitePrefs() = default;

SqlitePrefs::OpenResult SqlitePrefs::openDatabase(std::string& reason) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(
      path_.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
      nullptr);
  db_.reset(raw);  // closed even when opening failed
  auto fail = [&](int code) {
    reason = describe(db_.get(), code);
    return isDamage(code) ? OpenResult::Damaged : OpenResult::Unavailable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3* db = db_.get();
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  readOnly_ = sqlite3_db_readonly(db, "main") == 1;

  // The integrity check comes before anything that could write to the file (the journal mode
  // switch rewrites the header), so a damaged file is kept aside exactly as it was found.
  std::vector<std::string> lines;
  if ((rc = queryLines(db, "PRAGMA quick_check", lines)) != SQLITE_OK) return fail(rc);
  if (lines.size() != 1 || lines[0] != "ok") {
    reason = "integrity check failed: " + (lines.empty() ? std::string("no result") : lines[0]);
    return OpenResult::Damaged;
  }

  if (!readOnly_) {
    if ((rc = queryLines(db, kJournalPragma, lines)) != SQLITE_OK) return fail(rc);
    if (lines.empty() || lines[0] != kJournalMode) {
      log::warning("prefs: " + path_.string() + " cannot use write-ahead logging (journal mode " +
                   (lines.empty() ? std::string("unknown") : lines[0]) +
                   "); commits stay durable but are slower");
    }
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
      return fail(rc);
    if ((rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
      return fail(rc);
  } else {
    if ((rc = queryLines(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'kv'",
                         lines)) != SQLITE_OK)
      return fail(rc);
    if (lines.empty()) return OpenResult::Ok;  // a read-only store that was never written
  }

  // Rows are collected first and reach the map only when the whole table was read.
  std::vector<std::pair<std::string, PrefValue>> rows;
  {
    sqlite3_stmt* rawSelect = nullptr;
    rc = sqlite3_prepare_v2(db, kSelectAll, -1, &rawSelect, nullptr);
    std::unique_ptr<sqlite3_stmt, StmtFinalizer> select(rawSelect);
    if (rc != SQLITE_OK) {
      if ((rc & 0xff) == SQLITE_ERROR) {
        reason = "table kv has an unexpected layout: " + describe(db, rc);
        return OpenResult::Damaged;
      }
      return fail(rc);
    }
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      sqlite3_stmt* s = select.get();
      std::string key = columnText(s, 0);
      const char* why = nullptr;
      int type = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int(s, 1) : -1;
      if (type == kTypeInt) {
        sqlite3_int64 value = sqlite3_column_int64(s, 2);
        if (sqlite3_column_type(s, 2) != SQLITE_INTEGER)
          why = "an integer row without an integer";
        else if (value < INT_MIN || value > INT_MAX)
          why = "an integer outside 32 bits";
        else
          rows.emplace_back(std::move(key), static_cast<int>(value));
      } else if (type == kTypeText) {
        if (sqlite3_column_type(s, 3) == SQLITE_NULL)
          why = "a text row without a text";
        else
          rows.emplace_back(std::move(key), columnText(s, 3));
      } else {
        why = "an unknown value type";
      }
      if (why != nullptr) {
        log::warning("prefs: ignoring stored key " + prefs_text::quoted(columnText(s, 0)) + " in " +
                     path_.string() + ": " + why);
      }
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }

  sqlite3_stmt* rawUpsert = nullptr;
  rc = sqlite3_prepare_v2(db, kUpsert, -1, &rawUpsert, nullptr);
  upsert_.reset(rawUpsert);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_ERROR) {
      reason = "table kv has an unexpected layout: " + describe(db, rc);
      return OpenResult::Damaged;
    }
    return fail(rc);
  }
  for (auto& [key, value] : rows) preload(std::move(key), std::move(value));
  return OpenResult::Ok;
}

void SqlitePrefs::closeDatabase(bool checkpoint) {
  upsert_.reset();
  // A damaged file is kept aside as found: no checkpoint may copy the log into it on close.
  if (db_ && !checkpoint)
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  db_.reset();
}

bool SqlitePrefs::moveAside(std::string& error) {
  const std::string stamp = utcStamp();
  fs::path base = path_.string() + ".broken-" + stamp;
  for (int n = 2; pathExists(base) || pathExists(base.string() + "-wal"); ++n) {
    base = path_.string() + ".broken-" + stamp + "-" + std::to_string(n);
  }
  // The log and shared-memory files travel with the main file, so the kept copy opens as it was
  // and the new store does not pick up a stale log.
  std::vector<std::pair<fs::path, fs::path>> moves{{path_, base}};
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::path from = path_.string() + suffix;
    if (pathExists(from)) moves.emplace_back(from, base.string() + suffix);
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (::rename(moves[i].first.c_str(), moves[i].second.c_str()) != 0) {
      error = "cannot rename " + moves[i].first.string() + ": " + std::strerror(errno);
      while (i-- > 0) ::rename(moves[i].second.c_str(), moves[i].first.c_str());
      return false;
    }
  }
  brokenCopy_ = base;
  return true;
}

void SqlitePrefs::workFromMemory(const std::string& reason, const std::string& forPlayer) {
  upsert_.reset();
  db_.reset();
  unavailableReason_ = reason;
  openProblem_ = "Progress cannot be saved: " + forPlayer +
                 ". The game runs, but changes are lost when it closes.";
  log::error("prefs: " + reason + "; preferences are kept in memory only");
}

void SqlitePrefs::reportWriteFailure(const std::string& keys, const std::string& why) {
  writeProblem_ = "could not save " + keys +
                  (path_.empty() ? std::string() : " to " + path_.string()) + ": " + why;
  log::error("prefs: " + *writeProblem_ + "; the value is kept for this run only");
}

void SqlitePrefs::persist(std::string_view key, const PrefValue& value) {
  if (inBatch_) batchKeys_ += (batchKeys_.empty() ? "" : ", ") + prefs_text::quoted(key);
  if (!upsert_) {
    reportWriteFailure(prefs_text::quoted(key), unavailableReason_);
    return;
  }
  if (inBatch_ && batchFailure_) return;  // the batch is lost already; it rolls back whole
  sqlite3_stmt* s = upsert_.get();
  bindText(s, 1, key);
  if (const int* number = std::get_if<int>(&value)) {
    sqlite3_bind_int(s, 2, kTypeInt);
    sqlite3_bind_int(s, 3, *number);
    sqlite3_bind_null(s, 4);
  } else {
    sqlite3_bind_int(s, 2, kTypeText);
    sqlite3_bind_null(s, 3);
    bindText(s, 4, std::get<std::string>(value));
  }
  int rc = sqlite3_step(s);
  std::string why = rc == SQLITE_DONE ? std::string() : describe(db_.get(), rc);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);  // the bound texts are not ours to keep
  if (inBatch_) {
    if (rc != SQLITE_DONE) batchFailure_ = why;
    return;
  }
  if (rc == SQLITE_DONE) {
    writeProblem_.reset();
    return;
  }
  reportWriteFailure(prefs_text::quoted(key), why);
}

void SqlitePrefs::beginBatch() {
  batchKeys_.clear();
  batchFailure_.reset();
  if (!upsert_) return;  // memory only: each set reports itself
  inBatch_ = true;
  const int rc = sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  transactionOpen_ = rc == SQLITE_OK;
  // Another writer holds the store: no set of the batch is tried, and the batch fails whole.
  if (!transactionOpen_) batchFailure_ = describe(db_.get(), rc);
}

void SqlitePrefs::endBatch() {
  if (!inBatch_) return;
  inBatch_ = false;
  if (!transactionOpen_) {
    reportWriteFailure(batchKeys_.empty() ? std::string("an empty batch") : batchKeys_,
                       *batchFailure_);
    return;
  }
  transactionOpen_ = false;
  if (!batchFailure_) {
    const int rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      writeProblem_.reset();
      return;
    }
    batchFailure_ = describe(db_.get(), rc);
  }
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  reportWriteFailure(batchKeys_.empty() ? std::string("an empty batch") : batchKeys_,
                     *batchFailure_);
}

}  // namespace engine
