#include "host/io/curl/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/desktop/io/slow_lookup.h"

namespace lk {
namespace {

using Status = HttpResponse::Status;
using namespace std::chrono_literals;

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one thread per connection,
// whose routes misbehave in the ways remote servers do.
class TinyServer {
 public:
  TinyServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~TinyServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::string last_request() {
    std::lock_guard<std::mutex> lock(mu_);
    return last_request_;
  }
  int requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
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

  bool send_all(int c, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return true;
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
    {
      std::lock_guard<std::mutex> lock(mu_);
      last_request_ = req;
      ++requests_;
    }
    size_t sp = req.find(' ');
    std::string path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    auto reply = [&](const std::string& head, const std::string& body) {
      send_all(c, "HTTP/1.1 " + head + "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
    };
    auto redirect = [&](const std::string& to) {
      send_all(c, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    };
    if (path == "/ok") {
      reply("200 OK", "hello");
    } else if (path == "/missing") {
      reply("404 Not Found", "nope");
    } else if (path == "/stall") {
      while (!stop_) std::this_thread::sleep_for(10ms);
    } else if (path == "/truncated") {
      send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten..");
    } else if (path == "/big-chunked") {
      if (!send_all(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) return;
      const std::string chunk = "4000\r\n" + std::string(0x4000, 'z') + "\r\n";
      for (int i = 0; i < 256 && !stop_; ++i)  // 4 MiB unless the client hangs up
        if (!send_all(c, chunk)) return;
      send_all(c, "0\r\n\r\n");
    } else if (path == "/big-length") {
      send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n" + std::string(1000, 'z'));
    } else if (path == "/to-ok") {
      redirect("/ok");
    } else if (path == "/to-file") {
      redirect("file:///etc/passwd");
    } else if (path == "/loop") {
      redirect("/loop");
    } else {
      reply("500 Internal Server Error", "unknown route");
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::string last_request_;
  int requests_ = 0;
};

struct Outcome {
  bool done = false;
  HttpResponse response;
};

// Pumps until every outcome is done or the time is up.
void pump_until_done(HttpService& http, std::vector<Outcome*> outcomes, std::chrono::seconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    http.pump();
    bool all = true;
    for (auto* o : outcomes) all = all && o->done;
    if (all) return;
    std::this_thread::sleep_for(1ms);
  }
}

HttpCallback record(Outcome& o) {
  return [&o](const HttpResponse& r) {
    EXPECT_FALSE(o.done) << "callback ran twice";
    o.done = true;
    o.response = r;
  };
}

HttpRequest req(std::string url, double timeout = 5, size_t max_bytes = 1 << 20) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeout_s = timeout;
  r.max_bytes = max_bytes;
  return r;
}

TEST(CurlHttp, EachServerBehaviourGivesItsStatus) {
  TinyServer server;
  ASSERT_NE(server.port(), 0);
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  struct Case {
    const char* path;
    double timeout;
    size_t max_bytes;
    Status status;
    int code;
    const char* body;  // nullptr: not checked
  };
  const Case cases[] = {
      {"/ok", 5, 1 << 20, Status::Ok, 200, "hello"},
      {"/missing", 5, 1 << 20, Status::HttpError, 404, "nope"},
      {"/stall", 0.5, 1 << 20, Status::Timeout, 0, nullptr},
      {"/truncated", 5, 1 << 20, Status::NetworkError, 200, nullptr},
      {"/big-chunked", 5, 64 << 10, Status::TooLarge, 200, ""},
      {"/big-length", 5, 64 << 10, Status::TooLarge, 200, ""},
      {"/to-ok", 5, 1 << 20, Status::Ok, 200, "hello"},
      {"/to-file", 5, 1 << 20, Status::NetworkError, 302, nullptr},
      {"/loop", 5, 1 << 20, Status::NetworkError, 302, nullptr},
  };
  // All at once: the transfers run side by side in one multi handle.
  std::vector<Outcome> outcomes(std::size(cases));
  std::vector<Outcome*> pointers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    uint64_t id = http->get(req(server.url(cases[i].path), cases[i].timeout, cases[i].max_bytes), record(outcomes[i]));
    EXPECT_NE(id, 0u);
    pointers.push_back(&outcomes[i]);
  }
  // The stalling route never answers, so its Timeout status shows that the 0.5 s limit ended
  // it; no wall-clock bound, which a loaded machine could break.
  pump_until_done(*http, pointers);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const HttpResponse& r = outcomes[i].response;
    ASSERT_TRUE(outcomes[i].done) << c.path << " never completed";
    EXPECT_EQ(r.status, c.status) << c.path << ": got " << http_status_name(r.status) << " (" << r.error << ")";
    EXPECT_EQ(r.code, c.code) << c.path;
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.path;
    }
    if (!r.ok()) {
      EXPECT_FALSE(r.error.empty()) << c.path;
    }
  }
}

TEST(CurlHttp, SendsUserAgentAndRefusesUnsafeAddressesWithoutTraffic) {
  TinyServer server;
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  Outcome ok;
  http->get(req(server.url("/ok")), record(ok));
  pump_until_done(*http, {&ok});
  EXPECT_NE(server.last_request().find("User-Agent: Latchkey/0.1\r\n"), std::string::npos) << server.last_request();

  const char* unsafe[] = {"javascript:alert(1)", "file:///etc/passwd",    "ftp://127.0.0.1/",
                          "gopher://127.0.0.1/", "http://u:p@127.0.0.1/", "-K/etc/passwd"};
  std::vector<Outcome> outcomes(std::size(unsafe));
  std::vector<Outcome*> pointers;
  for (size_t i = 0; i < std::size(unsafe); ++i) {
    http->get(req(unsafe[i]), record(outcomes[i]));
    pointers.push_back(&outcomes[i]);
    EXPECT_FALSE(outcomes[i].done) << "completed inside get(): " << unsafe[i];
  }
  http->pump();
  for (size_t i = 0; i < std::size(unsafe); ++i) {
    EXPECT_TRUE(outcomes[i].done) << unsafe[i];
    EXPECT_EQ(outcomes[i].response.status, Status::Refused) << unsafe[i];
  }
}

// Addresses named by a catalogue from the internet (public_only) never reach the player's own
// machine: neither as a literal address in any spelling nor through a name that resolves there.
TEST(CurlHttp, PublicOnlyRequestsNeverReachTheLocalMachine) {
  TinyServer server;
  const std::string port = std::to_string(server.port());
  CurlOptions options;
  options.resolve = {"icons.example:" + port + ":127.0.0.1"};  // a public-looking name, resolving here
  std::unique_ptr<HttpService> http = make_curl_http(options);
  ASSERT_TRUE(http);
  const std::string reachable[] = {"http://127.0.0.1:" + port + "/ok", "http://icons.example:" + port + "/ok",
                                   "http://localhost:" + port + "/ok"};
  const std::string literal_only[] = {"http://2130706433:" + port + "/ok",
                                      "http://127.1:" + port + "/ok",
                                      "http://[::ffff:127.0.0.1]:" + port + "/ok",
                                      "http://[::1]:" + port + "/ok",
                                      "http://0.0.0.0:" + port + "/ok",
                                      "http://sub.localhost:" + port + "/ok"};
  for (const std::string& url : reachable) {
    Outcome o;
    http->get(req(url), record(o));
    pump_until_done(*http, {&o});
    EXPECT_EQ(o.response.status, Status::Ok) << url << ": configured addresses still reach it";
  }
  const int before = server.requests();
  std::vector<std::string> refused(std::begin(reachable), std::end(reachable));
  refused.insert(refused.end(), std::begin(literal_only), std::end(literal_only));
  for (const std::string& url : refused) {
    Outcome o;
    HttpRequest r = req(url);
    r.public_only = true;
    http->get(r, record(o));
    pump_until_done(*http, {&o});
    EXPECT_EQ(o.response.status, Status::Refused) << url << ": " << o.response.error;
  }
  EXPECT_EQ(server.requests(), before) << "a refused request reached the server";
}

TEST(CurlHttp, LocalFilesOnlyWhenAllowed) {
  char tmpl[] = "/tmp/lk_curl_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/list.json";
  std::ofstream(file) << "{\"games\":[]}";
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  HttpRequest allowed = req("file://" + file);
  allowed.allow_file = true;
  HttpRequest missing = req("file://" + file + ".none");
  missing.allow_file = true;
  HttpRequest folder = req(std::string("file://") + tmpl);
  folder.allow_file = true;
  HttpRequest capped = req("file://" + file, 5, 4);  // the cap holds for files too
  capped.allow_file = true;
  Outcome a, m, f, big, refused;
  http->get(allowed, record(a));
  http->get(missing, record(m));
  http->get(folder, record(f));
  http->get(capped, record(big));
  http->get(req("file://" + file), record(refused));
  EXPECT_FALSE(a.done) << "completed inside get()";
  pump_until_done(*http, {&a, &m, &f, &big, &refused});
  EXPECT_EQ(a.response.status, Status::Ok) << a.response.error;
  EXPECT_EQ(a.response.body, "{\"games\":[]}");
  EXPECT_EQ(m.response.status, Status::NetworkError);
  EXPECT_EQ(f.response.status, Status::NetworkError);
  EXPECT_EQ(big.response.status, Status::TooLarge);
  EXPECT_TRUE(big.response.body.empty());
  EXPECT_EQ(refused.response.status, Status::Refused);
  std::remove(file.c_str());
  ::rmdir(tmpl);
}

// A lookup that outlives the request's deadline ends the request at the deadline, and the
// frame's pump never waits for the lookup (it froze the window for as long as the lookup took).
TEST(CurlHttp, ASlowNameLookupNeverHoldsUpThePump) {
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  http->get(req(std::string("http://") + test::kSlowLookupHost + "/catalogue.json", 0.5), record(o));
  std::chrono::duration<double> longest{0};
  while (!o.done && std::chrono::steady_clock::now() - start < 10s) {
    const auto before = std::chrono::steady_clock::now();
    http->pump();
    longest = std::max<std::chrono::duration<double>>(longest, std::chrono::steady_clock::now() - before);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(o.done);
  EXPECT_EQ(o.response.status, Status::Timeout) << o.response.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kSlowLookupTime);
  EXPECT_LT(longest.count(), 1.0);  // the lookup outlives the deadline by 2.5 s
}

TEST(CurlHttp, CancelledRequestsNeverCallBack) {
  TinyServer server;
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  Outcome stalled, refused, ok;
  uint64_t a = http->get(req(server.url("/stall"), 5), record(stalled));
  uint64_t b = http->get(req("javascript:x"), record(refused));
  http->cancel(b);  // a refusal waits for the next pump and can still be cancelled
  http->get(req(server.url("/ok")), record(ok));
  for (int i = 0; i < 5; ++i) {
    http->pump();
    std::this_thread::sleep_for(2ms);
  }
  http->cancel(a);  // in flight
  http->cancel(9999);
  pump_until_done(*http, {&ok});
  for (int i = 0; i < 20; ++i) {
    http->pump();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(ok.done);
  EXPECT_FALSE(stalled.done);
  EXPECT_FALSE(refused.done);
}

TEST(CurlHttp, DestroyingTheServiceWithTransfersInFlightIsSafe) {
  TinyServer server;
  std::unique_ptr<HttpService> http = make_curl_http();
  ASSERT_TRUE(http);
  Outcome first, second;
  http->get(req(server.url("/stall")), record(first));
  http->get(req(server.url("/stall")), record(second));
  for (int i = 0; i < 5; ++i) {
    http->pump();
    std::this_thread::sleep_for(2ms);
  }
  http.reset();
  EXPECT_FALSE(first.done || second.done);
}

}  // namespace
}  // namespace lk
