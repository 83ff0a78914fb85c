/*
 * Forwards each entry of the file-call table to its POSIX function and keeps a pointer to the
 * table in use. Callers go through file_ops(), so swapping that pointer redirects their later
 * lookups.
 */
#include "host/io/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace lk {
namespace {

// POSIX open is variadic, so its address does not fit the three-argument pointer in FileOps.
int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int real_mkstemp(char* name_template) { return ::mkostemp(name_template, O_CLOEXEC); }
ssize_t real_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t real_write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int real_fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int real_lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int real_fsync(int fd) { return ::fsync(fd); }
int real_close(int fd) { return ::close(fd); }
int real_rename(const char* from, const char* to) { return ::rename(from, to); }
int real_link(const char* from, const char* to) { return ::link(from, to); }
int real_unlink(const char* path) { return ::unlink(path); }
DIR* real_opendir(const char* path) { return ::opendir(path); }

// Filled by position: the order must follow the members of FileOps.
const FileOps kReal = {real_open,  real_mkstemp, real_read,   real_write, real_fstat,  real_lstat,
                       real_fsync, real_close,   real_rename, real_link,  real_unlink, real_opendir};
// Atomic: the save writer's thread reads it.
std::atomic<const FileOps*> current{&kReal};

}  // namespace

const FileOps& file_ops() { return *current.load(); }
const FileOps& real_file_ops() { return kReal; }
// Stores the pointer, not a copy, so the installed table must outlive its use.
void set_file_ops(const FileOps* ops) { current = ops ? ops : &kReal; }

}  // namespace lk
