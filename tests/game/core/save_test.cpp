/*
 * Checks the save file from the outside: what is written, what a restart loads back, and what
 * happens when the file is damaged, missing or cannot be written. Most tests boot the game, change
 * the static progress in Global, save, and then reboot or decode the file to compare. The order of
 * build, start and step matters, because the load happens in the frames after start, and files
 * planted for it must be in place before then. The web tests also count the page calls that follow
 * a change to the stored files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core_fixture.h"
#include "game/core/save_record.h"
#include "host/io/cbor.h"

namespace lk::test {
namespace {

// A file that cannot be opened reads as an empty string, just like an empty file. Binary mode
// keeps the bytes exact for comparison.
std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
// Overwrites the file in place and leaves its backup alone, which lets a test plant damage next to
// a good backup.
void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}
// The 104 is the highest item number that decoding keeps in the inventory. A failed decode is
// reported with its reason but does not stop the test, since a function that returns a value
// cannot use ASSERT.
Global::SaveData decode_file(const std::string& path) {
  Global::SaveData d;
  std::string why;
  EXPECT_TRUE(decode_save(read_all(path), 104, d, why)) << why;
  return d;
}
// Compares the saved fields one by one with a newly constructed SaveData. A field added to
// SaveData must be added here too, or a wrong default in it goes unnoticed.
bool is_default(const Global::SaveData& d) {
  Global::SaveData fresh;
  return d.hit_arr == fresh.hit_arr && d.obj_arr == fresh.obj_arr && d.obj_eff_arr1 == fresh.obj_eff_arr1 &&
         d.seen_arr == fresh.seen_arr && d.code_arr == fresh.code_arr && d.door_arr == fresh.door_arr &&
         d.inv_arr == fresh.inv_arr && d.resume == fresh.resume;
}

class SaveFile : public CoreFixture {};

TEST_F(SaveFile, FirstRunWritesTheDefaultsAsOneSaveDataRecord) {
  boot();
  EXPECT_TRUE(log_contains("save file not exist"));
  const std::string path = save_path();
  EXPECT_EQ(path, host.platform().data_dir() + "/marrowtide_template_v56.txt");
  ASSERT_TRUE(exists(path));
  EXPECT_TRUE(is_default(decode_file(path)));

  CborDecodeResult rec = decode_record(read_all(path));
  ASSERT_TRUE(rec.ok());
  EXPECT_EQ(rec.record.type, "SaveData");
  std::vector<std::string> names;
  for (auto& f : rec.record.fields) names.push_back(f.name);
  // The order is part of the check. The crc field comes last, and record_with relies on that when
  // it removes the field with pop_back.
  EXPECT_EQ(names, (std::vector<std::string>{"hit_arr", "obj_eff_arr1", "obj_arr", "seen_arr", "code_arr", "door_arr",
                                             "inv_arr", "resume", "crc"}));
}

TEST_F(SaveFile, ProgressSurvivesARestartButTheRoomDoesNot) {
  boot();
  Global::obj_arr[7] = true;
  Global::code_arr[3] = true;
  // The default list is four zeros, so the item lands in the fifth place.
  Global::inv_arr.push_back(7);
  Global::resume = true;
  Global::current_bg = 5;
  global->SaveGame();

  reboot();
  EXPECT_TRUE(log_contains("load game"));
  EXPECT_TRUE(Global::obj_arr[7]);
  EXPECT_TRUE(Global::code_arr[3]);
  // The counts show that no other flag was switched on along the way.
  EXPECT_EQ(std::count(Global::obj_arr.begin(), Global::obj_arr.end(), true), 1);
  EXPECT_EQ(std::count(Global::code_arr.begin(), Global::code_arr.end(), true), 1);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 7}));
  EXPECT_TRUE(Global::resume);
  // The room is not a field of the record, so after the restart it is back at 1 instead of 5.
  EXPECT_EQ(Global::current_bg, 1);
  EXPECT_TRUE(shown("Title/Play_Page/Resume"));
}

std::string valid_record_bytes() {
  Global::SaveData d;
  d.obj_arr[4] = true;
  d.inv_arr = {0, 0, 0, 0, 4};
  d.resume = true;
  return encode_save(d);
}

// A record as earlier versions wrote it (no integrity field), edited: so that the strict decoding
// itself refuses it, not the check value.
Record record_with(const std::function<void(Record&)>& edit) {
  // The first pop removes crc, the last field. The edit then works on the older layout, so the
  // "missing field" case, which pops once more, loses resume.
  CborDecodeResult r = decode_record(valid_record_bytes());
  r.record.fields.pop_back();
  edit(r.record);
  return r.record;
}

TEST_F(SaveFile, UnreadableFilesAreSetAsideAndTheGameStartsFresh) {
  const std::string good = valid_record_bytes();
  // A declared array of five million entries with no data behind it: must not allocate.
  std::string bomb = good.substr(0, good.size() / 2);
  std::string huge_list;
  {
    // Emptying the list first shrinks its array to a single header byte, which can then be swapped
    // without touching any elements.
    Record r = record_with([](Record& r) { r.set("inv_arr", std::vector<int64_t>{}); });
    std::string enc = encode_record(r);
    // The empty inv_arr array is encoded as 0x80; replace it with a 32-bit length prefix.
    const size_t at = enc.rfind(std::string("inv_arr")) + 7;
    ASSERT_EQ(uint8_t(enc[at]), 0x80u);
    // In CBOR, 0x9a announces an array with a 32-bit big-endian length, here 0x004c4b40, which is
    // 5,000,000. The explicit size 5 is needed because the zero byte would otherwise end the
    // string. The bytes after the old header stay as they were.
    huge_list = enc.substr(0, at) + std::string("\x9a\x00\x4c\x4b\x40", 5) + enc.substr(at + 1);
  }
  // Each case breaks one rule of the format. The flag arrays of 104 and 106 entries sit on either
  // side of the accepted length of 105, and 70,000 bytes exceed the 65,536 of the size limit.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 9)},
      {"zero length", ""},
      {"wrong type name", encode_record(record_with([](Record& r) { r.type = "OtherData"; }))},
      {"garbage", std::string("\x13\x37 this is not a save file \xff\xfe", 30)},
      {"flag array of 104",
       encode_record(record_with([](Record& r) { r.set("door_arr", std::vector<bool>(104, false)); }))},
      {"flag array of 106",
       encode_record(record_with([](Record& r) { r.set("seen_arr", std::vector<bool>(106, true)); }))},
      {"missing field", encode_record(record_with([](Record& r) { r.fields.pop_back(); }))},
      {"mistyped field", encode_record(record_with([](Record& r) { r.set("resume", int64_t(1)); }))},
      {"a list of millions", huge_list},
      {"larger than 64 KiB", std::string(70000, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the scene without starting it, so that the broken file can be planted before the load
    // runs.
    host.restart();
    Registry::instance().reset_class_state();
    clear_log();
    build();
    const std::string path = save_path();
    // A backup left behind would be restored, and the game would then not start fresh.
    remove_file(backup_path(path));
    // Clears .bad, .bad.1 and .bad.2, so a file set aside in an earlier round cannot be taken for
    // the one from this round.
    for (int i = 0; i < 3; ++i) remove_file(path + ".bad" + (i ? "." + std::to_string(i) : ""));
    remove_file(path + ".bad");
    write_all(path, c.bytes);
    Global::obj_arr[9] = true;  // must not survive: the load replaces the progress with defaults

    host.start();
    host.step(2);
    EXPECT_TRUE(log_contains("LoadGame: save file unreadable", LogLevel::Error));
    EXPECT_EQ(read_all(path + ".bad"), c.bytes) << "the broken file is kept aside, unchanged";
    EXPECT_FALSE(Global::resume);
    EXPECT_FALSE(Global::obj_arr[9]);
    EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0}));
    ASSERT_TRUE(exists(path)) << "a fresh file replaces it";
    EXPECT_TRUE(is_default(decode_file(path)));
    EXPECT_FALSE(shown("Title/Play_Page/Resume"));
    remove_file(path + ".bad");
  }
}

TEST_F(SaveFile, ADamagedFileFallsBackToThePreviousGoodSave) {
  boot();
  Global::obj_arr[2] = true;
  global->SaveGame();  // the file before this one (defaults) becomes the backup
  Global::obj_arr[3] = true;
  global->SaveGame();  // backup now holds obj 2 only
  const std::string path = save_path();
  const std::string latest = read_all(path);
  // Keeps only the first 20 bytes, as if the write had been cut short.
  write_all(path, latest.substr(0, 20));

  reboot();
  EXPECT_TRUE(log_contains("progress restored from the backup", LogLevel::Error));
  EXPECT_TRUE(Global::obj_arr[2]);
  EXPECT_FALSE(Global::obj_arr[3]) << "the last save was lost, the one before it was not";
  EXPECT_TRUE(exists(path + ".bad"));
  EXPECT_TRUE(decode_file(path).obj_arr[2]) << "the recovered record is back under its own name";
}

TEST_F(SaveFile, InventoryFromTheFileIsCleaned) {
  Global::SaveData d;
  // With 11 as the highest item, -3, 12 and 999 are out of range and the second 5 is a duplicate,
  // which leaves 5, 11 and 6 in their old order. Zeros mark empty boxes and may repeat.
  d.inv_arr = {0, 0, 0, 0, 5, -3, 5, 11, 12, 999, 6};
  Global::SaveData out;
  std::string why;
  clear_log();
  ASSERT_TRUE(decode_save(encode_save(d), 11, out, why)) << why;
  EXPECT_EQ(out.inv_arr, (std::vector<int>{0, 0, 0, 0, 5, 11, 6})) << "iBox has pictures 0...11";
  EXPECT_TRUE(log_contains("inventory list cleaned", LogLevel::Warning));

  d.inv_arr = {};
  ASSERT_TRUE(decode_save(encode_save(d), 11, out, why));
  EXPECT_EQ(out.inv_arr, (std::vector<int>{0, 0})) << "the bar reads its second box";

  // Zeros are exempt from the duplicate check, so all 300 get as far as the length limit and are
  // cut to kMaxInventory.
  d.inv_arr.assign(300, 0);
  ASSERT_TRUE(decode_save(encode_save(d), 11, out, why));
  EXPECT_EQ(out.inv_arr.size(), kMaxInventory);
}

// A behaviour that saves as soon as it is created, before the controller's first frame
// (like a room left active in the scene).
class EarlySaver : public Behaviour {
 public:
  // Saves only if a Global can be found from this node.
  void on_create() override {
    if (Global* g = Global::find_global(node())) g->SaveGame();
  }
};

TEST_F(SaveFile, NothingIsSavedBeforeTheLoad) {
  boot();
  Global::obj_arr[8] = true;
  Global::resume = true;
  global->SaveGame();
  const std::string before = read_all(save_path());

  host.restart();
  Registry::instance().reset_class_state();
  build();
  // Added between build and start, so the behaviour exists before the load has run.
  host.scene().root().add_child("room_left_active").add<EarlySaver>();
  host.start();
  EXPECT_EQ(read_all(save_path()), before) << "the early save must not write defaults over the file";
  // Proves that the early save was really attempted; an unchanged file alone would also fit a save
  // that never ran.
  EXPECT_TRUE(log_contains("SaveGame: not written", LogLevel::Error));
  // These frames run the load, so the progress checked below comes from the untouched file.
  host.step(2);
  EXPECT_TRUE(Global::obj_arr[8]);
  EXPECT_TRUE(Global::resume);
}

TEST_F(SaveFile, ResetDataDeletesTheFileAndAlwaysResetsTheProgress) {
  boot();
  Global::obj_arr[7] = true;
  Global::inv_arr.push_back(7);
  Global::resume = true;
  global->SaveGame();
  // After the first save the backup still holds the defaults from boot. The second one moves the
  // record with obj 7 into it, so the reset has an old game to remove there as well.
  global->SaveGame();
  const std::string path = save_path();
  global->ResetData();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(exists(backup_path(path))) << "an old backup could bring the old game back";
  EXPECT_TRUE(log_contains("Data reset complete!"));
  EXPECT_FALSE(Global::obj_arr[7]);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0}));

  // The file can be gone while progress is in memory (storage cleared, a failed write):
  // a new game still starts fresh.
  Global::door_arr[2] = true;
  Global::resume = true;
  // Neither the save nor its backup exists at this point, so the reset has only the progress in
  // memory to clear.
  global->ResetData();
  EXPECT_FALSE(Global::door_arr[2]);
  EXPECT_FALSE(Global::resume);

  // Saving still works after a reset, and the new file holds nothing but defaults.
  global->SaveGame();
  EXPECT_TRUE(is_default(decode_file(path)));
}

TEST_F(SaveFile, AFailingSaveLogsOncePerStreakAndKeepsTheOldFile) {
  boot();
  Global::obj_arr[1] = true;
  global->SaveGame();
  const std::string path = save_path();
  // Path and content are taken before the folder changes, so the final comparison still looks at
  // the old file.
  const std::string before = read_all(path);
  // A folder where the temporary file would go makes every write fail.
  host.platform().data_folder = host.platform().data_dir() + "/missing/deeper";
  clear_log();
  global->SaveGame();
  global->SaveGame();
  global->SaveGame();
  int errors = 0;
  for (const LogLine& l : log_lines())
    if (l.level == LogLevel::Error && l.text.find("SaveGame failed") != std::string::npos) ++errors;
  // Three failures in a row form one streak and give a single error line.
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(read_all(path), before);
}

// With no data folder, the run plays on unsaved: no save path is made up at the root of the file
// system, and saves and resets touch no file.
TEST_F(SaveFile, WithoutADataFolderTheRunPlaysUnsaved) {
  // Must be set before boot, because the run settles at start-up whether it has a place to save.
  host.platform().data_folder_fails = true;
  boot();
  ASSERT_EQ(host.platform().data_dir(), "");
  EXPECT_EQ(save_path(), "");
  EXPECT_TRUE(log_contains("no data folder: progress is not saved in this run"));
  clear_log();
  Global::obj_arr[1] = true;
  global->SaveGame();
  EXPECT_TRUE(log_contains("SaveGame: not written"));
  global->ResetData();
  EXPECT_FALSE(Global::obj_arr[1]);
  // A folder that turns up later gets nothing from this run.
  const std::string later = ::testing::TempDir() + "lk_later_folder_" + std::to_string(::getpid());
  // The process id in the name keeps test runs that share a temporary folder apart.
  ASSERT_EQ(::mkdir(later.c_str(), 0700), 0);
  host.platform().data_folder_fails = false;
  host.platform().data_folder = later;
  // The folder now exists and is reported by the platform, yet the run stays unsaved to its end.
  global->SaveGame();
  EXPECT_FALSE(exists(later + "/marrowtide_template_v56.txt"));
  ::rmdir(later.c_str());
}

class WebSave : public CoreFixture {
 protected:
  WebSave() : CoreFixture(PlatformId::WebPage) {}
};

TEST_F(WebSave, EverySaveIsFollowedByOneSyncFiles) {
  boot();
  const size_t at_start = page.calls.size();
  EXPECT_EQ(at_start, 1u) << "the first-run save";
  global->SaveGame();
  global->SaveGame();
  // Progress did not change between these saves, yet each one still asks the page to sync.
  EXPECT_EQ(page.calls.size(), at_start + 2);
  for (const std::string& c : page.calls) EXPECT_EQ(c, "SyncFiles");
}

// A new game over a folder holding only the backup removes it, and that too must be stored:
// otherwise the next visit restores the old game from it.
TEST_F(WebSave, ANewGameStoresTheRemovalOfALoneBackup) {
  boot();
  // The first-run save has no earlier file to keep, so further saves are made to be sure of a
  // backup.
  global->SaveGame();
  global->SaveGame();
  const std::string path = save_path();
  ASSERT_TRUE(exists(backup_path(path)));
  // Deleting the file directly, not through the game, leaves the backup alone in the folder and
  // adds no page call.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  const size_t before = page.calls.size();
  global->ResetData();
  EXPECT_FALSE(exists(backup_path(path)));
  // The one extra call belongs to the removal, since ResetData writes no new save.
  EXPECT_EQ(page.calls.size(), before + 1);
}

TEST_F(SaveFile, OtherBuildsNeverCallSyncFiles) {
  boot();
  global->SaveGame();
  // The empty list covers the first-run save during boot as well as the explicit one.
  EXPECT_TRUE(page.calls.empty());
}

}  // namespace
}  // namespace lk::test
