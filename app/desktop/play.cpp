#include "app/desktop/play.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/desktop/commands.h"
#include "app/desktop/sample_behaviours.h"
#include "game/register.h"
#include "game/tools/live_reload.h"
#include "host/audio/openal/openal_audio.h"
#include "host/backend/desktop/desktop_app.h"
#include "host/backend/desktop/desktop_options.h"
#include "host/backend/desktop/desktop_platform.h"
#include "host/io/curl/curl_http.h"
#include "host/io/data_dir.h"
#include "host/io/image/image_decode.h"
#include "host/io/save_writer.h"
#include "host/log.h"
#include "host/render/gl/gl_util.h"
#include "host/scene/key_focus.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/services/dialogs.h"
#include "host/services/overlay.h"
#include "host/services/remote_picture.h"
#include "host/services/simulated_ads.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSceneFile = "scene.json";

bool has_scene(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kSceneFile, ec);
}

fs::path executable_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// Sounds declared by the scene become channels of the sound service, named as in the scene.
void load_scene_sounds(Scene& scene, AudioService& audio) {
  for (const auto& [name, sound] : scene.resources().sounds()) {
    if (!audio.load(name, scene.resources().resolve(sound.file))) continue;
    audio.set_volume(name, sound.volume);
    audio.set_loop(name, sound.loop);
  }
}

// The picture files the next frame is about to show: the cursor's (set or drawn before the rest),
// then the sprites'.
std::vector<std::string> next_frame_picture_files(Scene& scene) {
  std::vector<std::string> files;
  if (const CursorRequest& c = scene.cursor(); !c.picture.empty())
    if (const PictureInfo* p = scene.resources().picture(c.picture); p && !p->file.empty())
      files.push_back(scene.resources().resolve(p->file));
  for (std::string& file : shown_picture_files(scene))
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  return files;
}

SimulatedAdSettings ad_settings(DesktopAds mode) {
  SimulatedAdSettings s;
  s.fill = mode != DesktopAds::NoFill;
  s.offline = mode == DesktopAds::Offline;
  s.show_fails = mode == DesktopAds::Fail;
  return s;
}

// Downloaded pictures become textures of the window's renderer; the size caps were checked
// before this runs, and the decoder's own limits apply again.
void install_picture_decoder(Renderer* renderer) {
  if (!renderer) return;
  set_picture_decoder([renderer](const std::string& bytes, int& width, int& height) -> uint32_t {
    const DecodeResult d = decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!d.ok()) return 0;
    width = d.image.width;
    height = d.image.height;
    return renderer->upload_texture(d.image);
  });
  set_picture_releaser([renderer](uint32_t texture) { renderer->release_texture(texture); });
}

// The load errors of a changed game over the running one, until a load succeeds.
void show_load_errors(Scene& scene, const std::string& errors) {
  if (SceneNode* old = scene.find("load_errors")) overlay::remove(scene, old);
  SceneNode& layer = overlay::make_layer(scene, "load_errors", 33000, {0.25f, 0.02f, 0.02f, 0.85f});
  std::string text = "The game does not load (fix it and save; it reloads):\n";
  int lines = 0;
  for (size_t at = 0; at < errors.size() && lines < 14; ++lines) {
    const size_t nl = errors.find('\n', at);
    text += errors.substr(at, nl == std::string::npos ? std::string::npos : nl - at).substr(0, 110) + "\n";
    at = nl == std::string::npos ? errors.size() : nl + 1;
  }
  overlay::add_label(layer, "text", text, {0, 0}, 20, 33002, {1, 0.9f, 0.85f, 1});
  if (Text* t = layer.find_child("text")->text()) t->box = {1200, 680};
}

}  // namespace

std::string default_game_dir() {
  std::vector<fs::path> roots;
  if (fs::path exe = executable_dir(); !exe.empty()) {
    roots.push_back(exe);
    roots.push_back(exe.parent_path());
    roots.push_back(exe.parent_path() / "share" / "latchkey");
  }
#ifdef LATCHKEY_SOURCE_DIR
  roots.push_back(LATCHKEY_SOURCE_DIR);
#endif
  for (const char* game : {"demo", "sample"})
    for (const fs::path& root : roots)
      if (has_scene(root / "games" / game)) return (root / "games" / game).lexically_normal().string();
  return {};
}

int run_play(const std::string& program, const std::vector<std::string>& args) {
  const DesktopArgs parsed = parse_desktop_args(args);
  if (parsed.help) {
    std::fputs(desktop_usage(program).c_str(), stdout);
    const std::string cmds = commands_usage(program);
    if (!cmds.empty())
      std::printf("\ncommands (a game folder with one of these names is given as ./NAME):\n%s", cmds.c_str());
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n(see %s --help)\n", program.c_str(), parsed.error.c_str(), program.c_str());
    return 2;
  }
  const DesktopOptions& opt = parsed.options;

  std::string game_dir = opt.game_dir.empty() ? default_game_dir() : opt.game_dir;
  if (game_dir.empty()) {
    std::fprintf(stderr, "%s: no game given and the shipped game was not found\n", program.c_str());
    return 1;
  }
  if (!has_scene(game_dir)) {
    std::fprintf(stderr, "%s: %s has no %s\n", program.c_str(), game_dir.c_str(), kSceneFile);
    return 1;
  }

  // One malloc arena for all threads: what the loading worker frees (the parsed scene files) is
  // then reused by the window's driver, instead of staying in an arena of the worker's own.
  mallopt(M_ARENA_MAX, 1);
  register_game_classes();
  register_sample_classes();
  DesktopPlatform platform;
  platform.set_id(opt.platform);
  if (!opt.data_dir.empty()) platform.set_data_dir_override(opt.data_dir);

  auto scene_ptr = std::make_unique<Scene>(&platform);
  Scene& scene = *scene_ptr;
  LoadOptions load;
  load.game_dir = game_dir;

  DesktopConfig config;
  config.width = opt.width;
  config.height = opt.height;
  config.fullscreen = opt.fullscreen;
  config.vsync = opt.vsync;
  config.frames = opt.frames;
  config.screenshot = opt.screenshot;
  // A scripted run of N frames (screenshots) must not depend on which window has the focus.
  config.pause_in_background = opt.frames == 0;

  // No real ad network on the desktop: the engine draws stand-in ads and its own dialogs.
  SimulatedAdNetwork ads;
  ads.settings = ad_settings(opt.ads);
  platform.set_ads(&ads);
  EngineDialogs dialogs;
  platform.set_dialogs(&dialogs);
  // Keyboard play: Tab / arrows move a focus ring, Enter / Space tap, Escape closes a view.
  KeyFocus keys;
  // The sound device opens after the first frame is on screen, off the start's critical path;
  // the channels keep their state until then (a title tune starts a frame late).
  std::unique_ptr<OpenAlAudio> audio = make_deferred_openal_audio();
  platform.set_audio(audio.get());
  // Saves are written off the frame; the writer drains its queue when the program ends.
  SaveWriter::shared().set_async(true);
  std::unique_ptr<HttpService> http = make_curl_http();
  platform.set_http(http.get());

  // The game loads, starts and takes its first frame's step on a worker while SDL starts its
  // video system (the display connection and input methods take about as long) and the GL
  // driver loads (DesktopApp::start_video). Neither side logs or touches the other's state until
  // the join; the picture prefetch the worker starts keeps its own. The services go in before
  // the start, as the game's first calls may use them; the window's own (screenshots) come
  // later, and the game looks those up when it needs them.
  DesktopApp app(platform);
  LoadResult loaded;
  std::thread loader([&] {
    loaded = load_scene(scene, (fs::path(game_dir) / kSceneFile).string(), load);
    if (!loaded.ok) return;
    // Before the start: the save folder's name comes from it.
    if (!loaded.game.application_id.empty()) platform.set_application_id(loaded.game.application_id);
    ads.attach(scene);
    dialogs.attach(scene);
    keys.attach(scene);
    load_scene_sounds(scene, *audio);
    scene.viewport().width = config.width;  // the drawable's size replaces it at the first frame
    scene.viewport().height = config.height;
    app.step_first_frame(scene);
    // The pictures that step shows are decoded from now on, while SDL starts and the window and
    // its GL context open; the renderer then only uploads them. Any it did not use are dropped
    // after the first frame.
    prefetch_image_files(next_frame_picture_files(scene));
  });
  app.start_video();
  loader.join();
  // The load's temporary memory (parsed JSON) goes back to the system before the window's
  // driver claims its share.
  malloc_trim(0);
  if (!loaded.ok) {
    std::fprintf(stderr, "%s: the game in %s cannot be loaded:\n%s\n", program.c_str(), game_dir.c_str(),
                 loaded.error_text().c_str());
    return 1;
  }
  config.title = loaded.game.title.empty() ? "Latchkey" : loaded.game.title;
  if (!app.open(config)) return 1;
  // The build puts the default font beside the program; the system copy is the fallback.
  std::error_code ec;
  const fs::path packaged = fs::read_symlink("/proc/self/exe", ec).parent_path() / "fonts" / "DejaVuSans.ttf";
  if (!ec && fs::exists(packaged, ec)) app.renderer()->set_default_font(packaged.string());
  install_picture_decoder(app.renderer());

  app.add_pump([a = audio.get(), frames = 0](float dt) mutable {
    if (++frames == 2) {
      a->open_device();
      drop_prefetched_images();
    }
    a->update(dt);
  });
  app.add_pump([h = http.get()](float) { h->pump(); });
  log_info(std::string("playing ") + game_dir + " as platform " + platform_name(platform.id()));
  // --watch: a changed file of the game folder loads the game again into a fresh scene that takes
  // over where the player was; a game that does not load shows its errors over the running one.
  std::unique_ptr<Scene> previous;
  std::string signature = opt.watch ? folder_signature(game_dir) : "";
  // The folder is looked at twice a second of wall time: each reloaded scene's clock starts again
  // near 0, so the running scene's clock cannot time the looks.
  std::chrono::steady_clock::time_point next_look{};
  if (opt.watch)
    app.set_scene_source([&](Scene& running) -> Scene* {
      previous.reset();  // the scene replaced last time has stopped running
      const auto clock_now = std::chrono::steady_clock::now();
      if (clock_now < next_look) return nullptr;
      next_look = clock_now + std::chrono::milliseconds(500);
      std::string now = folder_signature(game_dir);
      if (now == signature) return nullptr;
      signature = std::move(now);
      SaveWriter::shared().flush();
      auto next = std::make_unique<Scene>(&platform);
      next->viewport() = running.viewport();
      const LoadResult r = load_scene(*next, (fs::path(game_dir) / kSceneFile).string(), load);
      if (!r.ok) {
        log_warning("reload: the game does not load:\n" + r.error_text());
        show_load_errors(running, r.error_text());
        return nullptr;
      }
      const PlaceInGame place = place_of(running);
      Registry::instance().reset_class_state();
      dialogs.attach(*next);
      ads.attach(*next);
      keys.attach(*next);
      if (audio) {
        audio->stop_all();
        load_scene_sounds(*next, *audio);
      }
      next->start();
      if (std::string missing = restore_place(*next, place); !missing.empty()) log_info("reload: " + missing);
      log_info("reload: " + game_dir + " loaded again");
      previous = std::move(scene_ptr);
      scene_ptr = std::move(next);
      return scene_ptr.get();
    });
  const int code = app.run(scene);
  // Quitting: once the saves are on disk, the process ends without taking the GL context, the
  // scene and the libraries apart piece by piece (that took longer than the bare exit).
  SaveWriter::shared().flush();
  // The game hears of a write's result at its next save; the last ones would go unreported.
  for (const auto& [path, result] : SaveWriter::shared().take_results())
    if (!result.ok()) log_error("SaveGame failed: " + result.error);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace lk
