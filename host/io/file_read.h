// Reading a whole file from outside (saves, sounds, pictures, local catalogues) with a size cap,
// telling "no such file" apart from "a file I cannot read".
#pragma once

#include <cstddef>
#include <string>

namespace lk {

constexpr size_t kDefaultReadCap = 1u << 20;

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
// is IoError. Content longer than max_bytes gives TooLarge (and no bytes). A FIFO at the path
// does not block.
ReadResult read_file(const std::string& path, size_t max_bytes = kDefaultReadCap);

}  // namespace lk
