// The save file: one CBOR record "SaveData" with the eight progress fields, replaced atomically
// (with the previous good file kept as .bak) on every save.
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "game/core/Global.h"
#include "game/core/save_record.h"
#include "host/io/save_store.h"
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
  WriteResult w = write_file_atomic(path, encode_save(capture_progress()));
  if (!w.ok()) {
    if (!save_failing) log_error("SaveGame failed: " + w.error);
    save_failing = true;
  } else {
    if (save_failing) log_info("SaveGame: saving works again");
    save_failing = false;
  }
  sync_page(scene());
}

void Global::LoadGame() {
  const std::string path = save_path();
  const int max_item = iBox && iBox->child_count() > 0 ? int(iBox->child_count()) - 1 : kFlagCount - 1;
  SaveData loaded;
  std::string why;
  LoadResult r = load_with_recovery(
      path, [&](const std::string& bytes) { return decode_save(bytes, max_item, loaded, why); }, kMaxSaveBytes);
  switch (r.status) {
    case LoadStatus::NotFound:
      log_info("There is no save data!");
      return;
    case LoadStatus::Loaded:
      apply_progress(loaded);
      return;
    case LoadStatus::LoadedBackup:
      log_error("LoadGame: " + r.error + " (" + why + "); set aside as " + r.set_aside_to +
                ", progress restored from the backup");
      apply_progress(loaded);
      return;
    case LoadStatus::Unreadable:
      break;
  }
  log_error("LoadGame: save file unreadable: " + r.error + (why.empty() ? "" : " (" + why + ")") +
            (r.set_aside_to.empty() ? "" : "; set aside as " + r.set_aside_to) + "; starting a new game");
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
  const std::string path = save_path();
  FileOpResult rm = remove_file(path);
  remove_file(backup_path(path));
  if (!rm.ok && !rm.not_found) log_error("ResetData: " + rm.error);
  if (rm.ok) sync_page(scene());
  log_info("Data reset complete!");
}

}  // namespace lk
