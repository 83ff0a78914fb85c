#include "host/backend/web/web_http.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "host/io/url.h"
#include "host/log.h"

namespace lk {
namespace {

class WebHttp : public HttpService {
 public:
  WebHttp() { current_ = this; }
  ~WebHttp() override {
    for (auto& [id, r] : requests_)
      if (r.fetch) close(r);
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
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The id, not a pointer: a request erased before the browser calls back is simply not found.
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    attr.onsuccess = &WebHttp::on_success;
    attr.onerror = &WebHttp::on_error;
    attr.onprogress = &WebHttp::on_progress;
    p.fetch = emscripten_fetch(&attr, url->c_str());
    if (!p.fetch) finish(p, HttpResponse::Status::NetworkError, "the browser refused to start the request");
    return id;
  }

  void cancel(uint64_t id) override {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    if (it->second.fetch) close(it->second);
    requests_.erase(it);
  }

  void pump() override {
    const double now = emscripten_get_now();
    std::vector<uint64_t> ready;
    for (auto& [id, p] : requests_) {
      if (!p.finished && p.fetch) {
        if (p.seen_bytes > p.max_bytes) {
          close(p);
          finish(p, HttpResponse::Status::TooLarge, "larger than " + std::to_string(p.max_bytes) + " bytes");
        } else if (now >= p.deadline) {
          close(p);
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

 private:
  struct Pending {
    HttpCallback done;
    emscripten_fetch_t* fetch = nullptr;
    size_t max_bytes = 0;
    uint64_t seen_bytes = 0;
    double deadline = 0;
    bool finished = false;
    HttpResponse response;
  };

  static Pending* lookup(emscripten_fetch_t* f) {
    if (!current_) return nullptr;
    const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f->userData));
    auto it = current_->requests_.find(id);
    if (it == current_->requests_.end() || it->second.fetch != f || it->second.finished) return nullptr;
    return &it->second;
  }

  static void on_progress(emscripten_fetch_t* f) {
    if (Pending* p = lookup(f)) p->seen_bytes = std::max<uint64_t>(f->totalBytes, f->dataOffset + f->numBytes);
  }

  static void on_success(emscripten_fetch_t* f) {
    Pending* p = lookup(f);
    if (!p) return;
    if (f->numBytes > p->max_bytes) {
      finish(*p, HttpResponse::Status::TooLarge, "larger than " + std::to_string(p->max_bytes) + " bytes");
    } else {
      p->response.code = f->status;
      p->response.body.assign(f->data, size_t(f->numBytes));
      finish(*p, status_for_code(f->status), "");
    }
    release(*p);
  }

  static void on_error(emscripten_fetch_t* f) {
    Pending* p = lookup(f);
    if (!p) return;
    if (f->status >= 100 && f->status != 0xFFFF) {
      p->response.code = f->status;
      if (f->data && f->numBytes <= p->max_bytes) p->response.body.assign(f->data, size_t(f->numBytes));
      finish(*p, HttpResponse::Status::HttpError, "HTTP " + std::to_string(f->status));
    } else {
      finish(*p, HttpResponse::Status::NetworkError, "network error");
    }
    release(*p);
  }

  static void finish(Pending& p, HttpResponse::Status status, std::string error) {
    p.response.status = status;
    p.response.error = std::move(error);
    if (status != HttpResponse::Status::Ok && status != HttpResponse::Status::HttpError) p.response.body.clear();
    p.finished = true;
  }

  // Frees a fetch the browser has finished with. Deferred to the next pump would also work, but
  // the data would sit in the heap until then.
  static void release(Pending& p) {
    emscripten_fetch_t* f = p.fetch;
    p.fetch = nullptr;
    if (f) emscripten_fetch_close(f);
  }

  // Aborts a fetch in flight; its error callback runs inside close and is ignored (fetch cleared).
  void close(Pending& p) {
    emscripten_fetch_t* f = p.fetch;
    p.fetch = nullptr;
    if (f) emscripten_fetch_close(f);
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

  // emscripten_fetch calls back through plain function pointers; the service is one per program.
  static inline WebHttp* current_ = nullptr;
  std::map<uint64_t, Pending> requests_;
  uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<HttpService> make_web_http() { return std::make_unique<WebHttp>(); }

}  // namespace lk
