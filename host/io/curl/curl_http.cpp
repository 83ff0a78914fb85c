#include "host/io/curl/curl_http.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/io/curl/curl_library.h"
#include "host/io/file_read.h"
#include "host/io/net_address.h"
#include "host/io/url.h"
#include "host/log.h"

namespace lk {
namespace {

constexpr const char* kUserAgent = "Latchkey/0.1";
constexpr long kMaxRedirects = 5;
constexpr double kConnectTimeoutCap = 10;
constexpr double kMaxTimeout = 3600;
// A transfer that moves less than this many bytes per second for kLowSpeedTime seconds is
// dropped, so a server that trickles a byte now and then cannot hold a request forever.
constexpr long kLowSpeedLimit = 16;
constexpr long kLowSpeedTimeCap = 10;

struct Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;  // null while the transfer waits for the library
  HttpRequest request;   // kept to configure the transfer once the library is there
  HttpCallback done;
  std::string url;
  std::string body;
  bool too_large = false;
  bool local_refused = false;  // public_only: a connection would have gone to the local network
  char error[CURL_ERROR_SIZE] = {};
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Returning less than n aborts the transfer; curl itself only enforces a cap it knows in
  // advance (Content-Length), not for chunked or unknown-length bodies.
  if (t->body.size() + n > t->request.max_bytes) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

// Every connection of a public_only transfer (the first, and those after redirects) is checked
// against the address it would go to, so a name that resolves to the player's network is refused
// as well as a literal address.
curl_socket_t open_public_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  if (purpose == CURLSOCKTYPE_IPCXN && is_local_network_address(&address->addr)) {
    t->local_refused = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype, address->protocol);
}

// With a proxy, curl connects to the proxy, which resolves the name: the connection check would
// judge the proxy. Such transfers keep the check of the address's own host only.
bool proxy_configured() {
  for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (const char* p = std::getenv(v); p && *p) return true;
  return false;
}

// The library is opened at the first request that passes the address checks, on a worker thread;
// until it is there, transfers wait in order (their timeouts start when they are handed to curl).
class CurlHttp : public HttpService {
 public:
  explicit CurlHttp(CurlOptions options) : options_(std::move(options)) {}
  ~CurlHttp() override {
    if (!api_) return;  // nothing was handed to curl
    for (auto& t : transfers_) {
      api_->multi_remove_handle(multi_, t->easy);
      api_->easy_cleanup(t->easy);
    }
    if (multi_) api_->multi_cleanup(multi_);
    api_->slist_free_all(resolve_);
  }

  uint64_t get(HttpRequest request, HttpCallback done) override {
    uint64_t id = next_id_++;
    std::string why;
    std::optional<std::string> url = checked_request_url(request, &why);
    if (!url) {
      HttpResponse r;
      r.status = HttpResponse::Status::Refused;
      r.error = why + ": " + request.url;
      deliveries_.add(id, std::move(done), std::move(r));
      return id;
    }
    if (is_file_url(*url)) {
      deliveries_.add(id, std::move(done), read_local(*url, request.max_bytes));
      return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->done = std::move(done);
    t->url = *url;
    t->request = std::move(request);
    if (ready()) {
      start(std::move(t));
    } else {
      curl::start_loading();
      waiting_.push_back(std::move(t));
    }
    return id;
  }

  void cancel(uint64_t id) override {
    for (size_t i = 0; i < waiting_.size(); ++i)
      if (waiting_[i]->id == id) {
        waiting_.erase(waiting_.begin() + long(i));
        return;
      }
    for (size_t i = 0; i < transfers_.size(); ++i)
      if (transfers_[i]->id == id) {
        api_->multi_remove_handle(multi_, transfers_[i]->easy);
        api_->easy_cleanup(transfers_[i]->easy);
        transfers_.erase(transfers_.begin() + long(i));
        return;
      }
    deliveries_.cancel(id);
  }

  void pump() override {
    if (!waiting_.empty()) {
      if (ready()) {
        std::vector<std::unique_ptr<Transfer>> waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& t : waiting) start(std::move(t));
      } else if (broken_ || curl::load_state() == curl::LoadState::Failed) {
        const std::string why = broken_ ? "curl_multi_init failed" : curl::load_error();
        if (!reported_) log_error("HTTP: " + why);
        reported_ = true;
        for (auto& t : waiting_) fail(*t, why + ": " + t->url);
        waiting_.clear();
      }
    }
    if (!transfers_.empty()) {
      int running = 0;
      api_->multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = api_->multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const std::unique_ptr<Transfer>& t) { return t->easy == msg->easy_handle; });
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(*it);
        transfers_.erase(it);
        CURLcode result = msg->data.result;
        deliveries_.add(t->id, std::move(t->done), finish(*t, result));
        api_->multi_remove_handle(multi_, t->easy);
        api_->easy_cleanup(t->easy);
      }
    }
    // Refused requests (queued by get) come first, then the transfers finished now.
    deliveries_.deliver();
  }

 private:
  // A configured local file is read here, without libcurl: the same answers as a file://
  // transfer (a body, or TooLarge past the cap, or NetworkError), delivered at the next pump.
  static HttpResponse read_local(const std::string& url, size_t max_bytes) {
    HttpResponse r;
    const std::optional<std::string> path = file_url_path(url);
    ReadResult read = path ? read_file(*path, max_bytes) : ReadResult{ReadStatus::IoError};
    if (read.ok()) {
      r.status = HttpResponse::Status::Ok;
      r.body = std::move(read.bytes);
    } else if (read.status == ReadStatus::TooLarge) {
      r.status = HttpResponse::Status::TooLarge;
      r.error = "body over " + std::to_string(max_bytes) + " bytes: " + url;
    } else {
      r.status = HttpResponse::Status::NetworkError;
      r.error = (read.error.empty() ? std::string("unreadable file") : read.error) + ": " + url;
    }
    return r;
  }

  // True once the library is loaded and this service's multi handle exists.
  bool ready() {
    if (multi_) return true;
    if (broken_) return false;
    const curl::Api* api = curl::api();
    if (!api) return false;
    api_ = api;
    for (const std::string& r : options_.resolve) resolve_ = api_->slist_append(resolve_, r.c_str());
    multi_ = api_->multi_init();
    broken_ = multi_ == nullptr;
    return multi_ != nullptr;
  }

  void fail(Transfer& t, std::string error) {
    HttpResponse r;
    r.status = HttpResponse::Status::NetworkError;
    r.error = std::move(error);
    deliveries_.add(t.id, std::move(t.done), std::move(r));
  }

  void start(std::unique_ptr<Transfer> t) {
    t->easy = api_->easy_init();
    if (!t->easy) {
      fail(*t, "curl_easy_init failed");
      return;
    }
    if (!configure(*t)) {
      api_->easy_cleanup(t->easy);
      fail(*t, "this libcurl cannot keep requests to http and https: " + t->url);
      return;
    }
    if (api_->multi_add_handle(multi_, t->easy) != CURLM_OK) {
      api_->easy_cleanup(t->easy);
      fail(*t, "curl_multi_add_handle failed");
      return;
    }
    transfers_.push_back(std::move(t));
  }

  // false when the library cannot be held to http and https.
  bool configure(Transfer& t) const {
    const HttpRequest& request = t.request;
    const auto setopt = api_->easy_setopt;
    CURL* e = t.easy;
    if (resolve_) setopt(e, CURLOPT_RESOLVE, resolve_);
    if (request.public_only && !proxy_configured()) {
      setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_public_socket);
      setopt(e, CURLOPT_OPENSOCKETDATA, &t);
    }
    // Clamped before the conversion: a NaN or huge timeout must not overflow the cast.
    double timeout_s = request.timeout_s > 0.001 ? std::min(request.timeout_s, kMaxTimeout) : 0.001;
    long timeout_ms = long(timeout_s * 1000);
    long connect_ms = long(std::min(timeout_s, kConnectTimeoutCap) * 1000);
    setopt(e, CURLOPT_URL, t.url.c_str());
    // The library is the player's system's: before 7.85 it knows only the older bit-mask options
    // (CURLOPT_PROTOCOLS 181 and CURLOPT_REDIR_PROTOCOLS 182, by number as the header marks them
    // deprecated), and left alone it would follow a redirect to ftp://.
    if (setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
      const long http_https = CURLPROTO_HTTP | CURLPROTO_HTTPS;
      if (setopt(e, CURLoption(CURLOPTTYPE_LONG + 181), http_https) != CURLE_OK ||
          setopt(e, CURLoption(CURLOPTTYPE_LONG + 182), http_https) != CURLE_OK)
        return false;
    }
    // A lookup that outlives its deadline is left to end on its own: without this, ending the
    // transfer waits for the resolver thread inside the frame's pump, which froze the window for
    // as long as the system's lookup took (libcurl 7.87 on; older ones refuse it and wait).
    setopt(e, CURLOPT_QUICK_EXIT, 1L);
    setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, timeout_ms));
    setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, connect_ms));
    setopt(e, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::min(kLowSpeedTimeCap, long(timeout_s))));
    setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_bytes));
    setopt(e, CURLOPT_USERAGENT, kUserAgent);
    setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    setopt(e, CURLOPT_NOSIGNAL, 1L);
    setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    setopt(e, CURLOPT_WRITEDATA, &t);
    setopt(e, CURLOPT_ERRORBUFFER, t.error);
    setopt(e, CURLOPT_PRIVATE, &t);
    return true;
  }

  HttpResponse finish(Transfer& t, CURLcode result) const {
    HttpResponse r;
    long code = 0;
    api_->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    r.code = int(code);
    std::string detail = t.error[0] ? t.error : api_->easy_strerror(result);
    if (t.local_refused) {
      r.status = HttpResponse::Status::Refused;
      r.error = "address on the local machine or network, named by remote data: " + t.url;
    } else if (t.too_large || result == CURLE_FILESIZE_EXCEEDED) {
      r.status = HttpResponse::Status::TooLarge;
      r.error = "body over " + std::to_string(t.request.max_bytes) + " bytes: " + t.url;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      r.status = HttpResponse::Status::Timeout;
      r.error = detail + ": " + t.url;
    } else if (result != CURLE_OK) {
      r.status = HttpResponse::Status::NetworkError;
      r.error = detail + ": " + t.url;
    } else {
      r.status = status_for_code(r.code);
      r.body = std::move(t.body);
      if (!r.ok()) r.error = "HTTP " + std::to_string(r.code) + ": " + t.url;
    }
    return r;
  }

  const curl::Api* api_ = nullptr;
  CURLM* multi_ = nullptr;
  bool broken_ = false;
  bool reported_ = false;
  CurlOptions options_;
  curl_slist* resolve_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> waiting_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  HttpDeliveries deliveries_;
  uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<HttpService> make_curl_http(CurlOptions options) {
  return std::make_unique<CurlHttp>(std::move(options));
}

}  // namespace lk
