#include "game/core/Title.h"

#include "game/core/Custom_Script.h"
#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/random.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"
#include "host/services/screen_capture.h"

namespace lk {

namespace {
void show(Scene& s, const char* path, bool on) {
  if (SceneNode* n = s.find(path))
    n->set_active(on);
  else
    log_warning(std::string("Title: no node \"") + path + "\"");
}
}  // namespace

void Title::bind(Binder<Title>& b) {
  b.op("play_fun", &Title::play_fun)
      .op("resume_fun", &Title::resume_fun)
      .op("inst_fun", &Title::inst_fun)
      .op("alert_cancel_fun", &Title::alert_cancel_fun)
      .op("MouseDown", &Title::MouseDown);
  b.reset([] {
    Title::Global = {};
    Title::alert_display = false;
  });
}

lk::Global* Title::global() {
  if (!Global) Global = lk::Global::find_global(node());
  return Global.get();
}

void Title::on_first_frame() {
  Scene& s = scene();
  // The start-up picture is drawn from the scene's resources on demand; nothing stays loaded
  // here, so there is nothing to release.
  lk::Global* g = global();
  if (lk::Global::resume) {
    show(s, "Title/Play_Page/Resume", true);
  } else {
    show(s, "Title/Play_Page/Resume", false);
    alert_display = true;
  }
  lk::Global::Score = random_range(5000, 15000);

  if (g)
    if (Custom_Script* cs = g->Custom_Script.get(); cs && !cs->cursor_arr.empty())
      s.cursor() = CursorRequest{cs->cursor_arr[0], cs->hotSpot, cs->cursorMode == 1};

  show(s, "Title/ProgressBar", s.platform_id() == PlatformId::Android);

  if (SceneNode* popup = s.find("Game_Popup")) {
    popup->set_active(true);
    popup->local_position.y = 800;  // parked off screen until the pop-up slides in
  }
  SceneNode* content = s.find("Game_Popup/Scroll View/Viewport/Content");
  call_by_name(behaviour_named(content, "swipe"), "pos_set", "Title");
}

void Title::start_play() {
  Scene& s = scene();
  lk::Global::play_started = true;
  show(s, "Title", false);
  for (const char* p : {"Menu", "Bg1", "black", "inventory", "inventory/Boxes"}) show(s, p, true);
  if (lk::Global* g = global()) g->Play_Sound("Bg_snd");
}

void Title::play_fun() {
  lk::Global* g = global();
  if (!g) return log_error("Title.play_fun: no Global on the root");
  if (scene().platform_id() == PlatformId::WebPage) g->play_web_ad();
  g->ResetData();
  start_play();
}

void Title::resume_fun() {
  lk::Global* g = global();
  if (g && scene().platform_id() == PlatformId::WebPage) g->play_web_ad();
  // The saved game's solved views reach into rooms whose spots have not had their first frame
  // yet (the hall's shutter is opened from the conservatory): put those looks back now. Only
  // here: a new game starts from the scene's own looks.
  Zoom_Touch::restore_remote_looks(scene());
  start_play();
  if (g) g->finish_interrupted_ending();
}

void Title::inst_fun() {
  Scene& s = scene();
  if (alert_display) {
    show(s, "Title/inst", true);
    show(s, "Title/Play_Page", false);
  } else {
    alert_display = true;
    show(s, "Title/Play_Page/Alert", true);
  }
}

void Title::alert_cancel_fun() { show(scene(), "Title/Play_Page/Alert", false); }

void Title::MouseDown() {
  Platform* p = scene().platform();
  ScreenCapture* sc = p ? p->screenshots() : nullptr;
  PixelImage img;
  if (!sc || !sc->read_frame(img)) return log_warning("Title.MouseDown: no frame to save");
  if (p->data_dir().empty()) return log_warning("Title.MouseDown: no data folder to save the frame in");
  const std::string path = p->data_dir() + "/SomeLevel.png";
  if (!write_png_file(path, img)) log_error("Title.MouseDown: cannot write " + path);
}

}  // namespace lk
