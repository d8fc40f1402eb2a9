// A thin SQLite file layer over the default one that notes each sync and each deleted file
// (a finished commit, a removed journal), so the storage mount is copied to IndexedDB once the
// frame that wrote is over. Everything else goes straight to the default layer.
#include "platform/web/StorageSync.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <map>
#include <memory>

#include "engine/log/Log.h"

namespace platform::web {
namespace {

bool g_dirty = false;
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs{};

// Our file record is followed by the default layer's own, in one allocation of szOsFile bytes.
struct WatchedFile {
  sqlite3_file base;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// One copy of the default layer's method table per table seen, with sync noted.
std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>& methodCopies() {
  static std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> copies;
  return copies;
}

sqlite3_file* realOf(sqlite3_file* f) {
  return reinterpret_cast<WatchedFile*>(f)->real();
}
const sqlite3_io_methods* realMethods(sqlite3_file* f) {
  return realOf(f)->pMethods;
}

int watchedSync(sqlite3_file* f, int flags) {
  const int rc = realMethods(f)->xSync(realOf(f), flags);
  if (rc == SQLITE_OK) g_dirty = true;
  return rc;
}

// Every other method forwards to the default layer's file.
template <auto Member, typename... Args>
int forward(sqlite3_file* f, Args... args) {
  return (realMethods(f)->*Member)(realOf(f), args...);
}

const sqlite3_io_methods* watchedMethods(const sqlite3_io_methods* real) {
  auto& copy = methodCopies()[real];
  if (!copy) {
    copy = std::make_unique<sqlite3_io_methods>(*real);
    copy->xClose = forward<&sqlite3_io_methods::xClose>;
    copy->xRead = forward<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
    copy->xWrite = forward<&sqlite3_io_methods::xWrite, const void*, int, sqlite3_int64>;
    copy->xTruncate = forward<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
    copy->xSync = watchedSync;
    copy->xFileSize = forward<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
    copy->xLock = forward<&sqlite3_io_methods::xLock, int>;
    copy->xUnlock = forward<&sqlite3_io_methods::xUnlock, int>;
    copy->xCheckReservedLock = forward<&sqlite3_io_methods::xCheckReservedLock, int*>;
    copy->xFileControl = forward<&sqlite3_io_methods::xFileControl, int, void*>;
    copy->xSectorSize = forward<&sqlite3_io_methods::xSectorSize>;
    copy->xDeviceCharacteristics = forward<&sqlite3_io_methods::xDeviceCharacteristics>;
    // No shared memory, so no write-ahead log: the store keeps a plain journal here.
    copy->iVersion = 1;
    copy->xShmMap = nullptr;
    copy->xShmLock = nullptr;
    copy->xShmBarrier = nullptr;
    copy->xShmUnmap = nullptr;
    copy->xFetch = nullptr;
    copy->xUnfetch = nullptr;
  }
  return copy.get();
}

int watchedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<WatchedFile*>(f);
  file->base.pMethods = nullptr;
  const int rc = g_base->xOpen(g_base, name, file->real(), flags, outFlags);
  if (file->real()->pMethods != nullptr)
    file->base.pMethods = watchedMethods(file->real()->pMethods);
  return rc;
}

int watchedDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = g_base->xDelete(g_base, name, syncDir);
  if (rc == SQLITE_OK) g_dirty = true;
  return rc;
}

}  // namespace

void watchDatabaseWrites() {
  if (g_base != nullptr) return;
  g_base = sqlite3_vfs_find(nullptr);
  if (g_base == nullptr) {
    engine::log::error("storage: SQLite has no file layer; progress cannot be saved");
    return;
  }
  g_vfs = *g_base;
  g_vfs.zName = "fletch-watched";
  g_vfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + g_base->szOsFile;
  g_vfs.xOpen = watchedOpen;
  g_vfs.xDelete = watchedDelete;
  g_vfs.pNext = nullptr;
  sqlite3_vfs_register(&g_vfs, 1);
}

void flushStorage() {
  if (!g_dirty) return;
  g_dirty = false;
  // The page's storage script coalesces copies that overlap and logs a failed one.
  EM_ASM({
    if (Module.fletchStorage) Module.fletchStorage.save();
  });
}

}  // namespace platform::web
