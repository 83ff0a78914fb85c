// Runs the built `latchkey` program in a real window (under Xvfb when there is no display) and
// checks the PNG it writes with --frames/--screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "host/io/image/image_decode.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

fs::path program() {
  if (const char* p = std::getenv("LATCHKEY_PROGRAM"); p && *p) return p;
#ifdef LATCHKEY_PROGRAM_PATH
  return LATCHKEY_PROGRAM_PATH;
#else
  std::error_code ec;
  return (fs::read_symlink("/proc/self/exe", ec).parent_path() / ".." / "app" / "latchkey").lexically_normal();
#endif
}

// The command prefix that gives the program a display, or "" when none can be had.
bool display_prefix(std::string& prefix) {
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    prefix.clear();
    return true;
  }
  if (fs::exists("/usr/bin/xvfb-run")) {
    prefix = "/usr/bin/xvfb-run -a -s '-screen 0 1920x1080x24' ";
    return true;
  }
  return false;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_prefix(prefix_)) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_TRUE(fs::exists(program())) << program() << " is not built";
    dir_ = fs::temp_directory_path() / ("lk_program_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  int run(const std::string& args) {
    const std::string cmd = prefix_ + quoted(program().string()) + " --data-dir " + quoted((dir_ / "data").string()) +
                            " " + args + " > " + quoted((dir_ / "out.log").string()) + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string log() const {
    std::string s;
    if (FILE* f = std::fopen((dir_ / "out.log").c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  }
  std::string prefix_;
  fs::path dir_;
};

TEST_F(ProgramTest, ScreenshotHasTheWindowSizeAndShowsTheScene) {
  struct SizeCase {
    int w, h;
  };
  for (const SizeCase c : {SizeCase{1280, 720}, SizeCase{720, 1280}}) {
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    const fs::path png = dir_ / ("shot_" + size + ".png");
    ASSERT_EQ(run("--no-vsync --frames 5 --size " + size + " --screenshot " + quoted(png.string())), 0) << log();
    const DecodeResult d = decode_image_file(png.string());
    ASSERT_TRUE(d.ok()) << size << ": " << d.message << "\n" << log();
    EXPECT_EQ(d.image.width, c.w) << size;
    EXPECT_EQ(d.image.height, c.h) << size;
    // A drawn scene has many colours; a blank or failed frame has one or two.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < d.image.rgba.size() && colours.size() < 64; i += 4 * 97)
      colours.insert(uint32_t(d.image.rgba[i]) << 16 | uint32_t(d.image.rgba[i + 1]) << 8 | d.image.rgba[i + 2]);
    EXPECT_GE(colours.size(), 8u) << size << ": the frame looks blank";
  }
}

// The program ends without tearing its objects down; what the game saved while it ran (the
// shipped game writes its record at start, through the asynchronous writer) must be on disk.
TEST_F(ProgramTest, SavesWrittenWhilePlayingAreOnDiskAfterTheQuit) {
  ASSERT_EQ(run("--no-vsync --frames 2"), 0) << log();
  int saves = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "data")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a write was cut off: " << name;
    if (name.find(".tmp-") != std::string::npos) continue;
    ++saves;
    EXPECT_GT(fs::file_size(e.path()), 0u) << name;
  }
  EXPECT_GE(saves, 1) << log();
}

TEST_F(ProgramTest, BadArgumentsAndMissingGamesFailWithoutAWindow) {
  EXPECT_EQ(run("--size 0x0"), 2);
  EXPECT_NE(log().find("--size"), std::string::npos) << log();
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(log().find("--screenshot"), std::string::npos) << log();
  EXPECT_EQ(run(quoted((dir_ / "no-such-game").string()) + " --frames 1"), 1);
  EXPECT_NE(log().find("scene.json"), std::string::npos) << log();
  // A screenshot that cannot be written is a failure, not a silent success.
  EXPECT_EQ(run("--frames 1 --screenshot " + quoted((dir_ / "missing" / "x.png").string())), 1) << log();
}

// A walkthrough that cannot do anything is refused, not passed: a folder (which opens as a stream
// that reads nothing) and a file without steps; so is a picture size without a folder for them.
TEST_F(ProgramTest, APlaythroughOfNothingIsRefused) {
  const std::string game = quoted(std::string(LATCHKEY_SOURCE_DIR) + "/games/demo");
  auto playthrough = [&](const fs::path& walk, const std::string& options = "") {
    const std::string cmd = quoted(program().string()) + " playthrough " + game + " " + quoted(walk.string()) +
                            options + " > " + quoted((dir_ / "out.log").string()) + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(playthrough(dir_), 2);
  EXPECT_NE(log().find("cannot read"), std::string::npos) << log();
  const fs::path empty = dir_ / "empty.txt";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  EXPECT_EQ(playthrough(empty), 2);
  EXPECT_NE(log().find("no steps"), std::string::npos) << log();
  // A picture size with no pictures to write is a mistake in the command.
  EXPECT_EQ(playthrough(std::string(LATCHKEY_SOURCE_DIR) + "/games/demo/walkthrough.txt", " --shot-size 720x1280"), 2);
  EXPECT_NE(log().find("--shot-size needs --shots"), std::string::npos) << log();
}

// Shots at a window wider than the game's canvas show the canvas between side bars from the
// first shot on: the canvas fit follows the shots' window size for the whole run.
TEST_F(ProgramTest, AWideShotShowsTheCanvasBetweenBarsFromTheFirstShot) {
  const fs::path walk = dir_ / "title.txt";
  std::FILE* f = std::fopen(walk.c_str(), "wb");
  std::fputs("wait 1\nshot title\n", f);
  std::fclose(f);
  const std::string cmd = quoted(program().string()) + " playthrough " +
                          quoted(std::string(LATCHKEY_SOURCE_DIR) + "/games/demo") + " " + quoted(walk.string()) +
                          " --shots " + quoted((dir_ / "shots").string()) + " --shot-size 2560x1080 > " +
                          quoted((dir_ / "out.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << log();
  const DecodeResult d = decode_image_file((dir_ / "shots" / "title.png").string());
  ASSERT_TRUE(d.ok()) << d.message;
  ASSERT_EQ(d.image.width, 2560);
  // The left bar is one colour from below the banner to the bottom; the title's art is not.
  std::set<uint32_t> colours;
  for (int y = 120; y < 1080; y += 37)
    for (int x = 0; x < 300; x += 29) {
      const size_t i = (size_t(y) * 2560 + size_t(x)) * 4;
      colours.insert(uint32_t(d.image.rgba[i]) << 16 | uint32_t(d.image.rgba[i + 1]) << 8 | d.image.rgba[i + 2]);
    }
  EXPECT_EQ(colours.size(), 1u) << "the canvas is not fitted between bars in the first shot";
}

// A crash during `explore --record` leaves every action before it in the record: the lines that
// lead to a crash are the ones a maker needs to replay it.
TEST_F(ProgramTest, AnExploreRecordKeepsEveryActionUpToACrash) {
  const fs::path rec = dir_ / "rec.txt";
  const std::string cmd = "exec " + quoted(program().string()) + " explore " +
                          quoted(std::string(LATCHKEY_SOURCE_DIR) + "/games/demo") + " --seconds 36000 --record " +
                          quoted(rec.string()) + " > " + quoted((dir_ / "out.log").string()) + " 2>&1";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::sleep(3);
  ::kill(pid, SIGSEGV);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = log();
  const size_t at = out.find("after ");
  ASSERT_NE(at, std::string::npos) << out;
  const long actions = std::strtol(out.c_str() + at + 6, nullptr, 10);
  ASSERT_GT(actions, 0) << out;
  long lines = 0;
  if (FILE* f = std::fopen(rec.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
    std::fclose(f);
  }
  EXPECT_GE(lines, actions) << "the record has every action (and its header) up to the crash";
}

}  // namespace
}  // namespace lk
