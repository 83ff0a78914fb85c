/*
 * Feeds made-up PNG and JPEG headers to the remote picture code and checks when a picture is
 * registered, refused or replaced. A request first has its header checked, then goes to whichever
 * decoder is installed, and ends in one call of its ready callback. That call comes at once,
 * except with an asynchronous decoder, where it waits for the decoder's answer. The decoder and
 * releaser hooks are global, so the fixture clears them after each test.
 */
#include "host/services/remote_picture.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <utility>

#include "host/scene/scene.h"

namespace lk {
namespace {

// The first 24 bytes of a PNG (signature, IHDR length and type, the declared size) plus filler.
std::string png_head(uint32_t w, uint32_t h, const char* type = "IHDR", size_t filler = 16) {
  // The explicit length of 12 is needed because the literal contains zero bytes, at which a plain
  // C string would end.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
  b += type;
  // Writes each size with the highest byte first, so 1025 becomes 00 00 04 01.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xFF);
  return b + std::string(filler, '\0');
}

std::string jpeg_head(uint16_t w, uint16_t h) {
  std::string b("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08", 13);
  // Height goes before width here, the order of a JPEG frame header and the reverse of PNG.
  for (uint16_t v : {h, w}) b += char(v >> 8), b += char(v & 0xFF);
  return b + std::string(12, '\0');
}

class RemotePicture : public ::testing::Test {
 protected:
  // The installed lambdas capture locals of the test by reference, so a hook left in place would
  // point at dead variables in the next test.
  void TearDown() override {
    set_picture_decoder(nullptr);
    set_async_picture_decoder(nullptr);
    set_picture_releaser(nullptr);
  }
  // Records the answer of one request; nullopt until `ready` ran.
  struct Answer {
    std::optional<bool> ok;
    std::string why;
  };
  void request(const std::string& name, std::string bytes, Answer& a) {
    // The callback keeps a reference to the Answer, which must therefore outlive the request; with
    // an asynchronous decoder that means until the queued answer has been given. The 10 is the
    // picture's pixels per unit.
    request_remote_picture(scene, name, std::move(bytes), 10, [&a](bool ok, const std::string& why) {
      EXPECT_FALSE(a.ok.has_value()) << "ready ran twice";
      a.ok = ok;
      a.why = why;
    });
  }
  Scene scene;
};

TEST_F(RemotePicture, HeaderChecksRefuseBeforeAnyDecoding) {
  const RemotePictureLimits limits;  // 2 MiB, 1024 x 1024
  // The oversized case is 24 header bytes plus 2097152 of filler, which makes the 2097176 in its
  // message. Its declared 8 x 8 is fine, so only the byte count can refuse it.
  const struct {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty", "", "empty picture"},
      {"over the byte cap", png_head(8, 8, "IHDR", limits.max_bytes), "picture of 2097176 bytes"},
      {"text", "<html>not a picture</html>", "not a PNG or JPEG picture"},
      {"PNG without IHDR first", png_head(8, 8, "IDAT"), "not a PNG or JPEG picture"},
      {"PNG cut inside its header", png_head(8, 8).substr(0, 20), "not a PNG or JPEG picture"},
      {"PNG declaring 20000 x 20000", png_head(20000, 20000), "picture of 20000 x 20000 pixels"},
      {"PNG one pixel too wide", png_head(1025, 8), "picture of 1025 x 8 pixels"},
      {"JPEG one pixel too tall", jpeg_head(8, 1025), "picture of 8 x 1025 pixels"},
      {"PNG declaring zero width", png_head(0, 8), "not a PNG or JPEG picture"},
  };
  int decoded = 0;
  // This decoder never answers, so a request that got past the header check would leave its Answer
  // empty as well as raise the count.
  set_async_picture_decoder([&](std::string, PictureDecoded) { ++decoded; });
  for (const auto& c : cases) {
    EXPECT_EQ(remote_picture_problem(c.bytes, limits), c.problem) << c.what;
    Answer a;
    request("p", c.bytes, a);
    ASSERT_TRUE(a.ok.has_value()) << c.what << ": a header refusal answers at once";
    EXPECT_FALSE(*a.ok) << c.what;
    EXPECT_EQ(a.why, c.problem) << c.what;
  }
  EXPECT_EQ(decoded, 0);
  EXPECT_EQ(scene.resources().picture("p"), nullptr);

  int w = 0, h = 0;
  // The limit itself is allowed: 1024 passes where 1025 was refused above. On success the declared
  // size is also written to w and h.
  EXPECT_EQ(remote_picture_problem(png_head(1024, 1024), limits, &w, &h), "");
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1024, 1024));
  EXPECT_EQ(remote_picture_problem(jpeg_head(640, 480), limits, &w, &h), "");
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
}

TEST_F(RemotePicture, WithoutDecoderOrWithTheSynchronousOneTheAnswerComesAtOnce) {
  Answer none;
  request("a", png_head(40, 20), none);
  ASSERT_EQ(none.ok, std::optional<bool>(true));
  const PictureInfo* a = scene.resources().picture("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 40);
  EXPECT_EQ(a->height, 20);
  // With no decoder the picture is still registered, with the size from its header and texture 0.
  EXPECT_EQ(a->texture, 0u);

  set_picture_decoder([](const std::string& bytes, int& w, int& h) -> uint32_t {
    // Texture 0 is how a decoder reports failure.
    if (bytes.find("broken") != std::string::npos) return 0;
    w = 40;
    h = 20;
    return 9;
  });
  Answer good, bad;
  request("b", png_head(40, 20), good);
  // The marker follows an intact header, so the header check passes and the refusal can come only
  // from the decoder.
  request("c", png_head(40, 20) + "broken", bad);
  EXPECT_EQ(good.ok, std::optional<bool>(true));
  ASSERT_NE(scene.resources().picture("b"), nullptr);
  EXPECT_EQ(scene.resources().picture("b")->texture, 9u);
  EXPECT_EQ(bad.ok, std::optional<bool>(false));
  EXPECT_EQ(bad.why, "picture does not decode");
  EXPECT_EQ(scene.resources().picture("c"), nullptr);
}

// A picture downloaded again under its name (a banner's next clip) frees the texture it replaces,
// and only that one.
TEST_F(RemotePicture, AReplacedPictureFreesItsTexture) {
  uint32_t next = 0;
  set_picture_decoder([&](const std::string&, int& w, int& h) -> uint32_t {
    w = h = 8;
    return ++next;
  });
  std::vector<uint32_t> freed;
  set_picture_releaser([&](uint32_t t) { freed.push_back(t); });
  Answer first, other, second;
  request("clip", png_head(8, 8), first);
  request("icon", png_head(8, 8), other);
  request("clip", png_head(8, 8), second);
  ASSERT_EQ(second.ok, std::optional<bool>(true));
  // Textures are numbered in request order: clip gets 1, icon 2 and the new clip 3. Replacing clip
  // frees 1 and leaves icon's 2 alone.
  EXPECT_EQ(freed, std::vector<uint32_t>{1});
  EXPECT_EQ(scene.resources().picture("clip")->texture, 3u);
  EXPECT_EQ(scene.resources().picture("icon")->texture, 2u);
}

// The web build's form: the icon exists only once the decoder answered, with the decoder's size.
TEST_F(RemotePicture, AsynchronousDecoderRegistersThePictureOnlyWhenItAnswers) {
  // Holding the callbacks back lets the test look at the state between a request and its answer.
  std::deque<std::pair<std::string, PictureDecoded>> queue;
  set_async_picture_decoder(
      [&](std::string bytes, PictureDecoded done) { queue.emplace_back(std::move(bytes), std::move(done)); });
  Answer ok, failed, too_big;
  request("ok", png_head(96, 96), ok);
  request("failed", png_head(96, 96) + "x", failed);
  request("too_big", png_head(96, 96) + "y", too_big);
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[1].first, png_head(96, 96) + "x");
  EXPECT_FALSE(ok.ok.has_value());
  EXPECT_EQ(scene.resources().picture("ok"), nullptr);

  queue[0].second(7, 96, 96);
  queue[1].second(0, 0, 0);
  // The texture is valid, but the decoded width of 2048 is over the limit of 1024. The decoder's
  // size is checked again because it may differ from what the header declared.
  queue[2].second(8, 2048, 96);  // more than the header was held to
  EXPECT_EQ(ok.ok, std::optional<bool>(true));
  const PictureInfo* p = scene.resources().picture("ok");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->texture, 7u);
  EXPECT_EQ(p->width, 96);
  EXPECT_EQ(p->pixels_per_unit, 10);
  for (Answer* a : {&failed, &too_big}) {
    EXPECT_EQ(a->ok, std::optional<bool>(false));
    EXPECT_EQ(a->why, "picture does not decode");
  }
  EXPECT_EQ(scene.resources().picture("failed"), nullptr);
  EXPECT_EQ(scene.resources().picture("too_big"), nullptr);

  // The synchronous call cannot wait for it, and must not count an undecoded icon as arrived.
  std::string why;
  EXPECT_FALSE(make_remote_picture(scene, "sync", png_head(96, 96), 10, {}, &why));
  EXPECT_EQ(why, "pictures decode asynchronously here");
  EXPECT_EQ(scene.resources().picture("sync"), nullptr);
  // The queue has not grown: the synchronous call refuses without handing its bytes to the
  // decoder.
  EXPECT_EQ(queue.size(), 3u);
}

}  // namespace
}  // namespace lk
