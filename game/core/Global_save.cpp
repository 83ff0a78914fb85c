// The save file: one CBOR record "SaveData" with the eight progress fields and an integrity
// check, replaced atomically (with the previous good file kept as .bak) on every save, and loaded
// through the store's recovery (host/io/save_store.h), which falls back to the backup.
#include <sys/stat.h>

#include <cerrno>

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
  // No data folder (the platform could not make one and has said why): no path, rather than
  // one at the root of the file system.
  if (dir.empty()) return {};
  return dir + "/" + game_name + ".txt";
}

bool Global::save_file_exists(const std::string& path) {
  struct stat st {};
  // Only "no such file" means there is no save; any other failure is a file we must not
  // replace with defaults.
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void Global::sync_page(Scene& s) {
  Platform* p = s.platform();
  if (!p || p->id() != PlatformId::WebPage) return;
  if (PageBridge* page = p->page()) page->call("SyncFiles");
}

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
  // The file now at the path becomes the backup only when it is known to be good.
  WriteOptions options;
  options.keep_backup = save_file_trusted;
  const WriteResult now = writer.submit(path, encode_save(capture_progress()), options);
  if (!writer.async()) note_save_result(now);
  sync_page(scene());
}

void Global::note_save_result(const WriteResult& w) {
  if (!w.ok()) {
    if (!save_failing) log_error("SaveGame failed: " + w.error);
    save_failing = true;
  } else {
    if (save_failing) log_info("SaveGame: saving works again");
    save_failing = false;
    save_file_trusted = true;  // the file now holds a record this run wrote
  }
}

void Global::LoadGame() {
  SaveWriter::shared().flush();  // a write still queued must land before the file is read
  const std::string path = save_path();
  const int max_item = iBox && iBox->child_count() > 0 ? int(iBox->child_count()) - 1 : kFlagCount - 1;
  SaveData loaded;
  const RecoveredLoad r = load_with_recovery(
      path, [&](const std::string& bytes, std::string& why) { return decode_save(bytes, max_item, loaded, why); },
      kMaxSaveBytes);
  switch (r.status) {
    case LoadStatus::NotFound:
      if (!r.error.empty()) log_warning("LoadGame: " + r.error);
      log_debug("There is no save data!");
      save_file_trusted = true;
      return;
    case LoadStatus::Loaded:
      apply_progress(loaded);
      save_file_trusted = true;
      save_loaded = true;
      return;
    case LoadStatus::LoadedBackup:
      log_error("LoadGame: " + r.error + (r.set_aside_to.empty() ? "" : "; kept as " + r.set_aside_to) +
                (r.restored ? "; progress restored from the backup"
                            : "; progress restored from the backup, which stays the only good copy"));
      apply_progress(loaded);
      // Unless the record is back in place, the file there is still the broken one: it must not
      // become the next backup.
      save_file_trusted = r.restored;
      save_loaded = true;
      sync_page(scene());
      return;
    case LoadStatus::Unreadable:
      break;
  }
  log_error("LoadGame: save file unreadable: " + r.error +
            (r.set_aside_to.empty() ? "" : "; set aside as " + r.set_aside_to) + "; starting a new game");
  reset_progress();
  if (save_file_exists(path)) {
    // The broken file could not be moved aside: never write over it in this run.
    save_blocked = true;
    return;
  }
  save_file_trusted = true;
  save_loaded = true;
  SaveGame();
}

void Global::ResetData() {
  // A new game always starts from fresh progress, even when the file is already gone.
  reset_progress();
  SaveWriter::shared().flush();  // a queued write must not bring the file back after the delete
  const std::string path = save_path();
  if (path.empty()) return;  // no data folder: nothing was ever saved
  // The backup goes first: a start finding no file but a good backup restores it, so a crash
  // between the two removals must leave the file (the old game, still offered) rather than it.
  FileOpResult rm_bak = remove_file(backup_path(path));
  if (!rm_bak.ok && !rm_bak.not_found) log_error("ResetData: " + rm_bak.error);
  FileOpResult rm = remove_file(path);
  if (!rm.ok && !rm.not_found) log_error("ResetData: " + rm.error);
  save_file_trusted = rm.ok || rm.not_found;
  if (save_blocked && save_file_trusted) {
    // The unreadable file that kept saving off (it could not be moved aside) is gone now: the new
    // game is saved.
    save_blocked = false;
    save_loaded = true;
    log_info("ResetData: the unreadable save file is removed; saving is on again");
  }
  // A removed backup alone must be stored too, or the next visit would restore the old game.
  if (rm.ok || rm_bak.ok) sync_page(scene());
  log_debug("Data reset complete!");
}

}  // namespace lk
