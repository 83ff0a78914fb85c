// A file's identity and last change as stat reports them: two equal stamps of a path mean the
// same unchanged file, so what was read or decoded from it can be used again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace lk {

struct FileStamp {
  std::string path;
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = -1, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

inline FileStamp file_stamp(const std::string& path) {
  FileStamp f;
  f.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.device = uint64_t(st.st_dev);
  f.inode = uint64_t(st.st_ino);
  f.size = int64_t(st.st_size);
  f.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

}  // namespace lk
