// Triangles for the draw list's items, on the CPU: picture quads, fill images, vector shapes and
// particles, in world units with texture coordinates (v = 0 at the picture's top row) and
// premultiplied RGBA8 colours. The GL renderer batches them; tests check them without a GPU.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/math.h"
#include "host/render/draw_list.h"

namespace lk {

struct Vertex {
  Vec2 pos;
  Vec2 uv;
  uint32_t color = 0;  // premultiplied R, G, B, A bytes in memory order
};

struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  void clear() {
    vertices.clear();
    indices.clear();
  }
  // Appends `other`, offsetting its indices.
  void append(const Geometry& other);
};

// Texture coordinates of a quad: (u0, v0) at the top-left corner, (u1, v1) at the bottom-right.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

uint32_t pack_premultiplied(const Color& c);
Color unpack_premultiplied(uint32_t packed);

void add_quad(Geometry& g, const Affine2& m, const Rect& r, const UvRect& uv, uint32_t color);
// The picture quad of a Fill item cropped to its fill amount (horizontal, vertical) or cut to its
// sector (radial 360, measured in the rectangle's normalised square so 1/8 reaches a corner).
void add_fill(Geometry& g, const DrawItem& item, const UvRect& uv);
// A vector shape. `pixel` is the size of one screen pixel in the item's local units; it sets the
// number of segments of curves and the width of a line whose line_width is 0.
void add_shape(Geometry& g, const DrawItem& item, float pixel);
// Particles as rotated square quads.
void add_particles(Geometry& g, const DrawItem& item, const UvRect& uv);

// Appends the triangles of `in` cut to the convex quad `quad` (world corners in order, either
// winding): the part of each triangle inside the quad, with texture coordinates and colours
// interpolated along the cut edges. A degenerate quad keeps nothing.
void clip_to_quad(const Geometry& in, const Vec2 quad[4], Geometry& out);

// Triangulates a simple polygon (either winding) by ear clipping; indices into `points`.
// Falls back to a fan for a degenerate outline. Returns false when nothing could be made.
bool triangulate_polygon(std::span<const Vec2> points, std::vector<uint16_t>& out);

// Signed area of the triangles in `g` (world units; for tests and checks).
float geometry_area(const Geometry& g);

}  // namespace lk
