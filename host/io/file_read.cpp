/*
 * Reads a regular file into memory through the replaceable file-call table, checking the cap
 * against the reported size and again against the bytes actually read.
 */
#include "host/io/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/io/file_ops.h"

namespace lk {

ReadResult read_file(const std::string& path, size_t max_bytes) {
  const FileOps& io = file_ops();
  ReadResult r;
  auto fail = [&](ReadStatus s, int err, const char* step) {
    r.status = s;
    r.err = err;
    r.error = std::string(step) + " " + path + ": " + std::strerror(err);
    r.bytes.clear();
    return r;
  };
  // O_NONBLOCK: a FIFO planted at the path must not hang the game at open.
  int fd = io.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return fail(errno == ENOENT ? ReadStatus::NotFound : ReadStatus::IoError, errno, "open");
  struct stat st;
  if (io.fstat(fd, &st) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    io.close(fd);
    return fail(ReadStatus::IoError, err, "stat");
  }
  if (!S_ISREG(st.st_mode)) {
    io.close(fd);
    return fail(ReadStatus::IoError, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "read (not a regular file)");
  }
  if (uint64_t(st.st_size) > max_bytes) {
    io.close(fd);
    return fail(ReadStatus::TooLarge, EFBIG, "read");
  }
  // The spare byte lets end of file show without growing: a 100-byte file fills 100 of 101, and
  // the next read returns 0.
  r.bytes.resize(size_t(st.st_size) + 1);
  size_t got = 0;
  while (true) {
    if (got == r.bytes.size()) {
      // The buffer never grows past max_bytes + 1, so filling it proves that the content is over
      // the cap, even if the file grew after fstat.
      if (r.bytes.size() > max_bytes) break;
      r.bytes.resize(std::min(max_bytes + 1, r.bytes.size() * 2 + 64));
    }
    ssize_t n = io.read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      io.close(fd);
      return fail(ReadStatus::IoError, err, "read");
    }
    if (n == 0) break;
    got += size_t(n);
  }
  io.close(fd);
  if (got > max_bytes) return fail(ReadStatus::TooLarge, EFBIG, "read");
  // Cuts off the unused tail, also when the file turned out shorter than fstat said.
  r.bytes.resize(got);
  return r;
}

}  // namespace lk
