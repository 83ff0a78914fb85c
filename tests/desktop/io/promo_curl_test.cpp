// The promotion area end to end through the real curl HTTP service and a local server on
// 127.0.0.1: the pop-up's catalogue and icons and the web ad controller file, with the server
// answering 200, 404, stalling, cutting a body short, sending too much and the wrong type.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "game/core/Global.h"
#include "game/register.h"
#include "host/backend/headless/headless.h"
#include "host/io/curl/curl_http.h"
#include "host/io/image/image_decode.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/services/remote_picture.h"
#include "tests/game/promo/popup_fixture.h"

namespace lk {
namespace {

using namespace std::chrono_literals;

// Routes: path -> raw HTTP answer ("" = stall until the server stops); other paths get 404.
class LocalServer {
 public:
  LocalServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LocalServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  void route(const std::string& path, std::string answer) {
    std::lock_guard<std::mutex> lock(mu_);
    routes_[path] = std::move(answer);
  }
  int hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    return hits_[path];
  }

  static std::string ok(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
  static std::string missing() {
    return "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope";
  }
  static std::string truncated(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() * 2) + "\r\nConnection: close\r\n\r\n" +
           body;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::lock_guard<std::mutex> lock(mu_);
      workers_.emplace_back([this, c] {
        serve(c);
        ::close(c);
      });
    }
  }
  void serve(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      req.append(buf, size_t(n));
    }
    const size_t sp = req.find(' ');
    const std::string path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    std::string answer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++hits_[path];
      auto it = routes_.find(path);
      answer = it == routes_.end() ? missing() : it->second;
    }
    if (answer.empty()) {
      while (!stop_) std::this_thread::sleep_for(10ms);
      return;
    }
    size_t off = 0;
    while (off < answer.size() && !stop_) {
      ssize_t n = ::send(c, answer.data() + off, answer.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }

  std::map<std::string, std::string> routes_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::map<std::string, int> hits_;
};

std::string png_file(int w, int h) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(size_t(w) * size_t(h) * 4, 0x80);
  const std::vector<uint8_t> bytes = encode_png(img);
  return std::string(bytes.begin(), bytes.end());
}

class PromoOverCurl : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
    http = make_curl_http();
    ASSERT_TRUE(http);
    host.platform().http_service = http.get();
    // The desktop's decoder, without a window: a picture counts once its pixels decode.
    set_picture_decoder([](const std::string& bytes, int& w, int& h) -> uint32_t {
      const DecodeResult d = decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (!d.ok()) return 0;
      w = d.image.width;
      h = d.image.height;
      return 7;
    });
  }
  void TearDown() override {
    set_picture_decoder(nullptr);
    set_log_echo(true);
  }
  // Real time passes between frames, so the transfers make progress.
  bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      http->pump();
      host.step();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  void run_for(std::chrono::milliseconds t) {
    const auto end = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < end) {
      http->pump();
      host.step();
      std::this_thread::sleep_for(2ms);
    }
  }

  HeadlessHost host;
  std::unique_ptr<HttpService> http;
};

// The pop-up's sheet source answers 404, the distribution catalogue 200; of its icons one is
// fine, one cut short, one larger than the cap, one an HTML page and the fifth fine again:
// only the two good icons fill their slots, and the fifth loads the pop-up.
TEST_F(PromoOverCurl, ThePopupCatalogueAndIconsThroughCurl) {
  LocalServer server;
  ASSERT_NE(server.port(), 0);
  const std::string good = png_file(64, 64);
  std::string games = "[";
  for (int i = 0; i < 6; ++i)
    games += std::string(i ? "," : "") + R"({"No":")" + std::to_string(i) + R"(","Name":"Game)" + std::to_string(i) +
             R"(","Play_Type":"Web","Gameurl":"https://games.example/g)" + std::to_string(i) + R"(","IconUrl":")" +
             server.url("/icons/" + std::to_string(i) + ".png") + R"("})";
  games += "]";
  server.route("/gd/M7T_Popup.json", LocalServer::ok("application/json", games));
  server.route("/icons/1.png", LocalServer::ok("image/png", good));
  server.route("/icons/2.png", LocalServer::truncated(good.substr(0, good.size() / 2)));
  server.route("/icons/3.png", LocalServer::ok("image/png", good + std::string(3u << 20, '\0')));
  server.route("/icons/4.png", LocalServer::ok("text/html", "<html><body>not a picture</body></html>"));
  server.route("/icons/5.png", LocalServer::ok("image/png", good));

  Global* global = nullptr;
  Android_Game_Popup& pop = test::build_popup_scene(host, global);
  pop.sheets_api_base = server.url("/sheets");  // 404
  pop.gd_popup_base = server.url("/gd");
  pop.portal_popup_base = server.url("/portal");
  host.start();
  ASSERT_TRUE(run_until([] { return Global::popup_loaded; }, 20s)) << "the pop-up never loaded";
  EXPECT_EQ(server.hits("/sheets/v4/spreadsheets/SID?includeGridData=true&key=KEY"), 1);
  EXPECT_EQ(server.hits("/gd/M7T_Popup.json"), 1);
  const std::string content = "Game_Popup/Scroll View/Viewport/Content/game";
  for (int i = 1; i <= 5; ++i) {
    const Sprite* s = host.node(content + std::to_string(i) + "/game_icon").sprite();
    const bool filled = s && s->picture == "popup_icon_" + std::to_string(i);
    EXPECT_EQ(filled, i == 1 || i == 5) << "slot " << i;
    EXPECT_EQ(server.hits("/icons/" + std::to_string(i) + ".png"), 1) << "slot " << i;
  }
  for (const LogLine& l : log_lines()) EXPECT_EQ(l.text.find("KEY"), std::string::npos) << l.text;
}

// The web ad controller file: the first address stalls (the service's 10 s stall limit ends it),
// the portal's copy answers; a copy of the wrong type is not taken for the file.
TEST_F(PromoOverCurl, TheAdControllerFileThroughCurl) {
  LocalServer server;
  ASSERT_NE(server.port(), 0);
  const std::string file = R"([{"gd_websites":"games.example.org","a4g_websites":"","adinplay_websites":"",)"
                           R"("cpm_websites":"","others_ad":"gd"}])";
  server.route("/stall.json", "");
  server.route("/portal.json", LocalServer::ok("application/json", file));
  server.route("/page.json", LocalServer::ok("text/html", "<html>a portal's error page</html>"));
  HeadlessHost web(PlatformId::WebPage);
  web.platform().http_service = http.get();
  Global& g = web.scene().root().add<Global>();
  g.testing = false;
  g.ad_controller_url = server.url("/page.json");
  g.ad_controller_portal_url = server.url("/portal.json");
  web.start();
  auto run = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      http->pump();
      web.step();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  };
  ASSERT_TRUE(run([] { return Global::ad_json; }, 10s)) << "the portal's copy was not read after a wrong-type answer";
  EXPECT_EQ(g.web_names.front().gd_websites, "games.example.org");

  Global::ad_json = false;
  g.web_names.clear();
  g.ad_controller_url = server.url("/stall.json");
  const auto start = std::chrono::steady_clock::now();
  g.check_website();
  ASSERT_TRUE(run([] { return Global::ad_json; }, 30s)) << "a stalled file blocked the portal's copy";
  EXPECT_GE(std::chrono::steady_clock::now() - start, 9s) << "the stalled answer was not waited for";
  EXPECT_EQ(server.hits("/stall.json"), 1);
}

}  // namespace
}  // namespace lk
