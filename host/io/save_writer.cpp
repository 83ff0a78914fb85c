/*
 * Runs write_file_atomic either on the caller's thread or on one worker thread fed by a queue. In
 * the queued mode submit stores a job and wakes run, which performs the write with the mutex
 * released and keeps the outcome for take_results. The queue, the results, busy_ and stop_ are
 * shared under mutex_; wake_ announces work or a stop, idle_ tells flush that the queue has
 * drained.
 */
#include "host/io/save_writer.h"

namespace lk {

SaveWriter& SaveWriter::shared() {
  static SaveWriter w;
  return w;
}

SaveWriter::~SaveWriter() { set_async(false); }

void SaveWriter::set_async(bool on) {
#ifdef __EMSCRIPTEN__
  on = false;  // no threads in the web build
#endif
  if (on == async_) return;
  if (on) {
    stop_ = false;
    async_ = true;
    worker_ = std::thread([this] { run(); });
    return;
  }
  flush();
  {
    // stop_ changes under the mutex so that the worker cannot miss it between testing its wait
    // condition and going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  async_ = false;
}

WriteResult SaveWriter::submit(const std::string& path, std::string bytes, const WriteOptions& options) {
  if (!async_) return write_file_atomic(path, bytes, options);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool replaced = false;
    // A job being written has already left queue_, so a record submitted for its path meanwhile
    // becomes a separate, later write.
    for (Job& j : queue_)
      if (j.path == path) {
        j.bytes = std::move(bytes);  // a newer record supersedes one still waiting
        // The file the waiting job would have kept is still the one it would have kept.
        j.options.keep_backup = j.options.keep_backup && options.keep_backup;
        replaced = true;
        break;
      }
    if (!replaced) queue_.push_back({path, std::move(bytes), options});
  }
  wake_.notify_one();
  return WriteResult{};
}

void SaveWriter::flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::pair<std::string, WriteResult>> SaveWriter::take_results() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::string, WriteResult>> out;
  out.swap(results_);
  return out;
}

size_t SaveWriter::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + (busy_ ? 1 : 0);
}

void SaveWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) {
      if (stop_) return;
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // Unlocked so that submit need not wait for the disk; busy_ keeps flush waiting for this job.
    lock.unlock();
    WriteResult r = write_file_atomic(job.path, job.bytes, job.options);
    lock.lock();
    busy_ = false;
    results_.emplace_back(job.path, std::move(r));
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace lk
