// The desktop implementation of Platform: identity (real or previewed with --platform),
// application id, per-user data folder, a gated URL opener, quit, and the service pointers the
// backend wires in.
#pragma once

#include <functional>
#include <string>

#include "host/platform.h"

namespace lk {

class DesktopPlatform : public Platform {
 public:
  // Opens an address that already passed the gate; returns whether it was handed to the system.
  using UrlOpener = std::function<bool(const std::string& url)>;

  DesktopPlatform();

  PlatformId id() const override { return id_; }
  std::string application_id() const override { return app_id_; }
  std::string language() const override;
  // The --data-dir folder when set, otherwise the per-user data folder for the application id.
  // Created on first use; empty (and logged) when it cannot be.
  std::string data_dir() const override;
  // Only http and https addresses reach the opener, re-serialised; anything else is refused and
  // logged. The opener's failure is reported as false.
  bool open_url(std::string_view url) override;
  void vibrate() override;
  bool quit() override;

  AudioService* audio() override { return audio_; }
  HttpService* http() override { return http_; }
  AdNetwork* ads() override { return ads_; }
  DialogService* dialogs() override { return dialogs_; }
  ScreenCapture* screenshots() override { return capture_; }

  void set_id(PlatformId id) { id_ = id; }
  // Names the data folder: characters outside [A-Za-z0-9._-] become '_'; an empty id, "." or one
  // containing ".." is refused (logged, the current id kept). Returns whether it was taken.
  bool set_application_id(const std::string& id);
  void set_data_dir_override(std::string dir) { data_dir_override_ = std::move(dir); }
  // Replaces the system opener (SDL_OpenURL); tests use it so no browser starts.
  void set_url_opener(UrlOpener opener) { opener_ = std::move(opener); }
  void set_audio(AudioService* s) { audio_ = s; }
  void set_http(HttpService* s) { http_ = s; }
  void set_ads(AdNetwork* s) { ads_ = s; }
  void set_dialogs(DialogService* s) { dialogs_ = s; }
  void set_screenshots(ScreenCapture* s) { capture_ = s; }

  bool quit_requested() const { return quit_requested_; }
  void request_quit() { quit_requested_ = true; }

 private:
  PlatformId id_ = PlatformId::Other;
  std::string app_id_ = "com.latchkey.demo";
  std::string data_dir_override_;
  UrlOpener opener_;
  bool quit_requested_ = false;
  AudioService* audio_ = nullptr;
  HttpService* http_ = nullptr;
  AdNetwork* ads_ = nullptr;
  DialogService* dialogs_ = nullptr;
  ScreenCapture* capture_ = nullptr;
};

}  // namespace lk
