// Whole-file storage for small records (the save file): atomic replacement with a kept backup,
// setting broken files aside, and loading with a recovery that survives a crash at any moment.
// POSIX file calls only (through host/io/file_ops.h), so the same code runs on Emscripten's
// IDBFS/MEMFS (where fsync is a no-op and hard links are missing: copies are made instead).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/io/file_read.h"

namespace lk {

enum class WriteStatus {
  Ok,
  CreateFailed,  // no temporary file could be made in the folder (missing, not writable, ...)
  WriteFailed,   // writing the bytes failed (disk full, I/O error)
  SyncFailed,    // fsync of the new file failed
  CloseFailed,
  RenameFailed,  // the new file could not replace `path` (e.g. `path` is a folder)
};

struct WriteResult {
  WriteStatus status = WriteStatus::Ok;
  int err = 0;              // errno of the failing step
  std::string error;        // "step path: strerror" for the log; empty when Ok
  bool backup_kept = true;  // false when the previous file could not be kept as path.bak
  bool dir_synced = true;   // false when the folder could not be flushed after the rename
  bool ok() const { return status == WriteStatus::Ok; }
};

struct WriteOptions {
  // Keep the file now at `path` as path.bak before replacing it. Set it only when that file is
  // known to hold a good record (it was read and accepted, or written by this program): the
  // backup must never become a copy of a broken file.
  bool keep_backup = true;
};

// Replaces the content of `path` with `bytes` so that at every moment `path` holds either the
// old or the new complete content (never a mix or a truncation), even if the process dies:
// the bytes go to a fresh temporary file in the same folder, which is flushed, closed and
// renamed over `path`; then the folder is flushed. Before the rename the old file is kept as
// path + ".bak" (replacing the previous backup atomically) unless options say otherwise. On
// failure no temporary file is left and `path` is untouched. A failure to keep the backup or to
// flush the folder does not fail the write; it is reported in backup_kept / dir_synced.
WriteResult write_file_atomic(const std::string& path, std::string_view bytes, const WriteOptions& options = {});

// Durability switch of the headless walkthrough runner: with durable writes off,
// write_file_atomic skips the fsync of the new file and of its folder. The temporary file, the
// backup and the atomic rename stay, so a reader still only ever sees whole files; only a power
// cut could lose the newest record. On by default; the desktop and web programs never change it.
void set_durable_writes(bool on);
bool durable_writes();

struct FileOpResult {
  bool ok = false;
  bool not_found = false;  // the file did not exist
  int err = 0;
  std::string error;
  std::string new_path;  // set_aside / copy_aside: where the file (or its copy) went
};

// Renames `path` to path + suffix, or path + suffix + ".1", ".2", ... when that name is taken;
// an existing file is never overwritten.
FileOpResult set_aside(const std::string& path, std::string_view suffix = ".bad");
// Like set_aside, but `path` stays: the new name is a hard link to it, or a flushed copy where
// links are missing (regular files only).
FileOpResult copy_aside(const std::string& path, std::string_view suffix = ".bad");
// Deletes `path`; not_found (and ok false) when there was no file.
FileOpResult remove_file(const std::string& path);

std::string backup_path(const std::string& path);  // path + ".bak"
// Removes temporary files that an interrupted write_file_atomic(path, ...) left in the folder.
// Call before the first write of a run, not while another process writes the same path.
int remove_stale_temp_files(const std::string& path);

// Tells whether a file's content is a good record; sets `why` when it is not.
using AcceptRecord = std::function<bool(const std::string& bytes, std::string& why)>;

// Loading with recovery, as the save file needs it:
//   - `path` readable and accepted -> Loaded;
//   - `path` missing and no good backup -> NotFound ("no game yet", or a reset, which deletes
//     the backup first);
//   - `path` missing or broken and path.bak good -> LoadedBackup: a copy of the broken file is
//     kept as path.bad (.bad.1, ...) and the backup's record is renamed into place over it, so
//     that a crash at any moment leaves either the broken file with its good backup (recovery
//     runs again at the next start) or the recovered record; the backup itself is never touched;
//   - both broken -> Unreadable: `path` is set aside (moved to path.bad) when possible.
enum class LoadStatus { Loaded, LoadedBackup, NotFound, Unreadable };
struct RecoveredLoad {
  LoadStatus status = LoadStatus::NotFound;
  std::string bytes;
  std::string error;          // what was wrong with `path` and with the backup, for the log
  std::string set_aside_to;   // where the broken file (or its copy) went
  bool restored = false;      // LoadedBackup: the backup's record is now at `path` again
  bool main_missing = false;  // LoadedBackup because `path` was missing (an interrupted recovery)
};
RecoveredLoad load_with_recovery(const std::string& path, const AcceptRecord& accept,
                                 size_t max_bytes = kDefaultReadCap);

}  // namespace lk
