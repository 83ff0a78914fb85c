#include "host/io/save_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace lk {
namespace {

namespace fs = std::filesystem;

class SaveWriterTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lk_save_writer_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/game.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
  std::string path_;
};

TEST_P(SaveWriterTest, LastSaveWinsAndEveryOutcomeIsReported) {
  SaveWriter w(path_, GetParam());
  for (int i = 0; i < 200; ++i) w.save("record " + std::to_string(i));
  w.flush();
  EXPECT_EQ(read_file(path_).bytes, "record 199");
  EXPECT_EQ(w.saves_requested(), 200u);
  EXPECT_GE(w.saves_written(), 1u);
  EXPECT_LE(w.saves_written(), 200u);
  if (!GetParam()) {
    EXPECT_EQ(w.saves_written(), 200u);
  }
  std::vector<SaveWriter::Outcome> outcomes = w.take_outcomes();
  ASSERT_FALSE(outcomes.empty());
  for (const auto& o : outcomes) EXPECT_TRUE(o.ok()) << o.write.error;
  EXPECT_TRUE(w.take_outcomes().empty());
}

TEST_P(SaveWriterTest, RemovalIsOrderedWithSaves) {
  SaveWriter w(path_, GetParam());
  w.save("a");
  w.flush();
  w.save("b");
  w.flush();
  ASSERT_TRUE(fs::exists(backup_path(path_)));
  w.save("c");
  w.remove();
  w.flush();
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_FALSE(fs::exists(backup_path(path_)));  // a new game must not come back from the backup

  w.remove();
  w.save("d");
  w.flush();
  EXPECT_EQ(read_file(path_).bytes, "d");
  EXPECT_FALSE(fs::exists(backup_path(path_)));
  for (const auto& o : w.take_outcomes()) EXPECT_TRUE(o.ok()) << (o.removal ? o.removed.error : o.write.error);
}

TEST_P(SaveWriterTest, FailuresReachTheCaller) {
  SaveWriter w(dir_ + "/missing/game.txt", GetParam());
  w.save("x");
  w.flush();
  std::vector<SaveWriter::Outcome> outcomes = w.take_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].ok());
  EXPECT_EQ(outcomes[0].write.status, WriteStatus::CreateFailed);
}

TEST_P(SaveWriterTest, DestructionFinishesQueuedWork) {
  {
    SaveWriter w(path_, GetParam());
    for (int i = 0; i < 50; ++i) w.save(std::string(3000, char('a' + i % 26)));
    w.save("final");
  }
  EXPECT_EQ(read_file(path_).bytes, "final");
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveWriterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Threaded" : "Inline"; });

}  // namespace
}  // namespace lk
