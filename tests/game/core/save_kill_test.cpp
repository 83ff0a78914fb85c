// The game saving in a loop is killed (SIGKILL) at random moments; every following start must
// find a complete record, never an unreadable or lost file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "core_fixture.h"

namespace lk::test {
namespace {

class SaveKill : public CoreFixture {};

// Each save holds one item k in the bar and exactly the object flag k, so a torn or mixed
// record cannot pass for a good one.
void set_progress(int k) {
  Global::obj_arr = {};
  Global::obj_arr[size_t(k)] = true;
  Global::inv_arr = {0, 0, 0, 0, k};
  Global::resume = true;
}

TEST_F(SaveKill, KilledWhileSavingNeverLeavesAnUnreadableFile) {
  boot();
  set_progress(1);
  global->SaveGame();
  std::mt19937 rng(99);
  constexpr int kKills = 150;
  for (int round = 0; round < kKills; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 1;; k = k % 100 + 1) {
        set_progress(k);
        global->SaveGame();
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(200, 4000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    reboot();
    ASSERT_FALSE(log_contains("LoadGame", LogLevel::Error)) << "round " << round;
    ASSERT_EQ(Global::inv_arr.size(), 5u) << "round " << round;
    const int k = Global::inv_arr[4];
    ASSERT_TRUE(k >= 1 && k <= 100);
    ASSERT_TRUE(Global::obj_arr[size_t(k)]);
    ASSERT_EQ(std::count(Global::obj_arr.begin(), Global::obj_arr.end(), true), 1);
  }
}

}  // namespace
}  // namespace lk::test
