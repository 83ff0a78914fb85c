// The game saving in a loop is killed (SIGKILL) at random moments; every following start must
// find a complete record, never an unreadable or lost file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "core_fixture.h"

namespace lk::test {
namespace {

class SaveKill : public CoreFixture {};

// The fixture's bar has pictures for items 0 ... 11; a loaded item beyond them is dropped.
constexpr int kBarItems = 11;
int item_of(int k) { return 1 + (k - 1) % kBarItems; }

// Save k (1 ... 100) holds exactly the object flag k and the item item_of(k) in the bar, so a
// torn or mixed record cannot pass for a good one.
void set_progress(int k) {
  Global::obj_arr = {};
  Global::obj_arr[size_t(k)] = true;
  Global::inv_arr = {0, 0, 0, 0, item_of(k)};
  Global::resume = true;
}

TEST_F(SaveKill, KilledWhileSavingNeverLeavesAnUnreadableFile) {
  boot();
  // Every record the child may write loads back as written, whichever one a kill leaves: the
  // outcome must not depend on how far a fast machine gets before the kill.
  for (int k = 1; k <= 100; ++k) {
    set_progress(k);
    global->SaveGame();
    reboot();
    ASSERT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, item_of(k)})) << "save " << k;
    ASSERT_TRUE(Global::obj_arr[size_t(k)]) << "save " << k;
  }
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
    ASSERT_EQ(std::count(Global::obj_arr.begin(), Global::obj_arr.end(), true), 1) << "round " << round;
    const int k = int(std::find(Global::obj_arr.begin(), Global::obj_arr.end(), true) - Global::obj_arr.begin());
    ASSERT_TRUE(k >= 1 && k <= 100) << "round " << round;
    ASSERT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, item_of(k)})) << "round " << round << ", save " << k;
  }
}

}  // namespace
}  // namespace lk::test
