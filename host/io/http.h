// HTTP GET for remote catalogues, pictures and configured local files. Requests complete
// asynchronously; completions are delivered only from pump(), which the backend calls once per
// frame on the main thread, so a callback may touch game state freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lk {

struct HttpRequest {
  std::string url;
  double timeout_s = 15;       // whole transfer, connection included
  size_t max_bytes = 1 << 20;  // body cap; beyond it the transfer stops with TooLarge
  bool allow_file = false;     // file:// addresses (configured local catalogues) only when set
  // The address came from data fetched from the internet: refuse hosts on the player's own
  // machine or network (host/io/net_address.h), named directly or reached through a name that
  // resolves there or a redirect (services that resolve names check the address they connect to).
  bool public_only = false;
};

struct HttpResponse {
  enum class Status { Ok, HttpError, NetworkError, Timeout, TooLarge, Refused };
  Status status = Status::NetworkError;
  int code = 0;       // HTTP status code when a response arrived (0 for file:// and failures)
  std::string body;   // kept for Ok and HttpError
  std::string error;  // for the log
  bool ok() const { return status == Status::Ok; }
};

const char* http_status_name(HttpResponse::Status s);

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpService {
 public:
  virtual ~HttpService() = default;
  // Starts a GET. Returns a request id (never 0). `done` runs exactly once, from a later
  // pump(), unless the request is cancelled first. An address that is not http/https
  // (or file:// with allow_file) completes with Refused without any traffic.
  virtual uint64_t get(HttpRequest request, HttpCallback done) = 0;
  // Drops a pending request; its callback will not run. Unknown or finished ids are ignored.
  virtual void cancel(uint64_t id) = 0;
  // Advances transfers and delivers finished ones. Called once per frame on the main thread.
  // Callbacks may call get() and cancel().
  virtual void pump() = 0;
};

// The delivery step every HttpService shares. Finished requests are queued (add) and handed to
// their callbacks by deliver(), called from pump(), in the order they were queued. A callback may
// cancel a request of the batch being delivered (it then never runs) and may start new requests;
// what is queued during a delivery waits for the next one.
class HttpDeliveries {
 public:
  void add(uint64_t id, HttpCallback done, HttpResponse response);
  // Drops a queued or not yet delivered request of the current batch; false when unknown.
  bool cancel(uint64_t id);
  void deliver();

 private:
  struct Ready {
    uint64_t id;
    HttpCallback done;
    HttpResponse response;
    bool cancelled = false;
  };
  std::vector<Ready> queued_;
  std::vector<Ready> delivering_;
};

// The address to fetch, canonicalised, or nullopt (with `why`) when the request must be refused
// (including, with public_only, a host that is a local-network address or "localhost").
std::optional<std::string> checked_request_url(const HttpRequest& request, std::string* why = nullptr);
bool is_file_url(const std::string& url);

// Maps a finished transfer to a response status: 2xx Ok, anything else HttpError.
HttpResponse::Status status_for_code(int code);

}  // namespace lk
