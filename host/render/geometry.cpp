/*
 * Turns draw items into indexed triangles on the CPU. The add_ functions work out points and
 * texture coordinates in the item's local space, and push applies the transform as it appends each
 * vertex to the caller's Geometry. Indices are 16 bits wide and start from the vertex count found
 * on entry, so several items can share one Geometry, provided the caller keeps it within 65536
 * vertices. Colours are packed premultiplied before they reach a vertex. clip_to_quad works on
 * finished triangles, so it compares positions after the transform.
 */
#include "host/render/geometry.h"

#include <algorithm>
#include <cmath>

namespace lk {

namespace {

constexpr float kPi = 3.14159265358979f;

uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

Vec2 normalized(Vec2 v) {
  const float l = v.length();
  // A vector too short to have a direction becomes zero, which stroke relies on to notice a path
  // that doubles back.
  return l > 1e-12f ? v * (1.f / l) : Vec2{0, 0};
}

// Segments for an arc of `radians` with radius `r` so that the chord strays under half a pixel.
int arc_segments(float r, float radians, float pixel, int lo, int hi) {
  if (!(r > 0) || !(pixel > 0)) return lo;
  // c is the cosine of the step and stays at 0 or above, so a step is at most a quarter turn.
  // Radius 10 with pixel 1 gives c = 0.95 and a step of about 0.318, so a quarter circle takes
  // 4.95, rounded up to 5 segments.
  const float c = 1.f - std::min(0.5f * pixel / r, 1.f);
  const float step = std::acos(c);
  if (!(step > 1e-4f)) return hi;
  return std::clamp(int(std::ceil(radians / step)), lo, hi);
}

void push(Geometry& g, const Affine2& m, Vec2 p, Vec2 uv, uint32_t color) {
  g.vertices.push_back({m.apply(p), uv, color});
}

// Texture coordinate of a local point inside the item's rectangle (for shapes over a picture).
Vec2 rect_uv(const Rect& r, Vec2 p) {
  // y runs up while v runs down, hence the subtraction from 1. A rectangle without width or height
  // takes the middle of the picture instead of dividing by zero.
  return {r.w != 0 ? (p.x - r.x) / r.w : 0.5f, r.h != 0 ? 1.f - (p.y - r.y) / r.h : 0.5f};
}

// A fan around `centre` over the closed outline `pts` (convex shapes).
void fan(Geometry& g, const Affine2& m, const Rect& r, Vec2 centre, const std::vector<Vec2>& pts, uint32_t color,
         const Color* bottom = nullptr, const Color* top = nullptr) {
  if (pts.size() < 3) return;
  auto colour_at = [&](Vec2 p) {
    // Without bottom the colour is flat; with it, top must be given too. The mix is made on
    // straight colours and premultiplied afterwards for each vertex.
    if (!bottom) return color;
    const float t = r.h != 0 ? std::clamp((p.y - r.y) / r.h, 0.f, 1.f) : 1.f;
    return pack_premultiplied({bottom->r + (top->r - bottom->r) * t, bottom->g + (top->g - bottom->g) * t,
                               bottom->b + (top->b - bottom->b) * t, bottom->a + (top->a - bottom->a) * t});
  };
  const uint16_t base = uint16_t(g.vertices.size());
  push(g, m, centre, rect_uv(r, centre), colour_at(centre));
  for (Vec2 p : pts) push(g, m, p, rect_uv(r, p), colour_at(p));
  const uint16_t n = uint16_t(pts.size());
  for (uint16_t i = 0; i < n; ++i) {
    g.indices.push_back(base);
    g.indices.push_back(uint16_t(base + 1 + i));
    g.indices.push_back(uint16_t(base + 1 + (i + 1) % n));
  }
}

// The band between two closed outlines with the same number of points.
void ring(Geometry& g, const Affine2& m, const Rect& r, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner,
          uint32_t color) {
  // Points alternate, outer at base + 2i and inner at base + 2i + 1, so both outlines must pair up
  // index by index.
  const uint16_t base = uint16_t(g.vertices.size());
  const uint16_t n = uint16_t(outer.size());
  for (uint16_t i = 0; i < n; ++i) {
    push(g, m, outer[i], rect_uv(r, outer[i]), color);
    push(g, m, inner[i], rect_uv(r, inner[i]), color);
  }
  // Where an edge's consecutive points coincide (an inner corner shrunk to a point) its triangle
  // would cover nothing and is left out.
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t j = uint16_t((i + 1) % n);
    const uint16_t o0 = uint16_t(base + 2 * i), i0 = uint16_t(o0 + 1);
    const uint16_t o1 = uint16_t(base + 2 * j), i1 = uint16_t(o1 + 1);
    if (outer[i] != outer[j]) g.indices.insert(g.indices.end(), {o0, o1, i1});
    if (inner[i] != inner[j]) g.indices.insert(g.indices.end(), {o0, i1, i0});
  }
}

void rounded_rect(const Rect& r, float radius, float pixel, std::vector<Vec2>& out) {
  out.clear();
  // Keeps the corners from overlapping: on a 100 by 40 rectangle a radius of 30 becomes 20.
  radius = std::clamp(radius, 0.f, std::min(std::fabs(r.w), std::fabs(r.h)) * 0.5f);
  const Vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                           {r.x + r.w - radius, r.y + r.h - radius},
                           {r.x + radius, r.y + r.h - radius},
                           {r.x + radius, r.y + radius}};
  // A radius of 0 gives one point per corner, a larger one seg + 1. add_shape builds its inner
  // edge to the same count.
  const int seg = radius > 0 ? arc_segments(radius, kPi * 0.5f, pixel, 1, 32) : 0;
  for (int c = 0; c < 4; ++c) {
    const float a0 = -kPi * 0.5f + c * kPi * 0.5f;
    for (int s = 0; s <= seg; ++s) {
      const float a = a0 + (seg ? float(s) / seg : 0.f) * kPi * 0.5f;
      out.push_back({centres[c].x + radius * std::cos(a), centres[c].y + radius * std::sin(a)});
    }
  }
}

void ellipse(const Rect& r, Vec2 shrink, int n, std::vector<Vec2>& out) {
  out.clear();
  const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  // The radii stop at 0 rather than turning inside out. Calls with the same n use the same angles,
  // which lets ring pair the outlines.
  const float rx = std::max(r.w * 0.5f - shrink.x, 0.f), ry = std::max(r.h * 0.5f - shrink.y, 0.f);
  for (int i = 0; i < n; ++i) {
    const float a = 2 * kPi * float(i) / float(n);
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
}

// Each kept point yields one vertex on either side of the path, shared by the segments that meet
// there, so joins leave no gap.
void stroke(Geometry& g, const Affine2& m, const Rect& r, std::span<const Vec2> in, bool closed, float width,
            uint32_t color) {
  std::vector<Vec2> pts;
  pts.reserve(in.size());
  for (Vec2 p : in)
    if (pts.empty() || (p - pts.back()).length() > 1e-6f) pts.push_back(p);
  if (closed && pts.size() > 2 && (pts.front() - pts.back()).length() <= 1e-6f) pts.pop_back();
  const size_t n = pts.size();
  if (n < 2) return;
  const float hw = width * 0.5f;
  const uint16_t base = uint16_t(g.vertices.size());
  for (size_t i = 0; i < n; ++i) {
    const bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
    // An open path's end borrows the direction of its only edge, which cuts the line off square
    // there.
    const Vec2 dp = has_prev ? normalized(pts[i] - pts[(i + n - 1) % n]) : normalized(pts[1] - pts[0]);
    const Vec2 dn = has_next ? normalized(pts[(i + 1) % n] - pts[i]) : dp;
    const Vec2 np{-dp.y, dp.x}, nn{-dn.y, dn.x};
    // The miter halves the angle between both normals. Its dot product with np is the cosine of
    // half the turn, so dividing by it keeps the line's width: a right-angle turn gives 0.707 and
    // a length of 1.41 half widths.
    Vec2 miter = normalized(np + nn);
    float len = hw;
    if (miter.length() < 0.5f) {
      miter = np;  // a full turn back: square off
    } else {
      // Sharp corners would throw the miter far out; cap it at four half widths.
      len = hw / std::max(miter.x * np.x + miter.y * np.y, 0.25f);
    }
    const Vec2 a = pts[i] + miter * len, b = pts[i] - miter * len;
    push(g, m, a, rect_uv(r, a), color);
    push(g, m, b, rect_uv(r, b), color);
  }
  const size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    const uint16_t a0 = uint16_t(base + 2 * i), b0 = uint16_t(a0 + 1);
    const uint16_t a1 = uint16_t(base + 2 * ((i + 1) % n)), b1 = uint16_t(a1 + 1);
    g.indices.insert(g.indices.end(), {a0, b0, b1, a0, b1, a1});
  }
}

}  // namespace

namespace {

uint32_t lerp_color(uint32_t a, uint32_t b, float t) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = float((a >> shift) & 0xffu), cb = float((b >> shift) & 0xffu);
    r |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return r;
}

Vertex lerp_vertex(const Vertex& a, const Vertex& b, float t) {
  return {a.pos + (b.pos - a.pos) * t, a.uv + (b.uv - a.uv) * t, lerp_color(a.color, b.color, t)};
}

}  // namespace

// Cuts each triangle by the quad's four edges in turn, the polygon left by one cut being the input
// of the next. out must not be the same object as in, since it grows while in is read.
void clip_to_quad(const Geometry& in, const Vec2 quad[4], Geometry& out) {
  float area = 0;
  // The sum is twice the signed area. Its sign gives the winding, and orient then makes the inner
  // side of each edge positive for both windings.
  for (int i = 0; i < 4; ++i) area += cross(quad[i], quad[(i + 1) % 4]);
  if (area == 0 || !std::isfinite(area)) return;
  const float orient = area > 0 ? 1.f : -1.f;
  // Each cut adds at most one vertex: a triangle cut by four edges has at most seven.
  Vertex poly[8], next[8];
  for (size_t t = 0; t + 2 < in.indices.size(); t += 3) {
    int n = 3;
    for (int k = 0; k < 3; ++k) poly[k] = in.vertices[in.indices[t + size_t(k)]];
    for (int e = 0; e < 4 && n >= 3; ++e) {
      const Vec2 a = quad[e], edge = quad[(e + 1) % 4] - quad[e];
      auto side = [&](const Vertex& v) { return orient * cross(edge, v.pos - a); };
      int m = 0;
      for (int k = 0; k < n; ++k) {
        const Vertex& cur = poly[k];
        const Vertex& nxt = poly[(k + 1) % n];
        const float sc = side(cur), sn = side(nxt);
        if (sc >= 0) next[m++] = cur;
        // Exactly one of the two distances is negative here, so the divisor is not 0 and the
        // fraction lies between 0 and 1: distances 3 and -1 cut at 3/4 of the way.
        if ((sc >= 0) != (sn >= 0)) next[m++] = lerp_vertex(cur, nxt, sc / (sc - sn));
      }
      // cur and nxt refer into poly, so it is overwritten only once the whole pass is done.
      std::copy(next, next + m, poly);
      n = m;
    }
    if (n < 3) continue;
    const uint16_t base = uint16_t(out.vertices.size());
    out.vertices.insert(out.vertices.end(), poly, poly + n);
    for (int k = 1; k + 1 < n; ++k)
      out.indices.insert(out.indices.end(), {base, uint16_t(base + k), uint16_t(base + k + 1)});
  }
}

void Geometry::append(const Geometry& o) {
  const uint16_t base = uint16_t(vertices.size());
  vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
  for (uint16_t i : o.indices) indices.push_back(uint16_t(base + i));
}

uint32_t pack_premultiplied(const Color& c) {
  // Alpha is limited before it scales the colour. Red 1, green 0.5, blue 0 at alpha 0.5 give the
  // bytes 128, 64, 0, 128, packed as 0x80004080 with red lowest.
  const float a = std::clamp(c.a, 0.f, 1.f);
  return uint32_t(to_byte(c.r * a)) | uint32_t(to_byte(c.g * a)) << 8 | uint32_t(to_byte(c.b * a)) << 16 |
         uint32_t(to_byte(a)) << 24;
}

Color unpack_premultiplied(uint32_t p) {
  return {float(p & 0xff) / 255.f, float((p >> 8) & 0xff) / 255.f, float((p >> 16) & 0xff) / 255.f,
          float(p >> 24) / 255.f};
}

void add_quad(Geometry& g, const Affine2& m, const Rect& r, const UvRect& uv, uint32_t color) {
  const uint16_t b = uint16_t(g.vertices.size());
  push(g, m, {r.x, r.y}, {uv.u0, uv.v1}, color);
  push(g, m, {r.x + r.w, r.y}, {uv.u1, uv.v1}, color);
  push(g, m, {r.x + r.w, r.y + r.h}, {uv.u1, uv.v0}, color);
  push(g, m, {r.x, r.y + r.h}, {uv.u0, uv.v0}, color);
  g.indices.insert(g.indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
}

void add_fill(Geometry& g, const DrawItem& it, const UvRect& uv) {
  const float f = std::clamp(it.fill_amount, 0.f, 1.f);
  if (f <= 0) return;
  const uint32_t color = pack_premultiplied(it.color);
  const Rect& r = it.rect;
  auto lerp_u = [&](float t) { return uv.u0 + (uv.u1 - uv.u0) * t; };
  auto lerp_v = [&](float t) { return uv.v1 + (uv.v0 - uv.v1) * t; };  // t = 0 bottom, 1 top
  if (it.fill_method == FillMethod::Horizontal) {
    // Origin 1 fills from the right: an amount of 0.25 keeps the span 0.75 to 1. The same span
    // crops the texture, so the picture is cut, not squeezed.
    const float t0 = it.fill_origin == 1 ? 1 - f : 0, t1 = it.fill_origin == 1 ? 1 : f;
    add_quad(g, it.transform, {r.x + r.w * t0, r.y, r.w * (t1 - t0), r.h}, {lerp_u(t0), uv.v0, lerp_u(t1), uv.v1},
             color);
    return;
  }
  if (it.fill_method == FillMethod::Vertical) {
    const float t0 = it.fill_origin == 1 ? 1 - f : 0, t1 = it.fill_origin == 1 ? 1 : f;
    add_quad(g, it.transform, {r.x, r.y + r.h * t0, r.w, r.h * (t1 - t0)}, {uv.u0, lerp_v(t1), uv.u1, lerp_v(t0)},
             color);
    return;
  }
  // Radial: a fan from the centre, in the square [-1, 1]² that maps onto the rectangle.
  static constexpr float kStart[4] = {-0.5f * kPi, 0.f, 0.5f * kPi, kPi};  // bottom, right, top, left
  const float a0 = kStart[std::clamp(it.fill_origin, 0, 3)];
  const float dir = it.fill_clockwise ? -1.f : 1.f;
  const float sweep = f * 2 * kPi;
  // Finds where a ray from the centre leaves the square by scaling its larger component to 1; the
  // clamp removes rounding overshoot.
  auto boundary = [](float a) {
    const Vec2 d{std::cos(a), std::sin(a)};
    const float s = 1.f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2{std::clamp(d.x * s, -1.f, 1.f), std::clamp(d.y * s, -1.f, 1.f)};
  };
  Vec2 pts[8];
  int n = 0;
  pts[n++] = boundary(a0);
  float corner_delta[4];
  Vec2 corner_pt[4];
  int nc = 0;
  for (int c = 0; c < 4; ++c) {
    const float ca = kPi * 0.25f + c * kPi * 0.5f;
    // How far the sweep travels from its start to this corner. fmod keeps the sign of its input,
    // so a negative result is moved up by a full turn.
    float d = std::fmod((ca - a0) * dir, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    // A corner at the very start or end would add an empty triangle. A quarter counterclockwise
    // from the bottom passes one corner, giving (0, -1), (1, -1), (1, 0).
    if (d > 1e-6f && d < sweep - 1e-6f) {
      corner_delta[nc] = d;
      corner_pt[nc++] = {std::cos(ca) > 0 ? 1.f : -1.f, std::sin(ca) > 0 ? 1.f : -1.f};
    }
  }
  // The corners were found in a fixed order, but the fan needs them in the order the sweep meets
  // them.
  for (int i = 0; i < nc; ++i)
    for (int j = i + 1; j < nc; ++j)
      if (corner_delta[j] < corner_delta[i]) {
        std::swap(corner_delta[i], corner_delta[j]);
        std::swap(corner_pt[i], corner_pt[j]);
      }
  for (int i = 0; i < nc; ++i) pts[n++] = corner_pt[i];
  pts[n++] = boundary(a0 + dir * sweep);
  const uint16_t base = uint16_t(g.vertices.size());
  auto emit = [&](Vec2 q) {
    const float tx = (q.x + 1) * 0.5f, ty = (q.y + 1) * 0.5f;
    push(g, it.transform, {r.x + r.w * tx, r.y + r.h * ty}, {lerp_u(tx), lerp_v(ty)}, color);
  };
  emit({0, 0});
  for (int i = 0; i < n; ++i) emit(pts[i]);
  // No closing triangle is added: a partial sector is open, and a full sweep ends at its starting
  // point.
  for (int i = 0; i + 1 < n; ++i)
    g.indices.insert(g.indices.end(), {base, uint16_t(base + 1 + i), uint16_t(base + 2 + i)});
}

void add_shape(Geometry& g, const DrawItem& it, float pixel) {
  const uint32_t color = pack_premultiplied(it.color);
  const Rect& r = it.rect;
  const Affine2& m = it.transform;
  const Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  const float lw = it.line_width;
  std::vector<Vec2> outer, inner;
  switch (it.shape) {
    case ShapeKind::None:
      return;
    case ShapeKind::Rect:
    case ShapeKind::Gradient: {
      rounded_rect(r, it.corner_radius, pixel, outer);
      // A line as wide as half the shorter side leaves no hole, so the shape is filled: a 10 by 6
      // rectangle is outlined only below width 3.
      const bool outline = it.shape == ShapeKind::Rect && lw > 0 && lw < std::min(r.w, r.h) * 0.5f;
      if (outline) {
        // The inner edge keeps the point count: its radius shrinks by the width (to a point at 0).
        const float radius = std::clamp(it.corner_radius, 0.f, std::min(r.w, r.h) * 0.5f);
        std::vector<Vec2> tmp;
        // Must match the count rounded_rect used for the outer edge, so it comes from radius, not
        // ir: radius 8 with width 3 shrinks to 5 but keeps the segments of 8.
        const int seg = radius > 0 ? arc_segments(radius, kPi * 0.5f, pixel, 1, 32) : 0;
        const float ir = std::max(radius - lw, 0.f);
        const Rect in{r.x + lw, r.y + lw, r.w - 2 * lw, r.h - 2 * lw};
        const Vec2 c4[4] = {{in.x + in.w - ir, in.y + ir},
                            {in.x + in.w - ir, in.y + in.h - ir},
                            {in.x + ir, in.y + in.h - ir},
                            {in.x + ir, in.y + ir}};
        for (int c = 0; c < 4; ++c)
          for (int s = 0; s <= seg; ++s) {
            const float a = -kPi * 0.5f + c * kPi * 0.5f + (seg ? float(s) / seg : 0.f) * kPi * 0.5f;
            inner.push_back({c4[c].x + ir * std::cos(a), c4[c].y + ir * std::sin(a)});
          }
        ring(g, m, r, outer, inner, color);
      } else if (it.shape == ShapeKind::Gradient) {
        fan(g, m, r, centre, outer, color, &it.color2, &it.color);
      } else {
        fan(g, m, r, centre, outer, color);
      }
      return;
    }
    case ShapeKind::Ellipse: {
      const int n = arc_segments(std::max(std::fabs(r.w), std::fabs(r.h)) * 0.5f, 2 * kPi, pixel, 12, 128);
      ellipse(r, {0, 0}, n, outer);
      if (lw > 0 && lw < std::min(r.w, r.h) * 0.5f) {
        ellipse(r, {lw, lw}, n, inner);
        ring(g, m, r, outer, inner, color);
      } else {
        fan(g, m, r, centre, outer, color);
      }
      return;
    }
    case ShapeKind::Polygon: {
      if (it.points.size() < 3) return;
      if (lw > 0) {
        stroke(g, m, r, it.points, true, lw, color);
        return;
      }
      std::vector<uint16_t> tri;
      // Checked before a vertex is added, so a rejected outline leaves g as it was.
      if (it.points.size() > 60000 || !triangulate_polygon(it.points, tri)) return;
      const uint16_t base = uint16_t(g.vertices.size());
      for (Vec2 p : it.points) push(g, m, p, rect_uv(r, p), color);
      for (uint16_t i : tri) g.indices.push_back(uint16_t(base + i));
      return;
    }
    case ShapeKind::Line:
      stroke(g, m, r, it.points, false, lw > 0 ? lw : pixel, color);
      return;
  }
}

void add_particles(Geometry& g, const DrawItem& it, const UvRect& uv) {
  for (const DrawParticle& p : it.particles) {
    if (!(p.size > 0)) continue;
    const float h = p.size * 0.5f;
    // The quad is centred on the origin, so the rotation turns the particle about its own middle
    // before the item's transform applies.
    const Affine2 m = it.transform * Affine2::trs(p.pos, p.rotation, {1, 1});
    add_quad(g, m, {-h, -h, p.size, p.size}, uv, pack_premultiplied(p.color));
  }
}

bool triangulate_polygon(std::span<const Vec2> pts, std::vector<uint16_t>& out) {
  out.clear();
  const size_t n = pts.size();
  if (n < 3 || n > 65535) return false;
  float area = 0;
  for (size_t i = 0; i < n; ++i) area += cross(pts[i], pts[(i + 1) % n]);
  const float sign = area >= 0 ? 1.f : -1.f;
  std::vector<uint16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint16_t(i);
  auto inside = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c, float s) {
    // The tests are strict, so a point lying on a side of the ear does not block it.
    return cross(b - a, p - a) * s > 0 && cross(c - b, p - b) * s > 0 && cross(a - c, p - c) * s > 0;
  };
  size_t guard = 0;
  // Each pass cuts one ear or ends the loop, and guard limits the corners examined to about n
  // squared. An ear removes one point and adds one triangle, so n points end as n - 2 triangles,
  // the closing fan included.
  while (v.size() > 3 && guard < n * n) {
    bool clipped = false;
    const size_t m = v.size();
    for (size_t i = 0; i < m; ++i) {
      ++guard;
      const uint16_t ia = v[(i + m - 1) % m], ib = v[i], ic = v[(i + 1) % m];
      const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      if (cross(b - a, c - b) * sign <= 0) continue;  // reflex or flat corner
      bool ear = true;
      for (uint16_t k : v) {
        if (k == ia || k == ib || k == ic) continue;
        if (inside(pts[k], a, b, c, sign)) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.insert(out.end(), {ia, ib, ic});
      v.erase(v.begin() + long(i));
      clipped = true;
      // m and i no longer match v after the erase, so the search starts over.
      break;
    }
    if (!clipped) break;
  }
  // What is left (a triangle, or a degenerate outline no ear can be cut from) becomes a fan.
  for (size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
  return !out.empty();
}

float geometry_area(const Geometry& g) {
  float a = 0;
  for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const Vec2 p0 = g.vertices[g.indices[i]].pos, p1 = g.vertices[g.indices[i + 1]].pos,
               p2 = g.vertices[g.indices[i + 2]].pos;
    a += 0.5f * cross(p1 - p0, p2 - p0);
  }
  return a;
}

}  // namespace lk
