// The persistent data folder of the web build: an IDBFS mount filled from IndexedDB before the
// game starts. Writes land in memory; the page's SyncFiles flushes them to IndexedDB.
#pragma once

#include <functional>

namespace lk {

inline constexpr const char* kWebDataDir = "/save";

// Mounts IDBFS at kWebDataDir and loads what IndexedDB holds. `ready(ok)` runs once, from the
// browser's callback, after the folder holds the stored files (ok) or the load failed (ok false:
// the folder is empty, and the page then refuses every flush so the defaults a fresh start writes
// never replace the player's stored progress). The page is told the outcome through
// Module.onStorageReady(ok, folder).
void mount_persistent_folder(std::function<void(bool ok)> ready);
// Whether the folder was loaded from IndexedDB (false before ready and after a failed load).
bool persistent_folder_loaded();

}  // namespace lk
