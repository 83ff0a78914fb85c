#include "host/io/save_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lk {
namespace {

namespace fs = std::filesystem;

class SaveStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lk_save_store_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/game.txt";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  static void put(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }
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
  if (::geteuid() != 0) return fn();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SaveStore, WriteReadReplaceKeepsBackupAndNoTemporaries) {
  ASSERT_EQ(read_file(path_).status, ReadStatus::NotFound);
  WriteResult w1 = write_file_atomic(path_, "first record");
  ASSERT_TRUE(w1.ok()) << w1.error;
  EXPECT_TRUE(w1.backup_kept);
  EXPECT_FALSE(fs::exists(backup_path(path_)));  // no earlier file, nothing to keep

  std::string binary("\x00\x01\xff second", 10);
  ASSERT_TRUE(write_file_atomic(path_, binary).ok());
  ReadResult r = read_file(path_);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.bytes, binary);
  EXPECT_EQ(read_file(backup_path(path_)).bytes, "first record");

  ASSERT_TRUE(write_file_atomic(path_, "").ok());
  EXPECT_EQ(read_file(path_).bytes, "");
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
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder.txt", "game.txt", "plain"}));
}

TEST_F(SaveStore, UnwritableFolderFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(write_file_atomic(path_, "good").ok());
  ::chmod(dir_.c_str(), 0555);
  ::chmod(path_.c_str(), 0666);
  std::string path = path_;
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
  ASSERT_EQ(::symlink("loop", (dir_ + "/loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    ReadStatus status;
  };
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
  std::string path = path_;
  int result = run_unprivileged([&] {
    ReadResult r = read_file(path);
    if (r.status == ReadStatus::IoError && r.err == EACCES) return 0;
    return r.status == ReadStatus::NotFound ? 2 : 1;
  });
  ASSERT_NE(result, -1) << "could not drop privileges";
  EXPECT_EQ(result, 0) << "2 means EACCES was reported as a missing file";
}

TEST_F(SaveStore, ReadCap) {
  put(path_, std::string(1000, 'x'));
  EXPECT_TRUE(read_file(path_, 1000).ok());
  ReadResult r = read_file(path_, 999);
  EXPECT_EQ(r.status, ReadStatus::TooLarge);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(read_file(path_).bytes.size(), 1000u);
}

TEST_F(SaveStore, SetAsideNumbersAndNeverOverwrites) {
  for (const char* content : {"bad one", "bad two", "bad three"}) {
    put(path_, content);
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
  fs::create_directory(dir_ + "/folder");
  FileOpResult folder = remove_file(dir_ + "/folder");
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.not_found);
}

TEST_F(SaveStore, StaleTemporariesAreRemovedOnlyForTheirFile) {
  put(path_ + ".tmp-abc123", "half");
  put(path_ + ".bak.tmp-XyZ789", "half");
  put(path_ + ".tmp-toolong1", "keep");
  put(dir_ + "/other.txt.tmp-abc123", "keep");
  put(path_, "live");
  EXPECT_EQ(remove_stale_temp_files(path_), 2);
  EXPECT_EQ(entries(), (std::vector<std::string>{"game.txt", "game.txt.tmp-toolong1", "other.txt.tmp-abc123"}));
}

TEST_F(SaveStore, LoadWithRecovery) {
  auto accept = [](const std::string& b) { return b.rfind("REC:", 0) == 0; };

  EXPECT_EQ(load_with_recovery(path_, accept).status, LoadStatus::NotFound);

  ASSERT_TRUE(write_file_atomic(path_, "REC:1").ok());
  RecoveredLoad first = load_with_recovery(path_, accept);
  EXPECT_EQ(first.status, LoadStatus::Loaded);
  EXPECT_EQ(first.bytes, "REC:1");

  // A damaged file is set aside; the backup is loaded and put back under the file's name.
  ASSERT_TRUE(write_file_atomic(path_, "REC:2").ok());
  put(path_, "garbage");
  RecoveredLoad recovered = load_with_recovery(path_, accept);
  EXPECT_EQ(recovered.status, LoadStatus::LoadedBackup);
  EXPECT_EQ(recovered.bytes, "REC:1");
  EXPECT_EQ(recovered.set_aside_to, path_ + ".bad");
  EXPECT_EQ(read_file(path_ + ".bad").bytes, "garbage");
  EXPECT_EQ(read_file(path_).bytes, "REC:1");
  EXPECT_FALSE(recovered.error.empty());

  // After a reset (file removed) the old backup must not bring the game back.
  ASSERT_TRUE(remove_file(path_).ok);
  EXPECT_EQ(load_with_recovery(path_, accept).status, LoadStatus::NotFound);

  put(path_, "garbage");
  put(backup_path(path_), "also garbage");
  RecoveredLoad lost = load_with_recovery(path_, accept);
  EXPECT_EQ(lost.status, LoadStatus::Unreadable);
  EXPECT_NE(lost.error.find("backup"), std::string::npos) << lost.error;
  EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
}  // namespace lk
