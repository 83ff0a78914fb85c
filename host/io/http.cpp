/*
 * Holds the parts that HttpService implementations share: the check of an address before any
 * traffic, the mapping of codes to statuses, and the queue that runs callbacks. Finished requests
 * enter through add() and leave in deliver(), which works on a batch split off from the queue.
 */
#include "host/io/http.h"

#include "host/io/net_address.h"
#include "host/io/url.h"

namespace lk {

const char* http_status_name(HttpResponse::Status s) {
  switch (s) {
    case HttpResponse::Status::Ok:
      return "ok";
    case HttpResponse::Status::HttpError:
      return "http error";
    case HttpResponse::Status::NetworkError:
      return "network error";
    case HttpResponse::Status::Timeout:
      return "timeout";
    case HttpResponse::Status::TooLarge:
      return "too large";
    case HttpResponse::Status::Refused:
      return "refused";
  }
  return "?";
}

void HttpDeliveries::add(uint64_t id, HttpCallback done, HttpResponse response) {
  queued_.push_back({id, std::move(done), std::move(response)});
}

bool HttpDeliveries::cancel(uint64_t id) {
  for (std::vector<Ready>* batch : {&queued_, &delivering_})
    for (Ready& r : *batch)
      if (r.id == id && !r.cancelled) return r.cancelled = true;
  return false;
}

void HttpDeliveries::deliver() {
  if (queued_.empty() && delivering_.empty()) return;  // most frames
  // Taking the whole queue first means that what a callback adds lands in queued_ and waits for
  // the next call.
  delivering_ = std::move(queued_);
  queued_.clear();
  for (size_t i = 0; i < delivering_.size(); ++i) {
    if (delivering_[i].cancelled) continue;
    HttpCallback done = std::move(delivering_[i].done);
    HttpResponse response = std::move(delivering_[i].response);
    // Calling an empty std::function would throw, so a request without a callback is simply
    // dropped.
    if (done) done(response);
  }
  delivering_.clear();
}

bool is_file_url(const std::string& url) {
  if (url.size() < 7) return false;
  std::string scheme = url.substr(0, 7);
  for (char& c : scheme) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme == "file://";
}

std::optional<std::string> checked_request_url(const HttpRequest& request, std::string* why) {
  if (is_file_url(request.url)) {
    if (!request.allow_file) {
      if (why) *why = "file address not allowed here";
      return std::nullopt;
    }
    std::optional<std::string> file = sanitize_file_url(request.url);
    if (!file && why) *why = "unusable file address";
    return file;
  }
  std::optional<std::string> url = sanitize_url(request.url);
  if (!url) {
    if (why) *why = "not an http/https address";
    return url;
  }
  if (request.public_only) {
    std::optional<std::string> host = url_host(*url);
    // An address whose host cannot be extracted is refused as well. This looks at the host as
    // written; no name is resolved here.
    if (!host || is_local_network_host(*host)) {
      if (why) *why = "address on the local machine or network, named by remote data";
      return std::nullopt;
    }
  }
  return url;
}

HttpResponse::Status status_for_code(int code) {
  // 204 gives Ok, while 304 and 404 both give HttpError.
  return code >= 200 && code < 300 ? HttpResponse::Status::Ok : HttpResponse::Status::HttpError;
}

}  // namespace lk
