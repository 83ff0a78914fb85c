#include "host/render/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lk {
namespace {

constexpr float kPi = 3.14159265f;

DrawItem fill_item(float amount, FillMethod method, int origin, bool clockwise) {
  DrawItem it;
  it.kind = DrawKind::Fill;
  it.rect = {-20, -10, 40, 20};  // not square: radial angles live in the normalised square
  it.fill_amount = amount;
  it.fill_method = method;
  it.fill_origin = origin;
  it.fill_clockwise = clockwise;
  return it;
}

// Whether the world point lies in any triangle of `g`.
bool covers(const Geometry& g, Vec2 p) {
  for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const Vec2 a = g.vertices[g.indices[i]].pos, b = g.vertices[g.indices[i + 1]].pos,
               c = g.vertices[g.indices[i + 2]].pos;
    auto side = [](Vec2 o, Vec2 u, Vec2 q) { return (u.x - o.x) * (q.y - o.y) - (u.y - o.y) * (q.x - o.x); };
    const float d0 = side(a, b, p), d1 = side(b, c, p), d2 = side(c, a, p);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
  }
  return false;
}

TEST(FillGeometry, RadialCoversItsShareOfTheRectangle) {
  struct Case {
    float amount;
    int origin;
    bool clockwise;
    Vec2 inside, outside;
    float area = 0;  // 0: amount × 800; the angle is shared evenly only at multiples of 1/8
  } cases[] = {
      {0.25f, 2, true, {10, 5}, {-10, 5}},    // from the top, clockwise: the top-right quarter
      {0.25f, 2, false, {-10, 5}, {10, 5}},   // counter-clockwise: the top-left quarter
      {0.25f, 0, true, {-10, -5}, {10, -5}},  // from the bottom, clockwise: bottom-left
      {0.5f, 1, true, {5, -8}, {5, 8}},       // from the right, clockwise: the lower half
      {0.125f, 2, true, {2, 9}, {18, 2}},     // an eighth reaches exactly the top-right corner
      // Almost full: a 36° wedge above the left axis stays open, tan 36° / 8 of the area.
      {0.9f, 3, false, {-18, -1}, {-18, 1}, 800 * (1 - std::tan(36 * kPi / 180) / 8)},
      {1.f, 0, true, {19, 9}, {25, 0}},
  };
  for (const Case& c : cases) {
    Geometry g;
    add_fill(g, fill_item(c.amount, FillMethod::Radial360, c.origin, c.clockwise), {});
    EXPECT_NEAR(std::fabs(geometry_area(g)), c.area > 0 ? c.area : 800 * c.amount, 0.5f)
        << c.amount << " origin " << c.origin;
    EXPECT_TRUE(covers(g, c.inside)) << c.amount << " origin " << c.origin << " cw " << c.clockwise;
    EXPECT_FALSE(covers(g, c.outside)) << c.amount << " origin " << c.origin << " cw " << c.clockwise;
  }
  Geometry none;
  add_fill(none, fill_item(0, FillMethod::Radial360, 0, true), {});
  EXPECT_TRUE(none.indices.empty());
}

TEST(FillGeometry, LinearFillsCropPositionAndTextureTogether) {
  Geometry g;
  add_fill(g, fill_item(0.25f, FillMethod::Horizontal, 1, true), {});
  ASSERT_EQ(g.vertices.size(), 4u);
  // From the right: x from 10 to 20, u from 0.75 to 1.
  EXPECT_FLOAT_EQ(g.vertices[0].pos.x, 10);
  EXPECT_FLOAT_EQ(g.vertices[0].uv.x, 0.75f);
  EXPECT_FLOAT_EQ(g.vertices[1].pos.x, 20);
  EXPECT_FLOAT_EQ(g.vertices[1].uv.x, 1);
  g.clear();
  add_fill(g, fill_item(0.5f, FillMethod::Vertical, 0, true), {});
  // From the bottom: y from -10 to 0; v runs from 1 (bottom row) to 0.5.
  EXPECT_FLOAT_EQ(g.vertices[0].pos.y, -10);
  EXPECT_FLOAT_EQ(g.vertices[0].uv.y, 1);
  EXPECT_FLOAT_EQ(g.vertices[2].pos.y, 0);
  EXPECT_FLOAT_EQ(g.vertices[2].uv.y, 0.5f);
}

DrawItem shape(ShapeKind k, Rect r, float radius = 0, float width = 0) {
  DrawItem it;
  it.kind = DrawKind::Shape;
  it.shape = k;
  it.rect = r;
  it.corner_radius = radius;
  it.line_width = width;
  return it;
}

TEST(ShapeGeometry, AreasMatchTheShapes) {
  const float px = 0.05f;
  struct Case {
    const char* what;
    DrawItem item;
    float area, tolerance;
  } cases[] = {
      {"rect", shape(ShapeKind::Rect, {0, 0, 40, 20}), 800, 1e-3f},
      {"rounded rect", shape(ShapeKind::Rect, {0, 0, 40, 20}, 5), 800 - (4 - kPi) * 25, 1.f},
      {"radius larger than half the side", shape(ShapeKind::Rect, {0, 0, 40, 20}, 50), 800 - (4 - kPi) * 100, 2.f},
      {"rect outline", shape(ShapeKind::Rect, {0, 0, 40, 20}, 0, 2), 800 - 36 * 16, 1e-2f},
      {"ellipse", shape(ShapeKind::Ellipse, {-20, -10, 40, 20}), kPi * 200, 2.f},
      {"ellipse outline", shape(ShapeKind::Ellipse, {-20, -10, 40, 20}, 0, 2), kPi * (200 - 18 * 8), 3.f},
      {"gradient", shape(ShapeKind::Gradient, {0, 0, 10, 10}), 100, 1e-3f},
  };
  for (const Case& c : cases) {
    Geometry g;
    add_shape(g, c.item, px);
    EXPECT_NEAR(std::fabs(geometry_area(g)), c.area, c.tolerance) << c.what;
  }
}

TEST(ShapeGeometry, GradientRunsFromBottomColourToTopColour) {
  DrawItem it = shape(ShapeKind::Gradient, {0, 0, 10, 10});
  it.color = {1, 0, 0, 1};
  it.color2 = {0, 0, 1, 1};
  Geometry g;
  add_shape(g, it, 0.1f);
  for (const Vertex& v : g.vertices) {
    const Color c = unpack_premultiplied(v.color);
    if (v.pos.y == 10) {
      EXPECT_NEAR(c.r, 1, 0.01) << "top";
    }
    if (v.pos.y == 0) {
      EXPECT_NEAR(c.b, 1, 0.01) << "bottom";
    }
  }
}

TEST(ShapeGeometry, ConcavePolygonsAreTriangulatedInEitherWinding) {
  // An L: a 2x2 square with the top-right 1x1 cut out (area 3). A fan from the first point
  // would cover the cut-out corner.
  std::vector<Vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (int pass = 0; pass < 2; ++pass) {
    DrawItem it = shape(ShapeKind::Polygon, {0, 0, 2, 2});
    it.points = l;
    Geometry g;
    add_shape(g, it, 0.01f);
    EXPECT_NEAR(std::fabs(geometry_area(g)), 3, 1e-4) << "pass " << pass;
    EXPECT_FALSE(covers(g, {1.5f, 1.5f})) << "pass " << pass;
    EXPECT_TRUE(covers(g, {0.5f, 1.5f})) << "pass " << pass;
    std::reverse(l.begin(), l.end());
  }
}

TEST(ShapeGeometry, LinesHaveTheirWidthAndMiteredJoins) {
  const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {10, 10}};
  DrawItem it = shape(ShapeKind::Line, {0, 0, 10, 10}, 0, 2);
  it.points = pts;
  Geometry g;
  add_shape(g, it, 0.1f);
  // Two 10-long segments of width 2 meeting at a right angle with a mitred corner: 2*10*2.
  EXPECT_NEAR(std::fabs(geometry_area(g)), 40, 1e-3);
  EXPECT_TRUE(covers(g, {10.9f, -0.9f})) << "the outer corner is filled";
  // A line of width 0 is one pixel wide.
  it.line_width = 0;
  g.clear();
  add_shape(g, it, 0.5f);
  EXPECT_NEAR(std::fabs(geometry_area(g)), 10, 1e-3);
}

// Cutting triangles to a mask quad: what lies inside stays (area, interpolated colour), a quad of
// either winding works, a degenerate quad keeps nothing.
TEST(QuadGeometry, ClipToQuadKeepsTheInsideWithInterpolatedAttributes) {
  Geometry g;
  add_quad(g, Affine2{}, {0, 0, 10, 10}, {0, 0, 1, 1}, 0xff0000ffu);
  g.vertices[1].color = g.vertices[2].color = 0xffff0000u;  // colour runs left to right
  const Vec2 ccw[4] = {{5, -5}, {15, -5}, {15, 5}, {5, 5}};
  const Vec2 cw[4] = {{5, 5}, {15, 5}, {15, -5}, {5, -5}};
  for (const Vec2* q : {ccw, cw}) {
    Geometry out;
    clip_to_quad(g, q, out);
    EXPECT_NEAR(std::fabs(geometry_area(out)), 25, 1e-3);
    for (const Vertex& v : out.vertices) {
      EXPECT_GE(v.pos.x, 5 - 1e-4f);
      EXPECT_LE(v.pos.y, 5 + 1e-4f);
      EXPECT_NEAR(v.uv.x, v.pos.x / 10, 1e-4);
      if (v.pos.x == 5) {
        EXPECT_EQ(v.color & 0xffu, 128u) << "half way from 0xff to 0x00 in red";
      }
    }
  }
  const Vec2 flat[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  Geometry out;
  clip_to_quad(g, flat, out);
  EXPECT_TRUE(out.indices.empty());
}

TEST(QuadGeometry, TransformsAndPremultipliesColour) {
  Geometry g;
  add_quad(g, Affine2::trs({100, 0}, 90, {2, 2}), {0, 0, 1, 1}, {0, 0, 1, 1}, pack_premultiplied({1, 0.5f, 0, 0.5f}));
  ASSERT_EQ(g.vertices.size(), 4u);
  EXPECT_NEAR(g.vertices[1].pos.x, 100, 1e-4);  // local (1, 0) turns to (0, 2)
  EXPECT_NEAR(g.vertices[1].pos.y, 2, 1e-4);
  const uint32_t c = g.vertices[0].color;
  EXPECT_EQ(c & 0xff, 128u);
  EXPECT_EQ((c >> 8) & 0xff, 64u);
  EXPECT_EQ(c >> 24, 128u);
  EXPECT_EQ(g.vertices[0].uv.y, 1) << "the bottom edge samples the picture's last row";
}

}  // namespace
}  // namespace lk
