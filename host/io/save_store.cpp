#include "host/io/save_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace lk {
namespace {

constexpr const char* kTempTag = ".tmp-";
constexpr size_t kTempRandom = 6;  // mkstemp's XXXXXX
constexpr size_t kBackupCopyCap = 64u << 20;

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

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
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

// Writes a complete, flushed file at a name nobody else uses; the caller renames it into place.
bool write_new_file(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = saved;
  return ok;
}

std::atomic<bool> g_durable{true};

// Makes path.bak a second name of the current file (or a copy where hard links do not exist),
// so the previous record survives whatever happens to the next one.
bool keep_backup(const std::string& path, const std::string& random) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  std::string staging = path + ".bak" + kTempTag + random;
  ::unlink(staging.c_str());
  if (::link(path.c_str(), staging.c_str()) != 0) {
    ReadResult old = read_file(path, kBackupCopyCap);
    if (!old.ok() || !write_new_file(staging, old.bytes)) {
      ::unlink(staging.c_str());
      return false;
    }
  }
  if (::rename(staging.c_str(), backup_path(path).c_str()) != 0) {
    ::unlink(staging.c_str());
    return false;
  }
  return true;
}

bool sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder (EINVAL); nothing more can be done there.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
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

WriteResult write_file_atomic(const std::string& path, std::string_view bytes) {
  std::string temp = path + kTempTag + "XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return failed(WriteStatus::CreateFailed, "create temporary for", path, errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  auto abandon = [&](WriteStatus status, const char* step, int err, bool close_fd) {
    if (close_fd) ::close(fd);
    ::unlink(temp.c_str());
    return failed(status, step, temp, err);
  };
  if (!write_all(fd, bytes)) return abandon(WriteStatus::WriteFailed, "write", errno, true);
  const bool durable = durable_writes();
  if (durable && ::fsync(fd) != 0) return abandon(WriteStatus::SyncFailed, "fsync", errno, true);
  // No retry on EINTR: Linux has released the descriptor by then.
  if (::close(fd) != 0) return abandon(WriteStatus::CloseFailed, "close", errno, false);

  WriteResult r;
  r.backup_kept = keep_backup(path, temp.substr(temp.size() - kTempRandom));
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    WriteResult f = failed(WriteStatus::RenameFailed, "replace", path, err);
    f.backup_kept = r.backup_kept;
    return f;
  }
  if (durable) r.dir_synced = sync_folder(folder_of(path));
  return r;
}

ReadResult read_file(const std::string& path, size_t max_bytes) {
  ReadResult r;
  auto fail = [&](ReadStatus s, int err, const char* step) {
    r.status = s;
    r.err = err;
    r.error = describe(step, path, err);
    r.bytes.clear();
    return r;
  };
  // O_NONBLOCK: a FIFO planted at the path must not hang the game at open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno == ENOENT ? ReadStatus::NotFound : ReadStatus::IoError, errno, "open");
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(ReadStatus::IoError, err, "stat");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(ReadStatus::IoError, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "read (not a regular file)");
  }
  if (uint64_t(st.st_size) > max_bytes) {
    ::close(fd);
    return fail(ReadStatus::TooLarge, EFBIG, "read");
  }
  r.bytes.resize(size_t(st.st_size) + 1);
  size_t got = 0;
  while (true) {
    if (got == r.bytes.size()) {
      if (r.bytes.size() > max_bytes) break;
      r.bytes.resize(std::min(max_bytes + 1, r.bytes.size() * 2 + 64));
    }
    ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(ReadStatus::IoError, err, "read");
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got > max_bytes) return fail(ReadStatus::TooLarge, EFBIG, "read");
  r.bytes.resize(got);
  return r;
}

FileOpResult set_aside(const std::string& path, std::string_view suffix) {
  FileOpResult r;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    r.not_found = errno == ENOENT;
    r.err = errno;
    r.error = describe("set aside", path, errno);
    return r;
  }
  for (int n = 0; n < 1000; ++n) {
    std::string target = path + std::string(suffix) + (n == 0 ? std::string() : "." + std::to_string(n));
    // link() refuses to replace an existing name, so two runs cannot overwrite each other's
    // set-aside file; where hard links are missing, check first and rename.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      r.ok = true;
      r.new_path = target;
      return r;
    }
    if (errno == EEXIST) continue;
    struct stat taken;
    if (::lstat(target.c_str(), &taken) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) {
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

FileOpResult remove_file(const std::string& path) {
  FileOpResult r;
  if (::unlink(path.c_str()) == 0) {
    r.ok = true;
    return r;
  }
  r.not_found = errno == ENOENT;
  r.err = errno;
  r.error = describe("remove", path, errno);
  return r;
}

int remove_stale_temp_files(const std::string& path) {
  std::string folder = folder_of(path);
  std::string name = name_of(path);
  std::string prefixes[] = {name + kTempTag, name + ".bak" + kTempTag};
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    for (const auto& prefix : prefixes) {
      if (entry.size() == prefix.size() + kTempRandom && entry.compare(0, prefix.size(), prefix) == 0) {
        if (::unlink((folder + "/" + entry).c_str()) == 0) ++removed;
        break;
      }
    }
  }
  ::closedir(dir);
  return removed;
}

RecoveredLoad load_with_recovery(const std::string& path, const std::function<bool(const std::string&)>& accept,
                                 size_t max_bytes) {
  RecoveredLoad r;
  ReadResult main = read_file(path, max_bytes);
  if (main.status == ReadStatus::NotFound) return r;
  if (main.ok() && accept(main.bytes)) {
    r.status = LoadStatus::Loaded;
    r.bytes = std::move(main.bytes);
    return r;
  }
  r.error = main.ok() ? path + ": content not accepted" : main.error;
  FileOpResult aside = set_aside(path);
  if (aside.ok)
    r.set_aside_to = aside.new_path;
  else
    r.error += "; " + aside.error;

  ReadResult bak = read_file(backup_path(path), max_bytes);
  if (bak.ok() && accept(bak.bytes)) {
    r.status = LoadStatus::LoadedBackup;
    // Put the recovered record back under its own name so that a crash before the next save
    // does not look like "no game". Only when the broken file is out of the way: otherwise
    // the write would turn the broken file into the backup.
    if (aside.ok) write_file_atomic(path, bak.bytes);
    r.bytes = std::move(bak.bytes);
    return r;
  }
  r.status = LoadStatus::Unreadable;
  r.error += "; backup: " + (bak.ok() ? backup_path(path) + ": content not accepted" : bak.error);
  return r;
}

}  // namespace lk
