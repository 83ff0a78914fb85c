#include "host/io/save_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/io/file_ops.h"

namespace lk {
namespace {

constexpr const char* kTempTag = ".tmp-";
constexpr size_t kTempRandom = 6;  // mkstemp's XXXXXX
constexpr size_t kCopyCap = 64u << 20;
constexpr int kMaxAsideNames = 1000;

std::string describe(const char* step, const std::string& path, int err) {
  return std::string(step) + " " + path + ": " + std::strerror(err);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string aside_name(const std::string& path, std::string_view suffix, int n) {
  return path + std::string(suffix) + (n == 0 ? std::string() : "." + std::to_string(n));
}

bool write_all(int fd, std::string_view bytes) {
  const FileOps& io = file_ops();
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = io.write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Writes a complete, flushed file at a name nobody else uses (O_EXCL: fails with EEXIST when the
// name is taken); on failure nothing is left at `path` unless it existed before.
bool write_new_file(const std::string& path, std::string_view bytes) {
  const FileOps& io = file_ops();
  int fd = io.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes) && io.fsync(fd) == 0;
  int saved = errno;
  if (io.close(fd) != 0 && ok) {
    saved = errno;
    ok = false;
  }
  if (!ok) io.unlink(path.c_str());
  errno = saved;
  return ok;
}

std::atomic<bool> g_durable{true};

// Makes path.bak a second name of the current file (or a copy where hard links do not exist),
// so the previous record survives whatever happens to the next one.
bool keep_backup(const std::string& path, const std::string& random) {
  const FileOps& io = file_ops();
  struct stat st;
  if (io.lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  std::string staging = backup_path(path) + kTempTag + random;
  // The staging name is taken only when an interrupted run left it (its random part is the one of
  // the temporary file just made, but the two are removed separately).
  bool linked = io.link(path.c_str(), staging.c_str()) == 0;
  if (!linked && errno == EEXIST) {
    io.unlink(staging.c_str());
    linked = io.link(path.c_str(), staging.c_str()) == 0;
  }
  if (!linked) {
    ReadResult old = read_file(path, kCopyCap);
    if (!old.ok()) return false;
    io.unlink(staging.c_str());
    if (!write_new_file(staging, old.bytes)) return false;
  }
  const bool ok = io.rename(staging.c_str(), backup_path(path).c_str()) == 0;
  // When path.bak already is another name of the same file (a previous write failed at its last
  // rename), rename() succeeds without doing anything and the staging name stays: remove it. The
  // file then had a second name before the link; with one name the rename moved the staging name.
  if (!ok || (linked && st.st_nlink > 1)) io.unlink(staging.c_str());
  return ok;
}

bool sync_folder(const std::string& folder) {
  const FileOps& io = file_ops();
  int fd = io.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder (EINVAL); nothing more can be done there.
  bool ok = io.fsync(fd) == 0 || errno == EINVAL;
  io.close(fd);
  return ok;
}

WriteResult failed(WriteStatus status, const char* step, const std::string& path, int err) {
  WriteResult r;
  r.status = status;
  r.err = err;
  r.error = describe(step, path, err);
  return r;
}

}  // namespace

std::string backup_path(const std::string& path) { return path + ".bak"; }

void set_durable_writes(bool on) { g_durable.store(on); }
bool durable_writes() { return g_durable.load(); }

WriteResult write_file_atomic(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  const FileOps& io = file_ops();
  std::string temp = path + kTempTag + "XXXXXX";
  int fd = io.mkstemp(temp.data());  // close-on-exec
  if (fd < 0) return failed(WriteStatus::CreateFailed, "create temporary for", path, errno);

  auto abandon = [&](WriteStatus status, const char* step, int err, bool close_fd) {
    if (close_fd) io.close(fd);
    io.unlink(temp.c_str());
    return failed(status, step, temp, err);
  };
  if (!write_all(fd, bytes)) return abandon(WriteStatus::WriteFailed, "write", errno, true);
  const bool durable = durable_writes();
  if (durable && io.fsync(fd) != 0) return abandon(WriteStatus::SyncFailed, "fsync", errno, true);
  // No retry on EINTR: Linux has released the descriptor by then.
  if (io.close(fd) != 0) return abandon(WriteStatus::CloseFailed, "close", errno, false);

  WriteResult r;
  if (options.keep_backup) r.backup_kept = keep_backup(path, temp.substr(temp.size() - kTempRandom));
  if (io.rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    io.unlink(temp.c_str());
    WriteResult f = failed(WriteStatus::RenameFailed, "replace", path, err);
    f.backup_kept = r.backup_kept;
    return f;
  }
  if (durable) r.dir_synced = sync_folder(folder_of(path));
  return r;
}

FileOpResult set_aside(const std::string& path, std::string_view suffix) {
  const FileOps& io = file_ops();
  FileOpResult r;
  struct stat st;
  if (io.lstat(path.c_str(), &st) != 0) {
    r.not_found = errno == ENOENT;
    r.err = errno;
    r.error = describe("set aside", path, errno);
    return r;
  }
  for (int n = 0; n < kMaxAsideNames; ++n) {
    std::string target = aside_name(path, suffix, n);
    // link() refuses to replace an existing name, so two runs cannot overwrite each other's
    // set-aside file; where hard links are missing, check first and rename.
    if (io.link(path.c_str(), target.c_str()) == 0) {
      io.unlink(path.c_str());
      r.ok = true;
      r.new_path = target;
      return r;
    }
    if (errno == EEXIST) continue;
    struct stat taken;
    if (io.lstat(target.c_str(), &taken) == 0) continue;
    if (io.rename(path.c_str(), target.c_str()) == 0) {
      r.ok = true;
      r.new_path = target;
      return r;
    }
    r.err = errno;
    r.error = describe("set aside", path, errno);
    return r;
  }
  r.err = EEXIST;
  r.error = describe("set aside (all names taken)", path, EEXIST);
  return r;
}

FileOpResult copy_aside(const std::string& path, std::string_view suffix) {
  const FileOps& io = file_ops();
  FileOpResult r;
  auto fail = [&](const char* step, int err) {
    r.not_found = err == ENOENT;
    r.err = err;
    r.error = describe(step, path, err);
    return r;
  };
  struct stat st;
  if (io.lstat(path.c_str(), &st) != 0) return fail("keep a copy of", errno);
  std::string copy;  // read once, only where links are missing
  bool have_copy = false;
  for (int n = 0; n < kMaxAsideNames; ++n) {
    std::string target = aside_name(path, suffix, n);
    if (io.link(path.c_str(), target.c_str()) == 0) {
      r.ok = true;
      r.new_path = target;
      return r;
    }
    if (errno == EEXIST) continue;
    if (!S_ISREG(st.st_mode)) return fail("keep a copy of", errno);
    if (!have_copy) {
      ReadResult old = read_file(path, kCopyCap);
      if (!old.ok()) return fail("keep a copy of", old.err);
      copy = std::move(old.bytes);
      have_copy = true;
    }
    if (write_new_file(target, copy)) {
      r.ok = true;
      r.new_path = target;
      return r;
    }
    if (errno != EEXIST) return fail("keep a copy of", errno);
  }
  return fail("keep a copy (all names taken) of", EEXIST);
}

FileOpResult remove_file(const std::string& path) {
  FileOpResult r;
  if (file_ops().unlink(path.c_str()) == 0) {
    r.ok = true;
    return r;
  }
  r.not_found = errno == ENOENT;
  r.err = errno;
  r.error = describe("remove", path, errno);
  return r;
}

int remove_stale_temp_files(const std::string& path) {
  const FileOps& io = file_ops();
  std::string folder = folder_of(path);
  std::string name = name_of(path);
  std::string prefixes[] = {name + kTempTag, name + ".bak" + kTempTag};
  DIR* dir = io.opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    for (const auto& prefix : prefixes) {
      if (entry.size() == prefix.size() + kTempRandom && entry.compare(0, prefix.size(), prefix) == 0) {
        if (io.unlink((folder + "/" + entry).c_str()) == 0) ++removed;
        break;
      }
    }
  }
  ::closedir(dir);
  return removed;
}

RecoveredLoad load_with_recovery(const std::string& path, const AcceptRecord& accept, size_t max_bytes) {
  RecoveredLoad r;
  ReadResult main = read_file(path, max_bytes);
  std::string why;
  if (main.ok() && accept(main.bytes, why)) {
    r.status = LoadStatus::Loaded;
    r.bytes = std::move(main.bytes);
    return r;
  }
  const bool missing = main.status == ReadStatus::NotFound;
  const std::string bak_path = backup_path(path);
  ReadResult bak = read_file(bak_path, max_bytes);
  std::string bak_why;
  const bool bak_good = bak.ok() && accept(bak.bytes, bak_why);
  const std::string bak_error =
      bak_good ? std::string() : "backup " + (bak.ok() ? bak_path + ": " + bak_why : bak.error);

  if (missing && !bak_good) {
    // No game; a backup that is there but broken is only worth a line in the log.
    if (bak.status != ReadStatus::NotFound) r.error = bak_error;
    return r;
  }
  r.error = missing ? path + ": missing" : main.ok() ? path + ": " + why : main.error;

  if (!bak_good) {
    r.status = LoadStatus::Unreadable;
    r.error += "; " + bak_error;
    FileOpResult aside = set_aside(path);
    if (aside.ok)
      r.set_aside_to = aside.new_path;
    else
      r.error += "; " + aside.error;
    return r;
  }

  // The backup is good: put its record back under the file's name. The broken file is first
  // kept under another name (a link or a copy), then replaced by one rename, so there is no
  // moment without a good record at the file's name or at the backup's, which is not touched.
  r.status = LoadStatus::LoadedBackup;
  r.main_missing = missing;
  FileOpResult copy;
  if (!missing) {
    copy = copy_aside(path);
    if (copy.ok)
      r.set_aside_to = copy.new_path;
    else
      r.error += "; " + copy.error;
  }
  const WriteOptions no_backup{false};
  WriteResult put = write_file_atomic(path, bak.bytes, no_backup);
  if (!put.ok() && !missing && !copy.ok) {
    // Nothing can be linked to or copied from it and nothing renamed over it (a folder, say):
    // move it out of the way. A crash right after leaves no file and a good backup, which the
    // next start restores.
    FileOpResult aside = set_aside(path);
    if (aside.ok) {
      r.set_aside_to = aside.new_path;
      put = write_file_atomic(path, bak.bytes, no_backup);
    } else {
      r.error += "; " + aside.error;
    }
  }
  r.restored = put.ok();
  if (!put.ok()) r.error += "; restore: " + put.error;
  r.bytes = std::move(bak.bytes);
  return r;
}

}  // namespace lk
