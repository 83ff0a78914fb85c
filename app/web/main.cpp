// The web page's program: loads the packaged game from /game, waits until the data folder holds
// what the browser stored, then hands the frame loop to the browser. Exports page_call for the
// host page and a few probes (lk_test_*) that the browser tests read instead of sleeping.
#include <emscripten/emscripten.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "game/core/Global.h"
#include "game/core/save_record.h"
#include "game/promo/GameComplete.h"
#include "game/promo/catalog.h"
#include "game/register.h"
#include "host/audio/openal/openal_audio.h"
#include "host/backend/web/web_app.h"
#include "host/backend/web/web_http.h"
#include "host/backend/web/web_picture.h"
#include "host/backend/web/web_platform.h"
#include "host/backend/web/web_storage.h"
#include "host/io/file_read.h"
#include "host/io/save_writer.h"
#include "host/log.h"
#include "host/scene/key_focus.h"
#include "host/scene/loader.h"
#include "host/scene/scene.h"
#include "host/services/announcer.h"
#include "host/services/remote_picture.h"

namespace lk {
namespace {

constexpr const char* kGameDir = kWebGameDir;
constexpr const char* kCanvas = "#canvas";

// The bodies are JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_fatal, (const char* message), {
  var text = UTF8ToString(message);
  console.error('latchkey: ' + text);
  if (typeof Module.onFatal === 'function') Module.onFatal(text);
});
// clang-format on

// clang-format off
// True once the page has seen a user gesture (where the browser cannot tell: at once).
EM_JS(int, lk_js_user_has_acted, (), {
  return !navigator.userActivation || navigator.userActivation.hasBeenActive ? 1 : 0;
});

// Info lines reach the browser's console only when the page's address asks (?log).
EM_JS(int, lk_js_log_asked, (), { return /[?&]log(=|&|$)/.test(location.search) ? 1 : 0; });
// clang-format on

// The screen-reader bridge: the page's ARIA live region says each line once. The same words
// twice in a row must be heard twice, so the region is emptied first.
// clang-format off
EM_JS(void, lk_js_announce, (const char* text), {
  var region = document.getElementById("announcer");
  if (!region) return;
  var t = UTF8ToString(text);
  region.textContent = "";
  setTimeout(function () { region.textContent = t; }, 30);
});
// clang-format on

struct Program {
  WebPlatform platform;
  Scene scene{&platform};
  std::unique_ptr<WebApp> app;
  std::unique_ptr<AudioService> audio;
  std::unique_ptr<HttpService> http;
  std::unique_ptr<WebPictures> pictures;
  KeyFocus keys;
  Announcer announcer;
  bool loaded = false;
  bool storage_answered = false;  // the data folder is filled (or cannot be)
  bool running = false;
  bool page_call_delivered = false;
  std::map<int, std::string> http_results;     // test probes only
  std::map<int, std::string> picture_results;  // test probes only
};
Program* program = nullptr;

void load_scene_sounds(Scene& scene, AudioService& audio) {
  for (const auto& [name, sound] : scene.resources().sounds()) {
    if (!audio.load(name, scene.resources().resolve(sound.file))) continue;
    audio.set_volume(name, sound.volume);
    audio.set_loop(name, sound.loop);
  }
}

void fatal(const std::string& message) {
  log_error(message);
  lk_js_fatal(message.c_str());
}

bool load_game(Program& p) {
  register_game_classes();
  LoadOptions load;
  load.game_dir = kGameDir;
  const LoadResult loaded = load_scene(p.scene, std::string(kGameDir) + "/scene.json", load);
  if (!loaded.ok) {
    fatal("the game cannot be loaded:\n" + loaded.error_text());
    return false;
  }
  if (!loaded.game.application_id.empty()) p.platform.set_application_id(loaded.game.application_id);
  if (!loaded.game.title.empty()) emscripten_set_window_title(loaded.game.title.c_str());
  return true;
}

// Runs from the storage callback only: a game started before the stored files are back would
// find no save and write its defaults over the player's progress.
void start_game(Program& p) {
  p.app = std::make_unique<WebApp>(p.platform);
  if (!p.app->open(kCanvas)) return fatal("this browser offers no WebGL");
  // The audio context is made once the page has had a user gesture (browsers start sound only
  // after one, and making the context costs tens of milliseconds): until then the channels run
  // silently with the same state.
  std::unique_ptr<OpenAlAudio> audio = make_deferred_openal_audio();
  load_scene_sounds(p.scene, *audio);
  p.platform.set_audio(audio.get());
  p.app->add_pump([a = audio.get(), app = p.app.get()](float dt) {
    // Not before the first frame is drawn: making the context and the sources takes tens of
    // milliseconds.
    if (!a->has_device() && app->frames() > 0 && lk_js_user_has_acted()) a->open_device();
    a->update(dt);
  });
  p.audio = std::move(audio);
  p.platform.bridge().set_domain_handler([](Scene& scene, const std::string& domain) {
    Global* g = scene.root_behaviour<Global>();
    if (!g) return false;
    g->page_call(domain);
    return true;
  });
  p.http = make_web_http();
  p.platform.set_http(p.http.get());
  // Answers wait for the second frame: the first one shows the title as soon as it can.
  p.app->add_pump([h = p.http.get(), app = p.app.get()](float) {
    if (app->frames() > 0) h->pump();
  });
  // Downloaded pictures decode in the browser; the textures are made in the frame loop.
  p.pictures = std::make_unique<WebPictures>(*p.app->renderer());
  set_async_picture_decoder(
      [w = p.pictures.get()](std::string bytes, PictureDecoded done) { w->decode(std::move(bytes), std::move(done)); });
  p.app->add_pump([w = p.pictures.get()](float) { w->pump(); });
  set_picture_releaser([r = p.app->renderer()](uint32_t texture) { r->release_texture(texture); });
  // Keyboard play and what a screen reader hears (the focused thing's name, captions).
  p.keys.attach(p.scene);
  p.announcer.attach(p.scene, &p.keys, nullptr);
  p.announcer.speak = [](const std::string& t) { lk_js_announce(t.c_str()); };
  p.app->add_pump([a = &p.announcer](float) { a->poll(); });
  if (!p.app->run(p.scene)) return fatal("the renderer cannot start");
  p.running = true;
  // A domain the page reported while the game was still loading reaches it now.
  if (!p.platform.bridge().domain().empty())
    p.page_call_delivered = p.platform.bridge().receive_page_call(p.platform.bridge().domain(), &p.scene);
  p.app->frame_now();
}

// Plain file names only: the probes must not reach outside the data folder.
bool plain_name(const std::string& name) {
  if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

}  // namespace
}  // namespace lk

int main() {
  using namespace lk;
  if (!lk_js_log_asked()) set_log_echo_level(LogLevel::Warning);
  program = new Program;  // lives as long as the page
  // A returning player's title pictures decode in the browser while the scene loads.
  predecode_remembered_pictures();
  // The browser fills the data folder from its storage while the scene loads; the answer can
  // only come after main returns.
  mount_persistent_folder([](bool) {
    program->storage_answered = true;
    if (program->loaded) start_game(*program);
  });
  program->loaded = load_game(*program);
  // The browser decodes the pictures shown at the start while the storage answers and the
  // renderer starts; the first frame waits only for what is still decoding then.
  // The game opens its title on the first frame (once the save is read): a first visit, with no
  // kept list, has its pictures decoded meanwhile too.
  if (program->loaded) {
    predecode_shown_pictures(program->scene, nullptr);
    if (const SceneNode* title = program->scene.find("Title")) predecode_pictures_if_shown(program->scene, *title);
  }
  // Where the browser has no storage the answer came at once.
  if (program->loaded && program->storage_answered) start_game(*program);
  return 0;
}

extern "C" {

// The host page reports its own domain. Outside input: cleaned and bounded by the bridge.
EMSCRIPTEN_KEEPALIVE void page_call(const char* domain) {
  if (!lk::program || !domain) return;
  lk::Scene* scene = lk::program->running ? &lk::program->scene : nullptr;
  const bool delivered = lk::program->platform.bridge().receive_page_call(domain, scene);
  lk::program->page_call_delivered = lk::program->page_call_delivered || delivered;
}

// The scene's game clock in seconds (it stands still while the page is hidden).
EMSCRIPTEN_KEEPALIVE double lk_test_clock_time() { return lk::program ? lk::program->scene.clock().time : 0; }

EMSCRIPTEN_KEEPALIVE double lk_test_frame_count() {
  return lk::program && lk::program->app ? double(lk::program->app->frames()) : 0;
}

// 1 active in the hierarchy, 0 inactive, -1 no such node.
EMSCRIPTEN_KEEPALIVE int lk_test_node_active(const char* path) {
  if (!lk::program || !path) return -1;
  lk::SceneNode* n = lk::program->scene.find(path);
  return n ? (n->active_in_hierarchy() ? 1 : 0) : -1;
}

// The readable name of the node the keyboard focus is on ("" when none).
EMSCRIPTEN_KEEPALIVE const char* lk_test_focused() {
  static std::string out;
  lk::SceneNode* n = lk::program ? lk::program->keys.focused() : nullptr;
  out = n ? lk::KeyFocus::readable_name(*n) : "";
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lk_test_node_text(const char* path) {
  static std::string out;
  out.clear();
  if (lk::program && path)
    if (lk::SceneNode* n = lk::program->scene.find(path); n && n->text()) out = n->text()->text;
  return out.c_str();
}

// Where a node is on the page: "x,y" in CSS pixels of the canvas (empty for no such node).
EMSCRIPTEN_KEEPALIVE const char* lk_test_node_screen(const char* path) {
  static std::string out;
  out.clear();
  if (!lk::program || !lk::program->app || !path) return out.c_str();
  if (lk::SceneNode* n = lk::program->scene.find(path)) {
    const lk::Vec3 w = n->world_position();
    const lk::Vec2 px = lk::program->scene.viewport().world_to_screen({w.x, w.y});
    const double k = lk::program->app->drawable_per_css();
    out = std::to_string(px.x / k) + "," + std::to_string(px.y / k);
  }
  return out.c_str();
}

// The domain as the game holds it.
EMSCRIPTEN_KEEPALIVE const char* lk_test_game_domain() {
  static std::string out;
  out = lk::Global::website_name;
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lk_test_page_domain() {
  static std::string out;
  out = lk::program ? lk::program->platform.bridge().domain() : "";
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE int lk_test_page_call_delivered() { return lk::program && lk::program->page_call_delivered; }

// Writes a file into the data folder the way a save is written, then flushes like a save does.
EMSCRIPTEN_KEEPALIVE int lk_test_write_data(const char* name, const char* text) {
  if (!lk::program || !name || !text || !lk::plain_name(name)) return 0;
  const lk::WriteResult r =
      lk::SaveWriter::shared().submit(lk::program->platform.data_dir() + "/" + name, std::string(text));
  if (!r.ok()) return 0;
  lk::program->platform.page()->call("SyncFiles");
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* lk_test_read_data(const char* name) {
  static std::string out;
  out.clear();
  if (lk::program && name && lk::plain_name(name)) {
    const lk::ReadResult r = lk::read_file(lk::program->platform.data_dir() + "/" + name);
    if (r.ok()) out = r.bytes;
  }
  return out.c_str();
}

// "PICTURE|TEXTURE" of a node's sprite (empty for no such node or no sprite), so the tests can
// see a downloaded picture reach its node and the browser's texture behind it.
EMSCRIPTEN_KEEPALIVE const char* lk_test_node_picture(const char* path) {
  static std::string out;
  out.clear();
  if (!lk::program || !path) return out.c_str();
  if (lk::SceneNode* n = lk::program->scene.find(path); n && n->sprite()) {
    const lk::PictureInfo* pic = lk::program->scene.resources().picture(n->sprite()->picture);
    out = n->sprite()->picture + "|" + std::to_string(pic ? pic->texture : 0);
  }
  return out.c_str();
}

// Opens the completion screen of this build with the games list at `list_url` (no shipped
// icons, so every icon is downloaded), as the end of a play-through does.
EMSCRIPTEN_KEEPALIVE int lk_test_show_completion(const char* list_url) {
  if (!lk::program || !list_url) return 0;
  lk::SceneNode* screen = lk::program->scene.find("GameComplete");
  lk::GameComplete* gc = screen ? screen->get<lk::GameComplete>() : nullptr;
  if (!gc) return 0;
  gc->games_list_url = list_url;
  gc->shipped_icons.clear();
  screen->set_active(true);
  return 1;
}

// Reads the ad controller file from `url` (falling back to `portal_url`) as the start of a web
// build does; lk_test_ad_json tells whether a file was taken (1), not (0).
EMSCRIPTEN_KEEPALIVE void lk_test_read_ad_controller(const char* url, const char* portal_url) {
  if (!lk::program || !url || !portal_url) return;
  lk::Global* g = lk::program->scene.root_behaviour<lk::Global>();
  if (!g) return;
  lk::Global::ad_json = false;
  g->web_names.clear();
  g->ad_controller_url = url;
  g->ad_controller_portal_url = portal_url;
  g->check_website();
}
EMSCRIPTEN_KEEPALIVE int lk_test_ad_json() { return lk::Global::ad_json ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* lk_test_ad_gd_websites() {
  static std::string out;
  out.clear();
  if (lk::program)
    if (lk::Global* g = lk::program->scene.root_behaviour<lk::Global>(); g && !g->web_names.empty())
      out = g->web_names.front().gd_websites;
  return out.c_str();
}

// The save file as the game would read it: "none", "bad: why", or "items 0,0,0,0,7 resume 1".
EMSCRIPTEN_KEEPALIVE const char* lk_test_save_summary() {
  static std::string out;
  out = "none";
  if (!lk::program) return out.c_str();
  const std::string path = lk::program->platform.data_dir() + "/" + lk::Global::game_name + ".txt";
  const lk::ReadResult r = lk::read_file(path, lk::kMaxSaveBytes);
  if (r.status == lk::ReadStatus::NotFound) return out.c_str();
  lk::Global::SaveData d;
  std::string why = r.error;
  if (!r.ok() || !lk::decode_save(r.bytes, 104, d, why)) {
    out = "bad: " + why;
    return out.c_str();
  }
  out = "items ";
  for (size_t i = 0; i < d.inv_arr.size(); ++i) out += (i ? "," : "") + std::to_string(d.inv_arr[i]);
  out += d.resume ? " resume 1" : " resume 0";
  return out.c_str();
}

// Progress with the one item `item` in the bar, saved the way the game saves (SyncFiles included).
EMSCRIPTEN_KEEPALIVE int lk_test_save_item(int item) {
  if (!lk::program || item < 1 || item > 104) return 0;
  lk::Global* g = lk::Global::find_global(lk::program->scene.root());
  if (!g) return 0;
  lk::Global::SaveData d;
  d.obj_arr[size_t(item)] = true;
  d.inv_arr = {0, 0, 0, 0, item};
  d.resume = true;
  lk::Global::apply_progress(d);
  g->SaveGame();
  return 1;
}

// The game's way to a plugin function and to a link, for tests of what reaches the page.
EMSCRIPTEN_KEEPALIVE void lk_test_page_function(const char* name) {
  if (lk::program) lk::program->platform.page()->call(name);
}
EMSCRIPTEN_KEEPALIVE int lk_test_open_url(const char* url) {
  return lk::program && url && lk::program->platform.open_url(url) ? 1 : 0;
}

// An HTTP GET through the game's service; the outcome is read with lk_test_http_result.
EMSCRIPTEN_KEEPALIVE int lk_test_http_get(const char* url, double max_bytes, double timeout_s, int allow_file) {
  static int next = 0;
  if (!lk::program || !lk::program->http || !url) return -1;
  const int n = next++;
  lk::HttpRequest req;
  req.url = url;
  req.max_bytes = size_t(max_bytes);
  req.timeout_s = timeout_s;
  req.allow_file = allow_file != 0;
  lk::program->http_results.erase(n);
  lk::program->http->get(req, [n](const lk::HttpResponse& r) {
    lk::program->http_results[n] = std::string(lk::http_status_name(r.status)) + "|" + std::to_string(r.code) + "|" +
                                   std::to_string(r.body.size()) + "\n" + r.body.substr(0, 200);
  });
  return n;
}

// "STATUS|CODE|LENGTH\nBODY-START" once request `n` finished; empty before.
EMSCRIPTEN_KEEPALIVE const char* lk_test_http_result(int n) {
  static std::string out;
  out.clear();
  if (lk::program)
    if (auto it = lk::program->http_results.find(n); it != lk::program->http_results.end()) out = it->second;
  return out.c_str();
}

// A downloaded picture the way the game's pop-up icons come: fetched with the catalogue's caps,
// then made a picture. Once it decoded it is drawn on top of everything at the centre of the
// screen (node "Web_Picture_Test"). lk_test_picture_result reads the outcome.
EMSCRIPTEN_KEEPALIVE int lk_test_remote_picture(const char* url) {
  static int next = 0;
  if (!lk::program || !lk::program->running || !url) return -1;
  const int n = next++;
  lk::Scene& scene = lk::program->scene;
  // Named by a catalogue on the same server as the picture.
  lk::promo::fetch_listed(scene, url, url, lk::promo::kMaxPictureBytes, [n, &scene](std::optional<std::string> body) {
    if (!body) {
      lk::program->picture_results[n] = "unfetched|";
      return;
    }
    const std::string name = "web_test_picture_" + std::to_string(n);
    lk::request_remote_picture(scene, name, std::move(*body), 1, [n, name, &scene](bool ok, const std::string& why) {
      const lk::PictureInfo* info = ok ? scene.resources().picture(name) : nullptr;
      if (!info) {
        lk::program->picture_results[n] = "refused|" + why;
        return;
      }
      lk::SceneNode* node = scene.root().find_child("Web_Picture_Test");
      if (!node) node = &scene.root().add_child("Web_Picture_Test");
      lk::Sprite& sprite = node->sprite() ? *node->sprite() : node->add_sprite();
      sprite.picture = name;
      sprite.size = {info->width / scene.viewport().scale(), info->height / scene.viewport().scale()};
      sprite.pivot = {0.5f, 0.5f};
      sprite.sorting_order = 32000;
      const lk::Vec2 centre =
          scene.viewport().screen_to_world({scene.viewport().width / 2.0f, scene.viewport().height / 2.0f});
      node->set_world_position({centre.x, centre.y, node->world_position().z});
      lk::program->picture_results[n] = "ok|" + std::to_string(info->width) + "x" + std::to_string(info->height) + "|" +
                                        std::to_string(info->texture);
    });
  });
  return n;
}

// "ok|WxH|TEXTURE", "refused|REASON" or "unfetched|" once request `n` finished; empty before.
EMSCRIPTEN_KEEPALIVE const char* lk_test_picture_result(int n) {
  static std::string out;
  out.clear();
  if (lk::program)
    if (auto it = lk::program->picture_results.find(n); it != lk::program->picture_results.end()) out = it->second;
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void lk_test_request_probe(int x, int y) {
  if (lk::program && lk::program->app) lk::program->app->request_probe(x, y);
}

// The probed pixel as R * 2^24 + G * 2^16 + B * 2^8 + A, or -1 until a frame has read it.
EMSCRIPTEN_KEEPALIVE double lk_test_probe_result() {
  return lk::program && lk::program->app ? lk::program->app->probe_result() : -1;
}

}  // extern "C"
