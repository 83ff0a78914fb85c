/*
 * Turns the scene's cursor request into an SDL cursor. update() ignores a repeated request;
 * otherwise it decodes the picture, has make_color_cursor() build the cursor and switches to it,
 * falling back to the system arrow on failure. cursor_ holds only a cursor built here and is null
 * while the arrow shows.
 */
#include "host/backend/desktop/desktop_cursor.h"

#include <algorithm>

#include "host/io/image/image_decode.h"
#include "host/log.h"
#include "host/scene/resources.h"

namespace lk {

SDL_Cursor* make_color_cursor(const PixelImage& image, Vec2 hot_spot) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
    return nullptr;
  // The surface borrows the image's pixels without copying them, so it must be freed before the
  // image goes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  // A hot spot at x = 40 in a picture 32 wide becomes 31, the last column.
  const int hx = std::clamp(int(hot_spot.x), 0, image.width - 1);
  const int hy = std::clamp(int(hot_spot.y), 0, image.height - 1);
  SDL_Cursor* c = SDL_CreateColorCursor(surface, hx, hy);
  SDL_FreeSurface(surface);
  return c;
}

DesktopCursor::~DesktopCursor() {
  if (cursor_) SDL_FreeCursor(cursor_);
}

void DesktopCursor::update(const CursorRequest& request, const Resources& resources) {
  if (applied_once_ && request == applied_) return;
  // Recorded before the picture is tried, so an unreadable one is warned about once and not on
  // every frame.
  applied_ = request;
  // Lets the first request through even if it equals a default CursorRequest.
  applied_once_ = true;

  // The engine draws a software cursor itself; the system one stays out of its way.
  SDL_ShowCursor(request.software && !request.picture.empty() ? SDL_DISABLE : SDL_ENABLE);
  SDL_Cursor* next = nullptr;
  if (!request.picture.empty() && !request.software) {
    const PictureInfo* pic = resources.picture(request.picture);
    if (!pic || pic->file.empty()) {
      log_warning("cursor: unknown picture " + request.picture + "; using the system arrow");
    } else if (DecodeResult d = decode_image_file(resources.resolve(pic->file)); !d.ok()) {
      log_warning("cursor: cannot read picture " + request.picture + " (" + d.message + "); using the system arrow");
    } else if (!(next = make_color_cursor(d.image, request.hot_spot))) {
      log_warning(std::string("cursor: SDL refused picture ") + request.picture + ": " + SDL_GetError());
    }
  }
  // The default cursor belongs to SDL, so it is not stored in cursor_ and not freed here.
  SDL_SetCursor(next ? next : SDL_GetDefaultCursor());
  // SDL keeps using the cursor set last, so the previous one is freed only after the switch.
  if (cursor_) SDL_FreeCursor(cursor_);
  cursor_ = next;
}

}  // namespace lk
