// File calls that fail on demand, installed through set_file_ops: the k-th call (of all calls,
// or of one kind) fails once with a chosen errno, writes short, or fails from then on, which is
// what a process killed at that moment leaves behind (nothing after it happens).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/io/file_ops.h"

namespace lk::test {

class FaultOps {
 public:
  enum class Mode { Off, FailOnce, ShortWrite, Crash };
  enum Kind { Open, Mkstemp, Read, Write, Fstat, Lstat, Fsync, Close, Rename, Link, Unlink, Opendir, kKinds };
  static constexpr const char* kNames[kKinds] = {"open",  "mkstemp", "read",   "write", "fstat",  "lstat",
                                                 "fsync", "close",   "rename", "link",  "unlink", "opendir"};

  // Call number `at` (1-based) of `kind` (or of every kind when kind is kKinds) misbehaves.
  static void arm(Mode mode, long at, int err = EIO, int kind = kKinds) {
    state() = State{};
    state().mode = mode;
    state().at = at;
    state().err = err;
    state().kind = kind;
    set_file_ops(&table());
  }
  // Every fsync takes `us` microseconds longer (a slow disk), with no failures.
  static void slow_fsync(unsigned us) {
    state() = State{};
    state().fsync_delay_us = us;
    set_file_ops(&table());
  }
  static void disarm() {
    set_file_ops(nullptr);
    state().mode = Mode::Off;
  }
  static long calls() { return state().count; }  // calls counted so far
  static bool hit() { return state().hit; }      // the armed call was reached
  static int hit_kind() { return state().hit_kind; }

 private:
  struct State {
    Mode mode = Mode::Off;
    long at = 0, count = 0;
    int err = EIO, kind = kKinds, hit_kind = -1;
    bool hit = false, crashed = false;
    unsigned fsync_delay_us = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  // true when this call must fail (errno set).
  static bool fails(int kind, bool* short_write = nullptr) {
    State& s = state();
    if (s.mode == Mode::Off) return false;
    if (s.crashed) {
      errno = EIO;
      return true;
    }
    if (s.kind != kKinds && s.kind != kind) return false;
    if (++s.count != s.at) return false;
    s.hit = true;
    s.hit_kind = kind;
    if (s.mode == Mode::ShortWrite) {
      if (kind != Write || !short_write) return false;
      *short_write = true;
      return false;
    }
    if (s.mode == Mode::Crash) s.crashed = true;
    errno = s.err;
    return true;
  }
  static const FileOps& table() {
    static const FileOps t = {
        [](const char* p, int f, mode_t m) { return fails(Open) ? -1 : real_file_ops().open(p, f, m); },
        [](char* t) { return fails(Mkstemp) ? -1 : real_file_ops().mkstemp(t); },
        [](int fd, void* b, size_t n) -> ssize_t { return fails(Read) ? -1 : real_file_ops().read(fd, b, n); },
        [](int fd, const void* b, size_t n) -> ssize_t {
          bool short_write = false;
          if (fails(Write, &short_write)) return -1;
          return real_file_ops().write(fd, b, short_write && n > 1 ? n / 2 : n);
        },
        [](int fd, struct stat* st) { return fails(Fstat) ? -1 : real_file_ops().fstat(fd, st); },
        [](const char* p, struct stat* st) { return fails(Lstat) ? -1 : real_file_ops().lstat(p, st); },
        [](int fd) {
          if (state().fsync_delay_us) ::usleep(state().fsync_delay_us);
          return fails(Fsync) ? -1 : real_file_ops().fsync(fd);
        },
        [](int fd) {
          // A failing close still releases the descriptor, as on Linux.
          if (fails(Close)) {
            int e = errno;
            real_file_ops().close(fd);
            errno = e;
            return -1;
          }
          return real_file_ops().close(fd);
        },
        [](const char* a, const char* b) { return fails(Rename) ? -1 : real_file_ops().rename(a, b); },
        [](const char* a, const char* b) { return fails(Link) ? -1 : real_file_ops().link(a, b); },
        [](const char* p) { return fails(Unlink) ? -1 : real_file_ops().unlink(p); },
        [](const char* p) -> DIR* { return fails(Opendir) ? nullptr : real_file_ops().opendir(p); },
    };
    return t;
  }
};

// Disarms when the scope ends, also when an assertion returns early.
struct FaultScope {
  ~FaultScope() { FaultOps::disarm(); }
};

}  // namespace lk::test
