// A process killed at any moment while saving must leave a complete record behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "host/io/cbor.h"
#include "host/io/save_store.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Two records of different sizes and contents, so that a torn or truncated file, or a mix of
// the two, cannot decode to either.
Record make_record(bool variant) {
  Record r;
  r.type = "SaveData";
  for (const char* name : {"hit_arr", "obj_eff_arr1", "obj_arr", "seen_arr", "code_arr", "door_arr"}) {
    std::vector<bool> flags(105);
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = ((i * 7 + name[0]) % 3 == 0) != variant;
    r.set(name, flags);
  }
  std::vector<int64_t> inv = {0, 0, 0, 0};
  for (int i = 0; i < (variant ? 40 : 10); ++i) inv.push_back(variant ? i : 1000 + i);
  r.set("inv_arr", inv);
  r.set("resume", variant);
  r.set("notes", std::string(variant ? 2400 : 1600, variant ? 'b' : 'a'));
  return r;
}

TEST(SaveCrash, KilledWritersAlwaysLeaveACompleteRecord) {
  char tmpl[] = "/tmp/lk_save_crash_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string path = dir + "/save.txt";
  const Record a = make_record(false);
  const Record b = make_record(true);
  const std::string bytes_a = encode_record(a);
  const std::string bytes_b = encode_record(b);
  ASSERT_TRUE(write_file_atomic(path, bytes_a).ok());

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> pause_us(0, 3000);
  // A fixed number of kills, not a time budget: the outcome must not depend on machine speed.
  // LK_KILL_ROUNDS (scripts/save-torture) asks for a longer run than CI's.
  const char* rounds_env = std::getenv("LK_KILL_ROUNDS");
  const int kKills = rounds_env && std::atoi(rounds_env) > 0 ? std::atoi(rounds_env) : 200;
  int kills = 0;
  int interrupted = 0;  // kills that left a temporary file: the write was cut short
  auto check = [&](const std::string& p, const char* what) {
    ReadResult r = read_file(p);
    ASSERT_TRUE(r.ok()) << what << " after kill " << kills << ": " << r.error;
    CborDecodeResult d = decode_record(r.bytes);
    ASSERT_TRUE(d.ok()) << what << " after kill " << kills << ": " << d.message;
    EXPECT_TRUE(d.record == a || d.record == b) << what << " after kill " << kills;
  };

  while (kills < kKills) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      for (int i = 0; i < 100000; ++i) {
        if (!write_file_atomic(path, i % 2 ? bytes_b : bytes_a).ok()) ::_exit(3);
        if (i == 0) (void)!::write(ready[1], "r", 1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ssize_t got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1) << "writer failed before its first save";
    ::usleep(useconds_t(pause_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own with status " << status;
    ++kills;

    // The file is replaced by rename, so it must exist at every moment; the backup too.
    if (fs::exists(path))
      check(path, "file");
    else
      check(backup_path(path), "backup (file missing)");
    if (fs::exists(backup_path(path))) check(backup_path(path), "backup");
    if (HasFatalFailure()) break;
    interrupted += remove_stale_temp_files(path) > 0;
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_GT(interrupted, 0) << "no kill landed inside a write; the test did not exercise the window";
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"save.txt", "save.txt.bak"}));
  std::printf("kills: %d, inside a write: %d\n", kills, interrupted);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lk
