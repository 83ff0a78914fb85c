#include "host/backend/web/web_storage.h"

#include <emscripten/emscripten.h>

#include <utility>

#include "host/log.h"

namespace lk {
namespace {

std::function<void(bool)>& pending_ready() {
  static std::function<void(bool)> fn;
  return fn;
}
bool loaded = false;

// A failing populate must not be followed by flushes: the page learns the outcome first.
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_mount_idbfs, (const char* folder_ptr), {
  var folder = UTF8ToString(folder_ptr);
  var finish = function(ok, why) {
    if (!ok) console.warn('latchkey: saved data could not be loaded (' + why + '); progress is not kept this time');
    if (typeof Module.onStorageReady === 'function') Module.onStorageReady(!!ok, folder);
    _lk_web_storage_ready(ok ? 1 : 0);
  };
  try {
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    finish(false, 'mount: ' + e);
    return;
  }
  // Under the page's storage lock, where it has one: another tab's flush must not land in the
  // middle of the fill.
  var lock = typeof Module.withStorageLock === 'function' ? Module.withStorageLock
                                                           : function(name, work) { work(function() {}); };
  lock(folder, function(release) {
    FS.syncfs(true, function(err) {
      release();
      finish(!err, String(err || ""));
    });
  });
});
// clang-format on

}  // namespace

void mount_persistent_folder(std::function<void(bool ok)> ready) {
  pending_ready() = std::move(ready);
  lk_js_mount_idbfs(kWebDataDir);
}

bool persistent_folder_loaded() { return loaded; }

}  // namespace lk

extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_storage_ready(int ok) {
  lk::loaded = ok != 0;
  lk::log_info(ok ? "saved data loaded from the browser's storage" : "saved data not loaded; starting fresh");
  auto fn = std::move(lk::pending_ready());
  lk::pending_ready() = nullptr;
  if (fn) fn(ok != 0);
}
