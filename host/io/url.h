// Checking addresses that come from outside (catalogues, scene data, remote files) before they are
// fetched or handed to a browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk {

constexpr size_t kMaxUrlLength = 2048;

// Returns the address re-serialised in a canonical form, or nullopt when it is not a plain web
// address. Accepted: scheme http or https (any case; lower-cased), "//", a host (a name of
// letters, digits, '.', '-', '_' with no empty labels, or a bracketed IPv6 literal; lower-cased),
// an optional port 1..65535, then path, query and fragment. Refused: any other scheme, a user or
// password part, spaces, control characters (including NUL and newlines), bytes outside ASCII in
// the host, a leading '-', input or output longer than kMaxUrlLength. In path, query and fragment
// characters that are not valid in an address (non-ASCII bytes, quotes, '<', '>', '\', '^', '`',
// '{', '|', '}', and a '%' not followed by two hex digits) are percent-encoded. An empty path
// becomes "/".
std::optional<std::string> sanitize_url(std::string_view url);
bool is_http_url(std::string_view url);

// For configured local files: "file:///abs/path" or "file://localhost/abs/path". Returns the
// address with the host dropped ("file:///abs/path") or nullopt. Refused: other hosts, relative
// paths, control characters, percent-encoded control characters or '/', ".." segments, input
// longer than kMaxUrlLength.
std::optional<std::string> sanitize_file_url(std::string_view url);
// The local path of a file address accepted by sanitize_file_url (percent escapes decoded).
std::optional<std::string> file_url_path(std::string_view url);

// An address as a log line may show it: a user or password part is dropped, the values of
// query and fragment parameters that look secret (names containing key, token, secret, password,
// passwd, auth, sig, credential or session, in any case) read "REMOVED", control characters
// read '?', and the result is cut after `max` characters ("..." marks the cut). Any text is
// accepted; it need not be a valid address.
std::string loggable_url(std::string_view url, size_t max = 200);

}  // namespace lk
