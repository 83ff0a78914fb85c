/*
 * Tests that a saved record survives failed writes, damaged files and a process stopped midway.
 * The fixture gives each test its own temporary folder and one save path; records go in through
 * write_file_atomic, come back through read_file, and entries() lists the folder so that stray
 * files show up. load_with_recovery falls back to the backup when the main file is missing or
 * rejected. The fault tests arm FaultOps at call k, rebuild the folder for k = 1, 2, 3 and so on,
 * and stop at the first k that is not reached, which covers every call without knowing how many
 * there are.
 */
#include "host/io/save_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/host/io/fault_ops.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::FaultOps;
using test::FaultScope;

class SaveStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lk_save_store_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/game.txt";
  }
  // A test that returns early may leave the folder read-only, so the owner's rights come back
  // before the removal. The error_code overloads keep a failed clean-up from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  // Writes straight into the file, with no temporary and no backup, to plant broken or foreign
  // content.
  static void put(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }
  // Sorted because directory iteration has no fixed order, so the whole folder can be compared
  // with a literal list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  std::string path_;
};

// Runs `fn` as an unprivileged user (a forked child drops root), because permission checks do
// not apply to root. Returns fn's result, or -1 if the child could not drop privileges.
int run_unprivileged(const std::function<int()>& fn) {
  // Without root the permission checks already apply, so no child is needed.
  if (::geteuid() != 0) return fn();
  pid_t pid = ::fork();
  // The child ends with _exit, so it neither continues the test run nor flushes output buffers
  // copied from the parent. Its exit code is the only answer that gets back, and an assertion
  // failing inside fn would go unnoticed by the parent.
  if (pid == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // 255 is reserved for this failure, so fn must return a value from 0 to 254.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal is reported as -1 too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SaveStore, WriteReadReplaceKeepsBackupAndNoTemporaries) {
  ASSERT_EQ(read_file(path_).status, ReadStatus::NotFound);
  WriteResult w1 = write_file_atomic(path_, "first record");
  ASSERT_TRUE(w1.ok()) << w1.error;
  // True on a first write as well: no older record existed, so none was lost.
  EXPECT_TRUE(w1.backup_kept);
  EXPECT_FALSE(fs::exists(backup_path(path_)));  // no earlier file, nothing to keep

  // The length is explicit because the data starts with a zero byte: three bytes plus the seven of
  // " second" make 10.
  std::string binary("\x00\x01\xff second", 10);
  ASSERT_TRUE(write_file_atomic(path_, binary).ok());
  ReadResult r = read_file(path_);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.bytes, binary);
  EXPECT_EQ(read_file(backup_path(path_)).bytes, "first record");

  ASSERT_TRUE(write_file_atomic(path_, "").ok());
  EXPECT_EQ(read_file(path_).bytes, "");
  // One generation is kept: the third write replaces "first record" in the backup with the second
  // record.
  EXPECT_EQ(read_file(backup_path(path_)).bytes, binary);
  EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.bak"}));
}

TEST_F(SaveStore, BackupIsASeparateFileFromTheNewRecord) {
  ASSERT_TRUE(write_file_atomic(path_, "old").ok());
  ASSERT_TRUE(write_file_atomic(path_, "new").ok());
  // Writing into the live file in place must not change the backup (they must not share data).
  put(path_, "scribbled");
  EXPECT_EQ(read_file(backup_path(path_)).bytes, "old");
}

TEST_F(SaveStore, WriteFailuresKeepTheOldFileAndLeaveNoTemporary) {
  ASSERT_TRUE(write_file_atomic(path_, "good").ok());
  struct Case {
    const char* what;
    std::string path;
    WriteStatus status;
    int err;
  };
  fs::create_directory(dir_ + "/folder.txt");
  put(dir_ + "/plain", "x");
  // Three rows fail while the temporary file is being created. For the folder row the temporary
  // can be created beside it, and the failure comes at the rename over a directory. The 300-byte
  // name exceeds the usual limit of 255.
  const Case cases[] = {
      {"missing folder", dir_ + "/nope/game.txt", WriteStatus::CreateFailed, ENOENT},
      {"folder is a file", dir_ + "/plain/game.txt", WriteStatus::CreateFailed, ENOTDIR},
      {"path is a folder", dir_ + "/folder.txt", WriteStatus::RenameFailed, EISDIR},
      {"name too long", dir_ + "/" + std::string(300, 'n'), WriteStatus::CreateFailed, ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    WriteResult w = write_file_atomic(c.path, "new");
    EXPECT_EQ(w.status, c.status) << c.what << ": " << w.error;
    EXPECT_EQ(w.err, c.err) << c.what << ": " << w.error;
    EXPECT_FALSE(w.error.empty()) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder.txt"));
  EXPECT_EQ(read_file(path_).bytes, "good");
  // The row that fails at its rename had already created a temporary file, and this list shows it
  // was removed.
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder.txt", "game.txt", "plain"}));
}

TEST_F(SaveStore, UnwritableFolderFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(write_file_atomic(path_, "good").ok());
  ::chmod(dir_.c_str(), 0555);
  ::chmod(path_.c_str(), 0666);
  std::string path = path_;
  // The file itself is writable by everyone, so the refusal has to come from the folder, where the
  // temporary file would be created.
  int result = run_unprivileged([&] {
    WriteResult w = write_file_atomic(path, "new");
    return w.status == WriteStatus::CreateFailed && w.err == EACCES ? 0 : 1;
  });
  ::chmod(dir_.c_str(), 0700);
  ASSERT_NE(result, -1) << "could not drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(path_).bytes, "good");
  EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt"}));
}

TEST_F(SaveStore, ReadTellsMissingFromUnreadable) {
  fs::create_directory(dir_ + "/folder");
  put(dir_ + "/plain", "x");
  // The link points at its own name, so following it never ends at a file.
  ASSERT_EQ(::symlink("loop", (dir_ + "/loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    ReadStatus status;
  };
  // NotFound means that nothing was saved. Every other obstacle is IoError, because taking it for
  // a missing file would make an existing save look as if it had never been made.
  const Case cases[] = {
      {"missing", dir_ + "/none", ReadStatus::NotFound},
      {"missing folder", dir_ + "/nope/x", ReadStatus::NotFound},
      {"folder", dir_ + "/folder", ReadStatus::IoError},
      {"below a file", dir_ + "/plain/x", ReadStatus::IoError},
      {"symlink loop", dir_ + "/loop", ReadStatus::IoError},
      {"fifo", dir_ + "/fifo", ReadStatus::IoError},  // must not block
  };
  for (const auto& c : cases) {
    ReadResult r = read_file(c.path);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error;
    EXPECT_FALSE(r.error.empty()) << c.what;
  }
}

TEST_F(SaveStore, ReadOfFileWithoutPermissionIsIoErrorNotNotFound) {
  put(path_, "secret");
  ::chmod(path_.c_str(), 0000);
  ::chmod(dir_.c_str(), 0755);
  // mkdtemp makes the folder 0700. Opening it to 0755 lets the unprivileged child reach the file,
  // so the EACCES comes from the file's own mode and not from the folder.
  std::string path = path_;
  int result = run_unprivileged([&] {
    ReadResult r = read_file(path);
    if (r.status == ReadStatus::IoError && r.err == EACCES) return 0;
    // A separate code for NotFound lets the parent's message name that particular mistake.
    return r.status == ReadStatus::NotFound ? 2 : 1;
  });
  ASSERT_NE(result, -1) << "could not drop privileges";
  EXPECT_EQ(result, 0) << "2 means EACCES was reported as a missing file";
}

TEST_F(SaveStore, ReadCap) {
  put(path_, std::string(1000, 'x'));
  // The cap is inclusive: 1000 bytes pass at 1000. At 999 the result is an error with no bytes,
  // not a shortened record.
  EXPECT_TRUE(read_file(path_, 1000).ok());
  ReadResult r = read_file(path_, 999);
  EXPECT_EQ(r.status, ReadStatus::TooLarge);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(read_file(path_).bytes.size(), 1000u);
}

TEST_F(SaveStore, SetAsideNumbersAndNeverOverwrites) {
  for (const char* content : {"bad one", "bad two", "bad three"}) {
    put(path_, content);
    // The file is moved, not copied, which leaves the path free for the next round.
    FileOpResult r = set_aside(path_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(fs::exists(path_));
  }
  EXPECT_EQ(read_file(path_ + ".bad").bytes, "bad one");
  EXPECT_EQ(read_file(path_ + ".bad.1").bytes, "bad two");
  EXPECT_EQ(read_file(path_ + ".bad.2").bytes, "bad three");

  FileOpResult none = set_aside(dir_ + "/missing");
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.not_found);

  put(path_, "x");
  FileOpResult custom = set_aside(path_, ".old");
  EXPECT_EQ(custom.new_path, path_ + ".old");
}

TEST_F(SaveStore, RemoveReportsMissingFiles) {
  put(path_, "x");
  EXPECT_TRUE(remove_file(path_).ok);
  FileOpResult again = remove_file(path_);
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(again.not_found);
  // A folder is refused, and not_found stays false, so a caller can tell a real failure from a
  // file that was already gone.
  fs::create_directory(dir_ + "/folder");
  FileOpResult folder = remove_file(dir_ + "/folder");
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.not_found);
}

TEST_F(SaveStore, StaleTemporariesAreRemovedOnlyForTheirFile) {
  // Matching names end in .tmp- and six characters, for the file or for its backup, which gives
  // the count of 2. Eight characters, or another file's name, are left alone.
  put(path_ + ".tmp-abc123", "half");
  put(path_ + ".bak.tmp-XyZ789", "half");
  put(path_ + ".tmp-toolong1", "keep");
  put(dir_ + "/other.txt.tmp-abc123", "keep");
  put(path_, "live");
  EXPECT_EQ(remove_stale_temp_files(path_), 2);
  EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.tmp-toolong1", "other.txt.tmp-abc123"}));
}

// Accepts a record by its prefix. The text put in why ends up in the error of load_with_recovery,
// which the broken cases look for.
bool accept_rec(const std::string& b, std::string& why) {
  if (b.rfind("REC:", 0) == 0) return true;
  why = "no REC: mark";
  return false;
}

TEST_F(SaveStore, LoadWithRecoveryFromEveryStartState) {
  struct Case {
    const char* what;
    const char* main;  // nullptr: no file; "<dir>": a folder
    const char* bak;
    LoadStatus status;
    const char* loaded;
    std::vector<std::string> left;  // folder afterwards
  };
  // A good main file leaves everything as it was. A rejected one moves to .bad, and a good backup
  // is then copied back under the main name while the backup itself stays. With no usable backup
  // the result depends on the main file: rejected gives Unreadable, missing gives NotFound, even
  // if a broken backup lies there.
  const Case cases[] = {
      {"nothing", nullptr, nullptr, LoadStatus::NotFound, "", {}},
      {"good file", "REC:2", "REC:1", LoadStatus::Loaded, "REC:2", {"game.txt", "game.txt.bak"}},
      {"broken file, good backup",
       "garbage",
       "REC:1",
       LoadStatus::LoadedBackup,
       "REC:1",
       {"game.txt", "game.txt.bad", "game.txt.bak"}},
      // An earlier recovery or save stopped between its steps: the backup is the save.
      {"no file, good backup", nullptr, "REC:1", LoadStatus::LoadedBackup, "REC:1", {"game.txt", "game.txt.bak"}},
      {"folder at the file, good backup",
       "<dir>",
       "REC:1",
       LoadStatus::LoadedBackup,
       "REC:1",
       {"game.txt", "game.txt.bad", "game.txt.bak"}},
      {"both broken", "garbage", "also garbage", LoadStatus::Unreadable, "", {"game.txt.bad", "game.txt.bak"}},
      {"no file, broken backup", nullptr, "also garbage", LoadStatus::NotFound, "", {"game.txt.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one folder, so each starts by emptying it.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // Converted to a string first, since comparing two char pointers would compare addresses.
    if (c.main && std::string(c.main) == "<dir>") {
      fs::create_directory(path_);
    } else if (c.main) {
      put(path_, c.main);
    }
    if (c.bak) put(backup_path(path_), c.bak);
    RecoveredLoad r = load_with_recovery(path_, accept_rec);
    EXPECT_EQ(r.status, c.status) << r.error;
    EXPECT_EQ(r.bytes, c.loaded);
    EXPECT_EQ(entries(), c.left);
    if (c.status == LoadStatus::LoadedBackup) {
      EXPECT_TRUE(r.restored) << r.error;
      EXPECT_EQ(read_file(path_).bytes, c.bak) << "the backup's record is back under the file's name";
      EXPECT_EQ(read_file(backup_path(path_)).bytes, c.bak);
      // A recovered load still carries a message, so an empty error is no test for success;
      // callers go by status.
      EXPECT_FALSE(r.error.empty());
    }
    if (c.main && std::string(c.main) == "garbage") {
      EXPECT_EQ(read_file(path_ + ".bad").bytes, "garbage");
    }
    if (c.status == LoadStatus::Unreadable) {
      // Both reasons reach the log, the backup's included.
      EXPECT_NE(r.error.find("game.txt: no REC: mark"), std::string::npos) << r.error;
      EXPECT_NE(r.error.find("backup " + backup_path(path_) + ": no REC: mark"), std::string::npos) << r.error;
    }
  }
}

// A process killed at any moment of the start-up recovery: the k-th file call and everything
// after it does not happen. The next start must still find the progress, whatever k was.
TEST_F(SaveStore, RecoveryKilledAtAnyCallLosesNothing) {
  FaultScope scope;
  int points = 0;
  for (long k = 1;; ++k) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // Planted before arming, so these writes do not use up any of the counted calls.
    put(path_, "garbage");
    put(backup_path(path_), "REC:1");
    FaultOps::arm(FaultOps::Mode::Crash, k);
    (void)load_with_recovery(path_, accept_rec);
    const bool reached = FaultOps::hit();
    FaultOps::disarm();
    // The armed call was never reached, so the recovery ran to its end undisturbed and every
    // earlier k has been tried.
    if (!reached) break;
    ++points;
    SCOPED_TRACE("killed at call " + std::to_string(k));
    // The fault is disarmed by now, so this acts as the next start: clear stale temporaries, then
    // load.
    remove_stale_temp_files(path_);
    RecoveredLoad next = load_with_recovery(path_, accept_rec);
    // Loaded if the record was already back under the main name when the calls stopped,
    // LoadedBackup if it was not. Both must yield the same bytes.
    ASSERT_TRUE(next.status == LoadStatus::Loaded || next.status == LoadStatus::LoadedBackup) << next.error;
    EXPECT_EQ(next.bytes, "REC:1");
    EXPECT_EQ(read_file(path_).bytes, "REC:1");
    EXPECT_EQ(read_file(backup_path(path_)).bytes, "REC:1");
  }
  // If the recovery bypassed the replaceable file calls, the loop would end at k = 1 with nothing
  // checked. This bound makes such a run fail.
  EXPECT_GE(points, 8) << "the recovery makes at least this many file calls";
}

// A write killed at any call: the file holds the old or the new record, never neither, and the
// next start's clean-up leaves only the file and its backup.
TEST_F(SaveStore, WriteKilledAtAnyCallKeepsOneCompleteRecord) {
  // Disarms even when an ASSERT returns from inside the loop, so later tests get the real file
  // calls.
  FaultScope scope;
  int points = 0;
  for (long k = 1;; ++k) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // Two writes give the main file and the backup different known records, so the checks below
    // can tell which step was reached.
    ASSERT_TRUE(write_file_atomic(path_, "REC:old-old").ok());
    ASSERT_TRUE(write_file_atomic(path_, "REC:old").ok());
    FaultOps::arm(FaultOps::Mode::Crash, k);
    (void)write_file_atomic(path_, "REC:new");
    const bool reached = FaultOps::hit();
    FaultOps::disarm();
    if (!reached) break;
    ++points;
    SCOPED_TRACE("killed at call " + std::to_string(k));
    remove_stale_temp_files(path_);
    const std::string now = read_file(path_).bytes;
    EXPECT_TRUE(now == "REC:old" || now == "REC:new") << now;
    const std::string bak = read_file(backup_path(path_)).bytes;
    // REC:old-old until the new backup is in place, REC:old from then on. Between that step and
    // the final rename, the file and its backup both hold REC:old.
    EXPECT_TRUE(bak == "REC:old-old" || bak == "REC:old") << bak;
    EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.bak"}));
  }
  EXPECT_GE(points, 8);
}

// Every file call of a save failing alone, with each errno a full or failing disk gives, and
// each write coming back short: the old record survives a failed write, a reported success
// holds the new one, and no temporary file stays behind, not even until the next start.
TEST_F(SaveStore, EachFailingCallKeepsTheOldSaveAndLeavesNoStrayFile) {
  FaultScope scope;
  struct Fault {
    FaultOps::Mode mode;
    int err;
  };
  // A short write sets no errno, hence the 0. Half of the bytes go through, so for the 7 bytes of
  // REC:new the first call writes 3 and the rest must follow in another call. When call k is not a
  // write, this mode changes nothing.
  const Fault modes[] = {
      {FaultOps::Mode::FailOnce, EIO}, {FaultOps::Mode::FailOnce, ENOSPC}, {FaultOps::Mode::ShortWrite, 0}};
  int runs = 0;
  for (const Fault& m : modes) {
    for (long k = 1;; ++k) {
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      ASSERT_TRUE(write_file_atomic(path_, "REC:older").ok());
      ASSERT_TRUE(write_file_atomic(path_, "REC:old").ok());
      FaultOps::arm(m.mode, k, m.err);
      WriteResult w = write_file_atomic(path_, "REC:new");
      const bool reached = FaultOps::hit();
      const int kind = FaultOps::hit_kind();
      FaultOps::disarm();
      // Must come before kind is used as an index: it is still -1 when no call was hit.
      if (!reached) break;
      ++runs;
      SCOPED_TRACE(std::string(FaultOps::kNames[kind]) + " (call " + std::to_string(k) + ") failing with " +
                   std::strerror(m.err));
      // A fault need not fail the whole write. What counts is that the report matches the disk: ok
      // means the new record, anything else the old one.
      EXPECT_EQ(read_file(path_).bytes, w.ok() ? "REC:new" : "REC:old") << w.error;
      const std::string bak = read_file(backup_path(path_)).bytes;
      EXPECT_TRUE(bak == "REC:older" || bak == "REC:old") << bak;
      std::vector<std::string> left = entries();
      // A failing unlink of the temporary file itself is the one case that cannot clean up;
      // the next start does.
      if (kind == FaultOps::Unlink) {
        // Clears the leftover the way a start would; the other kinds get no such help before the
        // check.
        remove_stale_temp_files(path_);
        left = entries();
      }
      EXPECT_EQ(left, (std::vector<std::string>{"game.txt", "game.txt.bak"}));
      // And the next write works normally.
      ASSERT_TRUE(write_file_atomic(path_, "REC:next").ok());
      EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.bak"}));
    }
  }
  // Guards against loops that end early because few calls or none passed through the fault table.
  EXPECT_GE(runs, 30);
}

// After a failed final rename the file and its backup are two names of one file; the next write
// must neither leave its backup staging file behind nor lose the old record as backup.
TEST_F(SaveStore, FailedFinalRenameLeavesNoBackupStagingFile) {
  FaultScope scope;
  ASSERT_TRUE(write_file_atomic(path_, "REC:1").ok());
  // Calls of kind rename in a write: the backup's, then the final one.
  FaultOps::arm(FaultOps::Mode::FailOnce, 2, EIO, FaultOps::Rename);
  // The backup's rename has already succeeded when this one fails, so REC:1 is now under both
  // names.
  WriteResult failed_write = write_file_atomic(path_, "REC:2");
  // Without a hit the write would have succeeded, and the rest would prove nothing about this
  // state.
  ASSERT_TRUE(FaultOps::hit());
  FaultOps::disarm();
  EXPECT_EQ(failed_write.status, WriteStatus::RenameFailed);
  // POSIX rename does nothing when both names already refer to the same file, and the source name
  // stays. The backup step meets exactly that here, so its staging name has to be removed
  // separately.
  ASSERT_TRUE(write_file_atomic(path_, "REC:3").ok());
  EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.bak"}));
  EXPECT_EQ(read_file(path_).bytes, "REC:3");
  // REC:2 never reached the main name, so the record replaced by REC:3 is REC:1.
  EXPECT_EQ(read_file(backup_path(path_)).bytes, "REC:1");
}

TEST_F(SaveStore, WriteWithoutBackupLeavesTheBackupAlone) {
  ASSERT_TRUE(write_file_atomic(path_, "REC:good").ok());
  ASSERT_TRUE(write_file_atomic(path_, "broken").ok());  // the backup is REC:good
  // The false switches the backup step off. With it on, "broken" would replace REC:good, the last
  // usable record.
  ASSERT_TRUE(write_file_atomic(path_, "REC:new", WriteOptions{false}).ok());
  EXPECT_EQ(read_file(backup_path(path_)).bytes, "REC:good");
  EXPECT_EQ(read_file(path_).bytes, "REC:new");
}

TEST_F(SaveStore, CopyAsideKeepsTheFileAndNeverOverwrites) {
  put(path_, "broken one");
  FileOpResult a = copy_aside(path_);
  ASSERT_TRUE(a.ok) << a.error;
  // The second content arrives as a new file through rename. Writing in place could also change
  // .bad, which may be a hard link to the same data.
  put(path_ + ".tmp", "broken two");
  ASSERT_EQ(::rename((path_ + ".tmp").c_str(), path_.c_str()), 0);
  FileOpResult b = copy_aside(path_);
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(a.new_path, path_ + ".bad");
  EXPECT_EQ(b.new_path, path_ + ".bad.1");
  EXPECT_EQ(read_file(path_ + ".bad").bytes, "broken one");
  EXPECT_EQ(read_file(path_ + ".bad.1").bytes, "broken two");
  EXPECT_EQ(read_file(path_).bytes, "broken two");

  // Where hard links are refused (as on the web build's file system) a copy is made.
  FaultScope scope;
  FaultOps::arm(FaultOps::Mode::FailOnce, 1, EPERM, FaultOps::Link);
  // The refused link is the first one tried, so the copy has to be made by other calls. It still
  // takes the next free number, .bad.2.
  FileOpResult c = copy_aside(path_);
  FaultOps::disarm();
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.new_path, path_ + ".bad.2");
  EXPECT_EQ(read_file(c.new_path).bytes, "broken two");
  EXPECT_TRUE(copy_aside(dir_ + "/missing").not_found);
}

}  // namespace
}  // namespace lk
