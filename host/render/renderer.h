// The renderer contract between backends and the GL code. The scene is turned into a
// backend-neutral draw list on the CPU (host/render/draw_list.h); a Renderer draws that list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lk {

class Scene;
struct DrawList;

struct RenderTarget {
  int width = 0, height = 0;  // drawable pixels
};

// RGBA8 pixels, rows top to bottom.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Creates GL objects; the GL context must be current. `game_dir` resolves picture and font files.
  virtual bool init(Scene& scene) = 0;
  // Draws the scene's current draw list into the current framebuffer.
  virtual void render(Scene& scene, const RenderTarget& target) = 0;
  // Draws a draw list the caller built from `scene` (the GL renderer's render() builds its own
  // and calls this). The default draws nothing, for test doubles.
  virtual void draw(Scene& scene, const DrawList& list, const RenderTarget& target) {}
  // Copies the last rendered frame into a texture the scene can show (cheap; no read-back).
  // Returns the texture id (stable across calls), or 0 when unsupported.
  virtual uint32_t capture_to_texture(int& width, int& height) = 0;
  // Reads the last rendered frame back to memory (slow; for export and tests).
  virtual bool read_pixels(PixelImage& out) = 0;
  // Uploads run-time pixels (downloaded icons) and returns a texture id usable by sprites.
  virtual uint32_t upload_texture(const PixelImage& image) = 0;
  virtual void release_texture(uint32_t id) = 0;
  // The font file used for texts that name no font the scene declares.
  virtual void set_default_font(const std::string& path) {}
  // Loads ahead what drawing the scene as it is now will need and can be had without drawing (the
  // font files of its shown texts), for a host that is waiting anyway. The default does nothing.
  virtual void prepare(Scene& scene) {}
};

// The OpenGL ES 2 / WebGL 1 renderer (host/render/gl).
std::unique_ptr<Renderer> make_gles2_renderer();

}  // namespace lk
