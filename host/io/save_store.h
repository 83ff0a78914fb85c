// Whole-file storage for small records (the save file): atomic replacement with a kept backup,
// reads that tell "no file" from "file I cannot read", and setting broken files aside.
// POSIX file calls only, so the same code runs on Emscripten's IDBFS/MEMFS (where fsync is a
// no-op and hard links are missing: the backup is then copied).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lk {

constexpr size_t kDefaultReadCap = 1u << 20;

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

// Replaces the content of `path` with `bytes` so that at every moment `path` holds either the
// old or the new complete content (never a mix or a truncation), even if the process dies:
// the bytes go to a fresh temporary file in the same folder, which is flushed, closed and
// renamed over `path`; then the folder is flushed. Before the rename the old file is kept as
// path + ".bak" (replacing the previous backup atomically). On failure the temporary file is
// removed and `path` is untouched. A failure to keep the backup or to flush the folder does
// not fail the write; it is reported in backup_kept / dir_synced.
WriteResult write_file_atomic(const std::string& path, std::string_view bytes);

// Durability switch of the headless walkthrough runner: with durable writes off,
// write_file_atomic skips the fsync of the new file and of its folder. The temporary file, the
// backup and the atomic rename stay, so a reader still only ever sees whole files; only a power
// cut could lose the newest record. On by default; the desktop and web programs never change it.
void set_durable_writes(bool on);
bool durable_writes();

enum class ReadStatus { Ok, NotFound, IoError, TooLarge };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;  // content when Ok
  int err = 0;
  std::string error;  // for the log; empty when Ok
  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the whole file. NotFound only when the file does not exist (ENOENT); every other
// failure, including a folder or another non-regular file at `path` and missing permission,
// is IoError. Content longer than max_bytes gives TooLarge (and no bytes).
ReadResult read_file(const std::string& path, size_t max_bytes = kDefaultReadCap);

struct FileOpResult {
  bool ok = false;
  bool not_found = false;  // the file did not exist
  int err = 0;
  std::string error;
  std::string new_path;  // set_aside: where the file went
};

// Renames `path` to path + suffix, or path + suffix + ".1", ".2", ... when that name is taken;
// an existing file is never overwritten.
FileOpResult set_aside(const std::string& path, std::string_view suffix = ".bad");
// Deletes `path`; not_found (and ok false) when there was no file.
FileOpResult remove_file(const std::string& path);

std::string backup_path(const std::string& path);  // path + ".bak"
// Removes temporary files that an interrupted write_file_atomic(path, ...) left in the folder.
// Call before the first write of a run, not while another process writes the same path.
int remove_stale_temp_files(const std::string& path);

// Loading with recovery, as the save file needs it:
//   - `path` readable and accepted by `accept` -> Loaded;
//   - `path` missing -> NotFound (the backup is not consulted: a missing file means "no game",
//     e.g. after a reset);
//   - otherwise `path` is set aside (".bad") and path.bak is tried -> LoadedBackup or Unreadable.
enum class LoadStatus { Loaded, LoadedBackup, NotFound, Unreadable };
struct RecoveredLoad {
  LoadStatus status = LoadStatus::NotFound;
  std::string bytes;
  std::string error;  // what was wrong with `path` (and the backup), for the log
  std::string set_aside_to;
};
RecoveredLoad load_with_recovery(const std::string& path, const std::function<bool(const std::string&)>& accept,
                                 size_t max_bytes = kDefaultReadCap);

}  // namespace lk
