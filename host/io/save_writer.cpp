#include "host/io/save_writer.h"

namespace lk {

namespace {
constexpr size_t kMaxOutcomes = 64;
}

bool SaveWriter::threads_available() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return false;
#else
  return true;
#endif
}

SaveWriter::SaveWriter(std::string path, bool threaded) : path_(std::move(path)), threaded_(threaded) {
  if (threaded_) worker_ = std::thread([this] { run(); });
}

SaveWriter::~SaveWriter() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void SaveWriter::save(std::string bytes) {
  if (!threaded_) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++requested_;
    }
    record(perform({false, std::move(bytes)}));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++requested_;
    if (!queue_.empty() && !queue_.back().removal) queue_.back().bytes = std::move(bytes);
    else queue_.push_back({false, std::move(bytes)});
  }
  wake_.notify_one();
}

void SaveWriter::remove() {
  if (!threaded_) {
    record(perform({true, {}}));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    while (!queue_.empty() && !queue_.back().removal) queue_.pop_back();
    if (queue_.empty() || !queue_.back().removal) queue_.push_back({true, {}});
  }
  wake_.notify_one();
}

void SaveWriter::flush() {
  if (!threaded_) return;
  std::unique_lock<std::mutex> lock(mu_);
  idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

std::vector<SaveWriter::Outcome> SaveWriter::take_outcomes() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Outcome> out;
  out.swap(outcomes_);
  return out;
}

uint64_t SaveWriter::saves_requested() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requested_;
}

uint64_t SaveWriter::saves_written() const {
  std::lock_guard<std::mutex> lock(mu_);
  return written_;
}

SaveWriter::Outcome SaveWriter::perform(const Op& op) {
  Outcome o;
  o.removal = op.removal;
  if (op.removal) {
    o.removed = remove_file(path_);
    remove_file(backup_path(path_));
  } else {
    o.write = write_file_atomic(path_, op.bytes);
  }
  return o;
}

void SaveWriter::record(Outcome o) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!o.removal) ++written_;
  if (outcomes_.size() >= kMaxOutcomes) outcomes_.erase(outcomes_.begin());
  outcomes_.push_back(std::move(o));
}

void SaveWriter::run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) break;  // stop requested and nothing left to write
    Op op = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    Outcome o = perform(op);
    record(std::move(o));
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace lk
