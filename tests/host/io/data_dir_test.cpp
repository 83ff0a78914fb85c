/*
 * Checks how an app id and the environment turn into a data or cache path, and how the data folder
 * is created on disk. ScopedEnv replaces the XDG and HOME variables for one block, so a case sees
 * the environment it names and the earlier values return afterwards. The path tests compare
 * strings under made-up roots, while the last test makes real folders below a temporary directory
 * and deletes them at its end.
 */
#include "host/io/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lk {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may go stale once setenv runs.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Held as a bare pointer and used again in the destructor, so the name must outlive the object.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, AppIdsBecomeSafeFolderNames) {
  EXPECT_EQ(sanitize_app_id("com.example.game-2_b"), "com.example.game-2_b");
  EXPECT_EQ(sanitize_app_id("a/b c"), "a_b_c");
  EXPECT_EQ(sanitize_app_id("/etc"), "_etc");
  // The accented letter is two UTF-8 bytes, and each byte becomes its own underscore.
  EXPECT_EQ(sanitize_app_id("caf\xc3\xa9"), "caf__");
  for (const char* bad : {"", ".", "..", "../x", "a..b", "x/../y"}) EXPECT_FALSE(sanitize_app_id(bad)) << bad;
}

TEST(DataDir, ResolvesFromXdgThenHome) {
  ScopedEnv home("HOME", "/home/player/");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data/");
    EXPECT_EQ(resolve_data_dir("com.x.y").path, "/xdg/data/com.x.y");
    EXPECT_EQ(resolve_data_dir("com.x.y", "/override//").path, "/override");
    EXPECT_FALSE(resolve_data_dir("..").ok());
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // relative values are ignored
    EXPECT_EQ(resolve_data_dir("a/b").path, "/home/player/.local/share/a_b");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(resolve_data_dir("g").path, "/home/player/.local/share/g");
    // Overrides the outer HOME. Destructors run in reverse order, so this puts /home/player/ back
    // before the outer one restores the original.
    ScopedEnv no_home("HOME", nullptr);
    DataDirResult r = resolve_data_dir("g");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.path.empty());
  }
}

TEST(DataDir, CacheFolderFromXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/xdg/cache/", "/home/player", "/xdg/cache/latchkey"},
      {"relative/cache", "/home/player/", "/home/player/.cache/latchkey"},
      {nullptr, "/", "/.cache/latchkey"},
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    // Streaming a null char pointer is undefined, so an unset variable prints as a dash.
    EXPECT_EQ(user_cache_dir("latchkey"), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST(DataDir, EnsureCreatesMissingParentsPrivately) {
  char tmpl[] = "/tmp/lk_data_dir_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string base = tmpl;
  ScopedEnv xdg("XDG_DATA_HOME", (base + "/deep/er").c_str());
  DataDirResult r = ensure_data_dir("game");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.path, base + "/deep/er/game");
  struct stat st;
  ASSERT_EQ(::stat(r.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ensure_data_dir("game").ok());  // already there

  std::ofstream(base + "/file") << "x";
  // Here a parent is a regular file; in the next call the target itself is one. Neither may be
  // reported as a usable folder.
  DataDirResult blocked = ensure_data_dir("game", base + "/file/sub");
  EXPECT_FALSE(blocked.ok());
  EXPECT_FALSE(ensure_data_dir("game", base + "/file").ok());
  fs::remove_all(base);
}

}  // namespace
}  // namespace lk
