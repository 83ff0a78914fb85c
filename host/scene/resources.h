// Resources by name: pictures, sounds and fonts declared by a scene, with paths relative to the
// game folder. Pictures carry their pixel size (read from the file header at load), a pivot and a
// pixels-per-unit value, from which a sprite's drawn size follows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"

namespace lk {

struct PictureInfo {
  std::string name;
  std::string file;  // path relative to the game folder; empty for run-time pictures
  int width = 0, height = 0;
  float pixels_per_unit = 100;
  Vec2 pivot{0.5f, 0.5f};
  uint32_t texture = 0;  // backend texture id once uploaded (0 = not yet)
  Vec2 unit_size() const { return {width / pixels_per_unit, height / pixels_per_unit}; }
};

struct SoundInfo {
  std::string name;
  std::string file;
  float volume = 1;
  bool loop = false;
};

struct FontInfo {
  std::string name;
  std::string file;
};

class Resources {
 public:
  std::string base_dir;  // the game folder; files are resolved against it

  PictureInfo& add_picture(PictureInfo p);
  SoundInfo& add_sound(SoundInfo s);
  FontInfo& add_font(FontInfo f);
  const PictureInfo* picture(std::string_view name) const;
  PictureInfo* picture(std::string_view name);
  const SoundInfo* sound(std::string_view name) const;
  const FontInfo* font(std::string_view name) const;
  const std::map<std::string, PictureInfo, std::less<>>& pictures() const { return pictures_; }
  const std::map<std::string, SoundInfo, std::less<>>& sounds() const { return sounds_; }
  const std::map<std::string, FontInfo, std::less<>>& fonts() const { return fonts_; }
  std::string resolve(std::string_view file) const;
  void clear();

 private:
  std::map<std::string, PictureInfo, std::less<>> pictures_;
  std::map<std::string, SoundInfo, std::less<>> sounds_;
  std::map<std::string, FontInfo, std::less<>> fonts_;
};

// Reads the pixel size from a PNG or JPEG header without decoding; false for anything else.
bool read_image_size(const std::vector<uint8_t>& bytes, int& width, int& height);
bool read_image_size_file(const std::string& path, int& width, int& height);

}  // namespace lk
