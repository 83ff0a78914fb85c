// Saving without stalling a frame: save() hands the bytes to a background thread that writes
// them with write_file_atomic. Saves made while a write is running are coalesced, so only the
// newest record is written next. A crash can lose only saves that were still queued; the file
// on disk is always a complete record (old or new).
// Where threads are missing (a web build without pthreads) every call works synchronously.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/io/save_store.h"

namespace lk {

class SaveWriter {
 public:
  static bool threads_available();

  // `threaded` false: every operation runs inside the call (tests, web builds).
  explicit SaveWriter(std::string path, bool threaded = threads_available());
  ~SaveWriter();  // finishes queued work first
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  const std::string& path() const { return path_; }
  // Queues a write of `bytes` to path(); returns at once.
  void save(std::string bytes);
  // Queues removing path() and its backup (a new game); saves queued before it are dropped,
  // saves queued after it are written after the removal.
  void remove();
  // Waits until everything queued so far is done. Call before reading path().
  void flush();

  struct Outcome {
    bool removal = false;
    WriteResult write;     // for a save
    FileOpResult removed;  // for a removal (of path(); a missing file counts as success)
    bool ok() const { return removal ? (removed.ok || removed.not_found) : write.ok(); }
  };
  // Results of finished operations since the last call, oldest first (bounded to the last 64).
  std::vector<Outcome> take_outcomes();

  uint64_t saves_requested() const;
  uint64_t saves_written() const;  // completed write attempts; lower than requested when coalesced

 private:
  struct Op {
    bool removal = false;
    std::string bytes;
  };
  void run();
  Outcome perform(const Op& op);
  void record(Outcome o);

  std::string path_;
  bool threaded_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Op> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::vector<Outcome> outcomes_;
  uint64_t requested_ = 0;
  uint64_t written_ = 0;
  std::thread worker_;
};

}  // namespace lk
