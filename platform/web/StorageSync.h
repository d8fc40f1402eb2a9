// Keeping the browser's saved storage in step with the progress store: the store's database lives
// on a storage mount that is copied to IndexedDB after each durable write.
#pragma once

namespace platform::web {

// Makes every SQLite database file report its durable writes here. Before any database opens.
void watchDatabaseWrites();

// Copies the storage mount to IndexedDB when something was written since the last copy. Called
// once per frame, after the frame's writes, so a copy never sees a transaction half done.
void flushStorage();

}  // namespace platform::web
