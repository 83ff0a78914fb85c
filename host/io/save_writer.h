// Writes save records off the frame: SaveGame hands the encoded bytes over and returns; a worker
// thread does the atomic write (temporary file, fsync, rename). Only the newest record per file is
// kept while one is waiting, so a burst of saves costs one write. The file on disk is always a
// complete record (old or new), whatever moment the process dies.
//
// Synchronous by default (the web build has no threads; the headless host wants exact, immediate
// results); the desktop program turns the worker on with set_async(true).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/io/save_store.h"

namespace lk {

class SaveWriter {
 public:
  static SaveWriter& shared();
  ~SaveWriter();

  void set_async(bool on);
  bool async() const { return async_; }

  // Writes `bytes` to `path` atomically: at once when synchronous (the result is returned), or
  // queued for the worker (the returned result is ok; the real one arrives via take_results).
  // A record that replaces one still waiting keeps the backup only if both asked for it.
  WriteResult submit(const std::string& path, std::string bytes, const WriteOptions& options = {});
  // Blocks until every queued write has finished (before reading or deleting a saved file).
  void flush();
  // Results of writes the worker finished since the last call, oldest first.
  std::vector<std::pair<std::string, WriteResult>> take_results();
  size_t pending() const;

 private:
  void run();
  struct Job {
    std::string path, bytes;
    WriteOptions options;
  };
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::vector<std::pair<std::string, WriteResult>> results_;
  std::thread worker_;
  bool async_ = false, busy_ = false, stop_ = false;
};

}  // namespace lk
