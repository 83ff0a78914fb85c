// The POSIX file calls the save store makes, behind one table so that tests can fail any of
// them (fault injection) without a preloaded library. Production code never changes the table.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace lk {

struct FileOps {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*mkstemp)(char* name_template);  // the descriptor is close-on-exec
  ssize_t (*read)(int fd, void* buf, size_t n);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  int (*fstat)(int fd, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
  DIR* (*opendir)(const char* path);
};

// The calls in use; the real ones unless a test installed others.
const FileOps& file_ops();
const FileOps& real_file_ops();
// Installs `ops` (a test's wrappers); nullptr restores the real calls.
void set_file_ops(const FileOps* ops);

}  // namespace lk
