// The save file against damage, failing file calls and processes killed while saving or while
// recovering a damaged save at start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "core_fixture.h"
#include "game/core/save_record.h"
#include "host/io/cbor.h"
#include "host/io/file_ops.h"
#include "host/io/save_writer.h"
#include "tests/host/io/fault_ops.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const std::string& path) { return read_file(path, kMaxSaveBytes).bytes; }
void put(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(write_file_atomic(path, bytes, WriteOptions{false}).ok());
  ::unlink(backup_path(path).c_str());  // callers set the backup themselves
}
bool decodes(const std::string& bytes, Global::SaveData* out = nullptr) {
  Global::SaveData d;
  std::string why;
  const bool ok = decode_save(bytes, 104, d, why);
  if (ok && out) *out = d;
  return ok;
}
Global::SaveData progress_with(int item) {
  Global::SaveData d;
  d.obj_arr[size_t(item)] = true;
  d.inv_arr = {0, 0, 0, 0, item};
  d.resume = true;
  return d;
}
int item_of(const Global::SaveData& d) { return d.inv_arr.size() == 5 ? d.inv_arr[4] : -1; }
std::vector<std::string> stray_files(const std::string& path) {
  std::vector<std::string> out;
  const fs::path p(path);
  for (const auto& e : fs::directory_iterator(p.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(p.filename().string() + ".", 0) == 0 && name.find(".tmp-") != std::string::npos) out.push_back(name);
  }
  return out;
}

class SaveRecovery : public CoreFixture {
 protected:
  void TearDown() override {
    FaultOps::disarm();
    CoreFixture::TearDown();
  }
  // Writes progress `item` as the save and progress `bak_item` as its backup.
  void plant(const std::string& main_bytes, int bak_item) {
    put(save_path(), main_bytes);
    ASSERT_TRUE(
        write_file_atomic(backup_path(save_path()), encode_save(progress_with(bak_item)), WriteOptions{false}).ok());
  }
};

TEST_F(SaveRecovery, EveryBitFlipIsRefusedAndRecordsWithoutTheCheckStillLoad) {
  const std::string good = encode_save(progress_with(7));
  ASSERT_TRUE(decodes(good));
  int accepted = 0;
  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::string flipped = good;
    flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
    accepted += decodes(flipped);
  }
  EXPECT_EQ(accepted, 0) << "of " << good.size() * 8 << " single-bit flips";

  // A record written before the check existed: the same fields without "crc".
  CborDecodeResult rec = decode_record(good);
  ASSERT_TRUE(rec.ok());
  ASSERT_EQ(rec.record.fields.back().name, "crc");
  rec.record.fields.pop_back();
  boot();
  put(save_path(), encode_record(rec.record));
  clear_log();
  reboot();
  EXPECT_FALSE(log_contains("LoadGame", LogLevel::Error));
  EXPECT_TRUE(Global::obj_arr[7]);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 7}));
  EXPECT_TRUE(shown("Title/Play_Page/Resume"));
}

TEST_F(SaveRecovery, ADamagedFileRestoresTheBackupAndNoFileButABackupIsAGameToo) {
  boot();
  std::string damaged = encode_save(progress_with(9));
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);  // bit rot in a flag
  struct Case {
    const char* what;
    bool main_present;
  } cases[] = {{"damaged file", true}, {"no file (a recovery was cut short)", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant(damaged, 4);
    if (!c.main_present) ::unlink(save_path().c_str());
    clear_log();
    reboot();
    EXPECT_TRUE(log_contains("progress restored from the backup", LogLevel::Error));
    EXPECT_FALSE(log_contains("save file not exist"));
    EXPECT_TRUE(Global::obj_arr[4]);
    EXPECT_FALSE(Global::obj_arr[9]);
    EXPECT_TRUE(shown("Title/Play_Page/Resume"));
    Global::SaveData on_disk;
    ASSERT_TRUE(decodes(bytes_of(save_path()), &on_disk));
    EXPECT_EQ(item_of(on_disk), 4) << "the backup's record is back under the save's name";
  }
}

TEST_F(SaveRecovery, BothBrokenStartsFreshAndLogsBothReasons) {
  boot();
  put(save_path(), "not a save");
  ASSERT_TRUE(write_file_atomic(backup_path(save_path()), "nor this", WriteOptions{false}).ok());
  clear_log();
  reboot();
  const LogLine* line = nullptr;
  for (const LogLine& l : log_lines())
    if (l.text.find("LoadGame: save file unreadable") != std::string::npos) line = &l;
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->text.find(save_path() + ": malformed"), std::string::npos) << line->text;
  EXPECT_NE(line->text.find("backup " + backup_path(save_path()) + ": malformed"), std::string::npos) << line->text;
  EXPECT_FALSE(Global::resume);
}

// The backup is loaded but the broken file cannot be replaced: the next save must not keep the
// broken file as its backup (the backup only ever holds a record that decoded).
TEST_F(SaveRecovery, ABrokenFileThatStaysNeverBecomesTheBackup) {
  boot();
  plant("broken save", 4);
  host.restart();
  Registry::instance().reset_class_state();
  audio = NullAudio();
  // The recovery's one rename (the backup's record over the broken file) fails.
  FaultOps::arm(FaultOps::Mode::FailOnce, 1, EIO, FaultOps::Rename);
  boot();
  ASSERT_TRUE(FaultOps::hit());
  FaultOps::disarm();
  EXPECT_TRUE(log_contains("stays the only good copy", LogLevel::Error));
  EXPECT_EQ(bytes_of(save_path()), "broken save");
  EXPECT_TRUE(Global::obj_arr[4]);

  Global::obj_arr[6] = true;
  global->SaveGame();
  Global::SaveData bak, now;
  ASSERT_TRUE(decodes(bytes_of(backup_path(save_path())), &bak)) << "the broken file became the backup";
  EXPECT_EQ(item_of(bak), 4);
  ASSERT_TRUE(decodes(bytes_of(save_path()), &now));
  EXPECT_TRUE(now.obj_arr[6]);
  // Once the file is one this run wrote, saves keep it as the backup again.
  global->SaveGame();
  ASSERT_TRUE(decodes(bytes_of(backup_path(save_path())), &bak));
  EXPECT_TRUE(bak.obj_arr[6]);
}

// A broken file that cannot be moved aside (a folder that allows removing files but not renaming
// them) keeps saving off so that it is never written over; New game removes it, and from then on
// the new game is saved.
TEST_F(SaveRecovery, ANewGameOverABrokenFileThatCouldNotMoveIsSaved) {
  build();
  put(save_path(), "not a save record");
  static const FileOps no_moves = [] {
    FileOps o = real_file_ops();
    o.rename = [](const char*, const char*) { return errno = EPERM, -1; };
    o.link = [](const char*, const char*) { return errno = EPERM, -1; };
    return o;
  }();
  set_file_ops(&no_moves);
  host.start();
  host.step(2);
  set_file_ops(nullptr);
  ASSERT_TRUE(log_contains("LoadGame: save file unreadable", LogLevel::Error));
  global->SaveGame();
  EXPECT_EQ(bytes_of(save_path()), "not a save record");

  n("Title").get<Title>()->play_fun();
  Global::obj_arr[7] = true;
  global->SaveGame();
  SaveWriter::shared().flush();
  Global::SaveData now;
  ASSERT_TRUE(decodes(bytes_of(save_path()), &now)) << "the new game was never written";
  EXPECT_TRUE(now.obj_arr[7]);
}

// Every file call of a save failing alone (I/O error, full disk, short write): the save keeps
// its old record or holds the new one, the backup always decodes, no temporary file stays, and
// the game saves normally afterwards.
TEST_F(SaveRecovery, EachFailingCallOfASaveKeepsTheOldSave) {
  boot();
  Global::apply_progress(progress_with(2));
  global->SaveGame();
  global->SaveGame();
  struct Fault {
    FaultOps::Mode mode;
    int err;
  } faults[] = {{FaultOps::Mode::FailOnce, EIO}, {FaultOps::Mode::FailOnce, ENOSPC}, {FaultOps::Mode::ShortWrite, 0}};
  int runs = 0;
  for (const Fault& f : faults) {
    for (long k = 1;; ++k) {
      Global::apply_progress(progress_with(3));
      FaultOps::arm(f.mode, k, f.err);
      global->SaveGame();
      const bool reached = FaultOps::hit();
      const int kind = FaultOps::hit_kind();
      FaultOps::disarm();
      if (!reached) break;
      ++runs;
      SCOPED_TRACE(std::string(FaultOps::kNames[kind]) + " call " + std::to_string(k));
      Global::SaveData now, bak;
      ASSERT_TRUE(decodes(bytes_of(save_path()), &now));
      EXPECT_TRUE(item_of(now) == 2 || item_of(now) == 3);
      ASSERT_TRUE(decodes(bytes_of(backup_path(save_path())), &bak));
      if (kind != FaultOps::Unlink) {
        EXPECT_EQ(stray_files(save_path()), std::vector<std::string>{});
      }
      remove_stale_temp_files(save_path());
      // Back to the old progress, saved normally, for the next round.
      Global::apply_progress(progress_with(2));
      global->SaveGame();
      global->SaveGame();
      ASSERT_TRUE(decodes(bytes_of(save_path()), &now));
      ASSERT_EQ(item_of(now), 2);
    }
  }
  EXPECT_GE(runs, 20);
}

// Kill loops. LK_KILL_ROUNDS raises the count for longer runs (scripts/save-torture).
int kill_rounds(int ci_default) {
  const char* env = std::getenv("LK_KILL_ROUNDS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : ci_default;
}

// Runs `child` in a forked process, kills it after a random pause, and tells whether the child
// had reported being done (through the pipe) before the kill.
bool run_and_kill(const std::function<void(int done_fd)>& child, std::mt19937& rng, int max_pause_us) {
  int done[2];
  EXPECT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(done[0]);
    child(done[1]);
    ::_exit(0);
  }
  ::close(done[1]);
  ::usleep(std::uniform_int_distribution<useconds_t>(0, useconds_t(max_pause_us))(rng));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::fcntl(done[0], F_SETFL, O_NONBLOCK);
  char c;
  const bool finished = ::read(done[0], &c, 1) == 1;
  ::close(done[0]);
  return finished;
}

TEST_F(SaveRecovery, KilledDuringStartUpRecoveryNeverLosesTheGame) {
  boot();
  std::string damaged = encode_save(progress_with(5));
  damaged[40] = char(damaged[40] ^ 0x10);
  std::mt19937 rng(17);
  const int rounds = kill_rounds(40);
  int inside = 0;
  for (int round = 0; round < rounds; ++round) {
    plant(damaged, 5);
    const bool finished = run_and_kill(
        [&](int done_fd) {
          // A slow disk widens every window between two steps of the recovery.
          FaultOps::slow_fsync(3000);
          reboot();
          (void)!::write(done_fd, "d", 1);
          for (;;) ::pause();
        },
        rng, 12000);
    inside += !finished;
    clear_log();
    reboot();
    ASSERT_FALSE(log_contains("save file not exist")) << "round " << round;
    ASSERT_FALSE(log_contains("unreadable")) << "round " << round;
    ASSERT_TRUE(Global::obj_arr[5]) << "round " << round;
    ASSERT_TRUE(Global::resume) << "round " << round;
    Global::SaveData on_disk;
    ASSERT_TRUE(decodes(bytes_of(save_path()), &on_disk)) << "round " << round;
    ASSERT_EQ(item_of(on_disk), 5);
    ASSERT_EQ(stray_files(save_path()), std::vector<std::string>{});
  }
  std::printf("recovery kills: %d, inside the recovery: %d\n", rounds, inside);
  EXPECT_GT(inside, 0) << "no kill landed inside the recovery; the test did not exercise it";
}

TEST_F(SaveRecovery, KilledWhileTheWriterThreadSavesNeverLosesTheGame) {
  boot();
  Global::apply_progress(progress_with(1));
  global->SaveGame();
  global->SaveGame();
  std::mt19937 rng(23);
  const int rounds = kill_rounds(40);
  for (int round = 0; round < rounds; ++round) {
    run_and_kill(
        [&](int done_fd) {
          SaveWriter::shared().set_async(true);
          for (int k = 1;; k = k % 11 + 1) {  // item numbers the fixture's bar has pictures for
            Global::apply_progress(progress_with(k));
            global->SaveGame();
            ::usleep(100);
          }
        },
        rng, 6000);
    clear_log();
    reboot();
    ASSERT_FALSE(log_contains("LoadGame", LogLevel::Error)) << "round " << round;
    ASSERT_EQ(Global::inv_arr.size(), 5u) << "round " << round;
    const int k = Global::inv_arr[4];
    ASSERT_TRUE(k >= 1 && k <= 11);
    ASSERT_TRUE(Global::obj_arr[size_t(k)]);
    ASSERT_EQ(std::count(Global::obj_arr.begin(), Global::obj_arr.end(), true), 1);
  }
}

}  // namespace
}  // namespace lk::test
