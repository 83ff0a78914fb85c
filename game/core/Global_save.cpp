// The save file: one CBOR record "SaveData" with the eight progress fields, replaced atomically
// (with the previous good file kept as .bak) on every save.
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "game/core/Global.h"
#include "game/core/save_record.h"
#include "host/io/save_store.h"
#include "host/io/save_writer.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"
#include "host/services/page_bridge.h"

namespace lk {

std::string Global::save_path() const {
  Platform* p = scene().platform();
  const std::string dir = p ? p->data_dir() : std::string(".");
  return dir + "/" + game_name + ".txt";
}

bool Global::save_file_exists(const std::string& path) {
  struct stat st {};
  // Only "no such file" means there is no save; any other failure is a file we must not
  // replace with defaults.
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

namespace {
void sync_page(Scene& s) {
  Platform* p = s.platform();
  if (!p || p->id() != PlatformId::WebPage) return;
  if (PageBridge* page = p->page()) page->call("SyncFiles");
}
}  // namespace

void Global::SaveGame() {
  if (!save_loaded || save_blocked) {
    if (!save_failing) log_error("SaveGame: not written (the save file has not been loaded yet or cannot be replaced)");
    save_failing = true;
    return;
  }
  const std::string path = save_path();
  // The write runs off the frame on the desktop; results of earlier writes come back here.
  SaveWriter& writer = SaveWriter::shared();
  for (auto& [p, r] : writer.take_results()) note_save_result(r);
  note_save_result(writer.submit(path, encode_save(capture_progress())));
  sync_page(scene());
}

void Global::note_save_result(const WriteResult& w) {
  if (!w.ok()) {
    if (!save_failing) log_error("SaveGame failed: " + w.error);
    save_failing = true;
  } else {
    if (save_failing) log_info("SaveGame: saving works again");
    save_failing = false;
  }
}

namespace {
enum class Loaded { Main, Backup, NotFound, Unreadable };

// Reads the save; a file that is there but not accepted is set aside (".bad") and the backup
// is tried. The recovered record is put back under its own name only when the broken file is
// out of the way, so the write never turns the broken file into the backup.
Loaded read_save(const std::string& path, const std::function<bool(const std::string&)>& accept, std::string& error,
                 std::string& aside_to) {
  ReadResult main = read_file(path, kMaxSaveBytes);
  if (main.status == ReadStatus::NotFound) return Loaded::NotFound;
  if (main.ok() && accept(main.bytes)) return Loaded::Main;
  error = main.ok() ? "content not accepted" : main.error;
  FileOpResult aside = set_aside(path);
  if (aside.ok)
    aside_to = aside.new_path;
  else
    error += "; " + aside.error;
  ReadResult bak = read_file(backup_path(path), kMaxSaveBytes);
  if (bak.ok() && accept(bak.bytes)) {
    if (aside.ok) write_file_atomic(path, bak.bytes);
    return Loaded::Backup;
  }
  return Loaded::Unreadable;
}
}  // namespace

void Global::LoadGame() {
  SaveWriter::shared().flush();  // a write still queued must land before the file is read
  const std::string path = save_path();
  const int max_item = iBox && iBox->child_count() > 0 ? int(iBox->child_count()) - 1 : kFlagCount - 1;
  SaveData loaded;
  std::string why, error, aside_to;
  const Loaded r = read_save(
      path, [&](const std::string& bytes) { return decode_save(bytes, max_item, loaded, why); }, error, aside_to);
  switch (r) {
    case Loaded::NotFound:
      log_debug("There is no save data!");
      return;
    case Loaded::Main:
      apply_progress(loaded);
      return;
    case Loaded::Backup:
      log_error("LoadGame: " + path + ": " + error + " (" + why + "); set aside as " + aside_to +
                ", progress restored from the backup");
      apply_progress(loaded);
      return;
    case Loaded::Unreadable:
      break;
  }
  log_error("LoadGame: save file unreadable: " + path + ": " + error + (why.empty() ? "" : " (" + why + ")") +
            (aside_to.empty() ? "" : "; set aside as " + aside_to) + "; starting a new game");
  reset_progress();
  if (save_file_exists(path)) {
    // The broken file could not be moved aside: never write over it in this run.
    save_blocked = true;
    return;
  }
  save_loaded = true;
  SaveGame();
}

void Global::ResetData() {
  // A new game always starts from fresh progress, even when the file is already gone.
  reset_progress();
  SaveWriter::shared().flush();  // a queued write must not bring the file back after the delete
  const std::string path = save_path();
  FileOpResult rm = remove_file(path);
  remove_file(backup_path(path));
  if (!rm.ok && !rm.not_found) log_error("ResetData: " + rm.error);
  if (rm.ok) sync_page(scene());
  log_debug("Data reset complete!");
}

}  // namespace lk
