// The desktop implementation of Platform: identity (real or previewed with --platform),
// application id, per-user data folder, the system URL opener behind Platform::open_url's check,
// and quit. The service pointers the backend wires in are Platform's.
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
  void vibrate() override;
  bool quit() override;

  void set_id(PlatformId id) { id_ = id; }
  // Names the data folder: characters outside [A-Za-z0-9._-] become '_'; an empty id, "." or one
  // containing ".." is refused (logged, the current id kept). Returns whether it was taken.
  bool set_application_id(const std::string& id);
  void set_data_dir_override(std::string dir) { data_dir_override_ = std::move(dir); }
  // Replaces the system opener (SDL_OpenURL); tests use it so no browser starts.
  void set_url_opener(UrlOpener opener) { opener_ = std::move(opener); }

  bool quit_requested() const { return quit_requested_; }
  void request_quit() { quit_requested_ = true; }

 protected:
  // The opener (SDL_OpenURL unless replaced); its failure is reported as false.
  bool open_checked_url(const std::string& url) override;

 private:
  PlatformId id_ = PlatformId::Other;
  std::string app_id_ = "com.latchkey.demo";
  std::string data_dir_override_;
  UrlOpener opener_;
  bool quit_requested_ = false;
};

}  // namespace lk
