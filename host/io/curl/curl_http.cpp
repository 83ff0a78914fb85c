#include "host/io/curl/curl_http.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/io/net_address.h"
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
  CURL* easy = nullptr;
  HttpCallback done;
  std::string url;
  std::string body;
  size_t max_bytes = 0;
  bool too_large = false;
  bool local_refused = false;  // public_only: a connection would have gone to the local network
  char error[CURL_ERROR_SIZE] = {};
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Returning less than n aborts the transfer; curl itself only enforces a cap it knows in
  // advance (Content-Length), not for chunked or unknown-length bodies.
  if (t->body.size() + n > t->max_bytes) {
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

class CurlHttp : public HttpService {
 public:
  CurlHttp(CURLM* multi, CurlOptions options) : multi_(multi), options_(std::move(options)) {
    for (const std::string& r : options_.resolve) resolve_ = curl_slist_append(resolve_, r.c_str());
  }
  ~CurlHttp() override {
    for (auto& t : transfers_) {
      curl_multi_remove_handle(multi_, t->easy);
      curl_easy_cleanup(t->easy);
    }
    curl_multi_cleanup(multi_);
    curl_slist_free_all(resolve_);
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
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->done = std::move(done);
    t->url = *url;
    t->max_bytes = request.max_bytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
      HttpResponse r;
      r.status = HttpResponse::Status::NetworkError;
      r.error = "curl_easy_init failed";
      deliveries_.add(id, std::move(t->done), std::move(r));
      return id;
    }
    configure(*t, request);
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
      curl_easy_cleanup(t->easy);
      HttpResponse r;
      r.status = HttpResponse::Status::NetworkError;
      r.error = "curl_multi_add_handle failed";
      deliveries_.add(id, std::move(t->done), std::move(r));
      return id;
    }
    transfers_.push_back(std::move(t));
    return id;
  }

  void cancel(uint64_t id) override {
    for (size_t i = 0; i < transfers_.size(); ++i)
      if (transfers_[i]->id == id) {
        curl_multi_remove_handle(multi_, transfers_[i]->easy);
        curl_easy_cleanup(transfers_[i]->easy);
        transfers_.erase(transfers_.begin() + long(i));
        return;
      }
    deliveries_.cancel(id);
  }

  void pump() override {
    if (!transfers_.empty()) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const std::unique_ptr<Transfer>& t) { return t->easy == msg->easy_handle; });
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(*it);
        transfers_.erase(it);
        CURLcode result = msg->data.result;
        deliveries_.add(t->id, std::move(t->done), finish(*t, result));
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
      }
    }
    // Refused requests (queued by get) come first, then the transfers finished now.
    deliveries_.deliver();
  }

 private:
  void configure(Transfer& t, const HttpRequest& request) const {
    CURL* e = t.easy;
    if (resolve_) curl_easy_setopt(e, CURLOPT_RESOLVE, resolve_);
    if (request.public_only && !proxy_configured()) {
      curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_public_socket);
      curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &t);
    }
    // Clamped before the conversion: a NaN or huge timeout must not overflow the cast.
    double timeout_s = request.timeout_s > 0.001 ? std::min(request.timeout_s, kMaxTimeout) : 0.001;
    long timeout_ms = long(timeout_s * 1000);
    long connect_ms = long(std::min(timeout_s, kConnectTimeoutCap) * 1000);
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.allow_file && is_file_url(t.url) ? "file" : "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, timeout_ms));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, connect_ms));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::min(kLowSpeedTimeCap, long(timeout_s))));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_bytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  }

  static HttpResponse finish(Transfer& t, CURLcode result) {
    HttpResponse r;
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    r.code = int(code);
    std::string detail = t.error[0] ? t.error : curl_easy_strerror(result);
    if (t.local_refused) {
      r.status = HttpResponse::Status::Refused;
      r.error = "address on the local machine or network, named by remote data: " + t.url;
    } else if (t.too_large || result == CURLE_FILESIZE_EXCEEDED) {
      r.status = HttpResponse::Status::TooLarge;
      r.error = "body over " + std::to_string(t.max_bytes) + " bytes: " + t.url;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      r.status = HttpResponse::Status::Timeout;
      r.error = detail + ": " + t.url;
    } else if (result != CURLE_OK) {
      r.status = HttpResponse::Status::NetworkError;
      r.error = detail + ": " + t.url;
    } else {
      // file:// transfers have no status code.
      r.status = is_file_url(t.url) && code == 0 ? HttpResponse::Status::Ok : status_for_code(r.code);
      r.body = std::move(t.body);
      if (!r.ok()) r.error = "HTTP " + std::to_string(r.code) + ": " + t.url;
    }
    return r;
  }

  CURLM* multi_;
  CurlOptions options_;
  curl_slist* resolve_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  HttpDeliveries deliveries_;
  uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<HttpService> make_curl_http(CurlOptions options) {
  // curl_global_init is not thread-safe; this runs on the main thread before any transfer.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) {
    log_error("HTTP: libcurl could not be initialised");
    return nullptr;
  }
  CURLM* multi = curl_multi_init();
  if (!multi) {
    log_error("HTTP: curl_multi_init failed");
    return nullptr;
  }
  return std::make_unique<CurlHttp>(multi, std::move(options));
}

}  // namespace lk
