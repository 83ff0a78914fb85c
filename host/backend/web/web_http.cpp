#include "host/backend/web/web_http.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "host/io/url.h"
#include "host/log.h"

namespace lk {
namespace {

// A GET through the browser's XMLHttpRequest (the whole body into the heap). The page answers
// through _lk_web_http_progress(id, bytes seen) and exactly one _lk_web_http_done(id, status,
// bytes, size) (status 0: no answer; the bytes are malloc'd and owned by the wasm side, and left
// out, size kept, when there are more than `cap`), unless the request is aborted first, which
// silences it. A body past `cap` and a request past `timeout_ms` are stopped here, silently: the
// frame loop reports them (TooLarge, Timeout) at its next frame, but a hidden page has no frames,
// and the download must not go on meanwhile.
// The bodies are JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_http_get, (double id, const char* url, double cap, double timeout_ms), {
  var requests = Module.lkHttp || (Module.lkHttp = {});
  var xhr = new XMLHttpRequest();
  requests[id] = xhr;
  var done = function(status) {
    if (requests[id] !== xhr) return;
    delete requests[id];
    var bytes = status && xhr.response ? new Uint8Array(xhr.response) : new Uint8Array(0);
    var ptr = bytes.length && bytes.length <= cap ? _malloc(bytes.length) : 0;
    if (bytes.length <= cap && bytes.length && !ptr) status = 0;
    else if (ptr) HEAPU8.set(bytes, ptr);
    _lk_web_http_done(id, status, ptr, status ? bytes.length : 0);
  };
  var stop = function() {
    delete requests[id];
    xhr.abort();
  };
  xhr.onprogress = function(e) {
    if (requests[id] !== xhr) return;
    var seen = Math.max(e.loaded, e.total || 0);
    _lk_web_http_progress(id, seen);
    if (seen > cap) stop();
  };
  xhr.onload = function() { done(xhr.status); };
  xhr.onerror = xhr.onabort = function() { done(0); };
  xhr.ontimeout = function() { if (requests[id] === xhr) delete requests[id]; };
  try {
    xhr.open("GET", UTF8ToString(url));
    xhr.timeout = Math.min(timeout_ms, 2147483647);
    xhr.responseType = "arraybuffer";
    xhr.send();
  } catch (e) {
    setTimeout(function() { done(0); }, 0);
  }
});

EM_JS(void, lk_js_http_abort, (double id), {
  var xhr = Module.lkHttp && Module.lkHttp[id];
  if (!xhr) return;
  delete Module.lkHttp[id];
  xhr.abort();
});
// clang-format on

class WebHttp : public HttpService {
 public:
  WebHttp() { current_ = this; }
  ~WebHttp() override {
    for (auto& [id, r] : requests_)
      if (r.in_flight) close(id, r);
    if (current_ == this) current_ = nullptr;
  }

  uint64_t get(HttpRequest request, HttpCallback done) override {
    const uint64_t id = next_id_++;
    Pending& p = requests_[id];
    p.done = std::move(done);
    p.max_bytes = request.max_bytes;
    std::string why;
    const auto url = checked_request_url(request, &why);
    if (!url) {
      finish(p, HttpResponse::Status::Refused, why);
      return id;
    }
    if (is_file_url(*url)) {
      read_local(p, *url);
      return id;
    }
    const double timeout = request.timeout_s > 0 ? request.timeout_s : 15;
    p.deadline = emscripten_get_now() + timeout * 1000.0;
    p.in_flight = true;
    lk_js_http_get(double(id), url->c_str(), double(p.max_bytes), timeout * 1000.0);
    return id;
  }

  void cancel(uint64_t id) override {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    if (it->second.in_flight) close(id, it->second);
    requests_.erase(it);
  }

  void pump() override {
    const double now = emscripten_get_now();
    std::vector<uint64_t> ready;
    for (auto& [id, p] : requests_) {
      if (!p.finished && p.in_flight) {
        if (p.seen_bytes > p.max_bytes) {
          close(id, p);
          finish(p, HttpResponse::Status::TooLarge, "larger than " + std::to_string(p.max_bytes) + " bytes");
        } else if (now >= p.deadline) {
          close(id, p);
          finish(p, HttpResponse::Status::Timeout, "no complete answer in time");
        }
      }
      if (p.finished) ready.push_back(id);
    }
    for (uint64_t id : ready) {
      auto it = requests_.find(id);
      if (it == requests_.end()) continue;  // cancelled by an earlier callback of this pump
      HttpCallback done = std::move(it->second.done);
      HttpResponse response = std::move(it->second.response);
      requests_.erase(it);
      if (done) done(response);
    }
  }

  static void on_progress(uint64_t id, double seen) {
    if (Pending* p = lookup(id)) p->seen_bytes = std::max<uint64_t>(p->seen_bytes, uint64_t(seen));
  }

  // `data` (malloc'd, or null when the body was over the cap) is freed here whatever becomes of it.
  static void on_done(uint64_t id, int status, uint8_t* data, size_t size) {
    Pending* p = lookup(id);
    if (p) {
      p->in_flight = false;
      const bool fits = data && size <= p->max_bytes;
      if (status >= 200 && status < 300) {
        if (size > 0 && !fits) {
          finish(*p, HttpResponse::Status::TooLarge, "larger than " + std::to_string(p->max_bytes) + " bytes");
        } else {
          p->response.code = status;
          if (fits) p->response.body.assign(reinterpret_cast<const char*>(data), size);
          finish(*p, status_for_code(status), "");
        }
      } else if (status >= 100) {
        p->response.code = status;
        if (fits) p->response.body.assign(reinterpret_cast<const char*>(data), size);
        finish(*p, HttpResponse::Status::HttpError, "HTTP " + std::to_string(status));
      } else {
        finish(*p, HttpResponse::Status::NetworkError, "network error");
      }
    }
    std::free(data);
  }

 private:
  struct Pending {
    HttpCallback done;
    bool in_flight = false;
    size_t max_bytes = 0;
    uint64_t seen_bytes = 0;
    double deadline = 0;
    bool finished = false;
    HttpResponse response;
  };

  static Pending* lookup(uint64_t id) {
    if (!current_) return nullptr;
    auto it = current_->requests_.find(id);
    if (it == current_->requests_.end() || !it->second.in_flight || it->second.finished) return nullptr;
    return &it->second;
  }

  static void finish(Pending& p, HttpResponse::Status status, std::string error) {
    p.response.status = status;
    p.response.error = std::move(error);
    if (status != HttpResponse::Status::Ok && status != HttpResponse::Status::HttpError) p.response.body.clear();
    p.finished = true;
  }

  // Aborts a request in flight; the browser does not answer it any more.
  static void close(uint64_t id, Pending& p) {
    if (!p.in_flight) return;
    p.in_flight = false;
    lk_js_http_abort(double(id));
  }

  void read_local(Pending& p, const std::string& url) {
    const auto path = file_url_path(url);
    std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!file) {
      finish(p, HttpResponse::Status::NetworkError, "cannot open the local file");
      return;
    }
    std::string body;
    char buffer[16384];
    bool too_large = false;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      if (body.size() + n > p.max_bytes) {
        too_large = true;
        break;
      }
      body.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (too_large)
      return finish(p, HttpResponse::Status::TooLarge, "larger than " + std::to_string(p.max_bytes) + " bytes");
    if (failed) return finish(p, HttpResponse::Status::NetworkError, "cannot read the local file");
    p.response.body = std::move(body);
    finish(p, HttpResponse::Status::Ok, "");
  }

  // The page calls back through plain functions; the service is one per program.
  static inline WebHttp* current_ = nullptr;
  std::map<uint64_t, Pending> requests_;
  uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<HttpService> make_web_http() { return std::make_unique<WebHttp>(); }

}  // namespace lk

extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_http_progress(double id, double seen) {
  lk::WebHttp::on_progress(uint64_t(id), seen);
}

extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_http_done(double id, int status, uint8_t* data, int size) {
  lk::WebHttp::on_done(uint64_t(id), status, data, size_t(size > 0 ? size : 0));
}
