/*
 * Checks web and file addresses and rewrites them in one fixed form, and prepares arbitrary text
 * for a log line. sanitize_url refuses bad input first, splits the rest into scheme, authority and
 * tail, checks host and port, then joins the pieces again with the tail escaped. For file
 * addresses file_url_path does the checking and decoding, and sanitize_file_url uses it as a gate
 * before dropping the host. loggable_url stands apart: it validates nothing and only removes or
 * replaces parts. No state is kept between calls, so they may come in any order.
 */
#include "host/io/url.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace lk {
namespace {

// Plain range tests do not depend on the locale, and bytes outside ASCII simply fail them.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Only meaningful for characters is_hex accepts; 'F' is lowered to 'f' and gives 5 + 10 = 15.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return lower(c) - 'a' + 10;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Spaces, controls and DEL are never part of an address; refusing them (rather than encoding)
// keeps a pasted command line or header injection from turning into a fetch.
bool has_space_or_control(std::string_view s) {
  for (char ch : s) {
    // Where char is signed, bytes from 0x80 up would be negative and count as controls without
    // this cast.
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

// label counts the characters since the last dot. "a..b" and ".a" fail at a dot with a zero count,
// and "a." fails at the end, so a trailing dot is refused too.
bool valid_reg_name(std::string_view host) {
  if (host.empty()) return false;
  size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '_') return false;
    ++label;
  }
  return label > 0;
}

// Takes the text between the brackets and works on characters only: hex digits, dots for an
// embedded IPv4 tail, and at least one colon.
bool valid_ipv6(std::string_view inner) {
  if (inner.size() < 2 || inner.size() > 45) return false;
  bool colon = false;
  for (char c : inner) {
    if (c == ':')
      colon = true;
    else if (!is_hex(c) && c != '.')
      return false;
  }
  return colon && inner.find(":::") == std::string_view::npos;
}

// Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range test.
// Leading zeros are accepted: "00080" gives 80. Use port only when this returns true, since a
// refused value may already be stored in it.
bool parse_port(std::string_view digits, uint32_t& port) {
  if (digits.empty() || digits.size() > 5) return false;
  port = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    port = port * 10 + uint32_t(c - '0');
  }
  return port >= 1 && port <= 65535;
}

// Spaces and controls are not listed because sanitize_url has refused them by then; '%' and '#'
// depend on their position, so append_tail handles them itself.
bool needs_escape(unsigned char c) {
  if (c >= 0x80) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// Writes the high half of the byte first: 0xE9 gives 14 and 9, so "%E9".
void append_escaped(std::string& out, unsigned char c) {
  static const char* kHex = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Path, query and fragment: keep valid characters, encode the rest so the result is one
// unambiguous address whatever program reads it next.
void append_tail(std::string& out, std::string_view tail) {
  bool in_fragment = false;
  for (size_t i = 0; i < tail.size(); ++i) {
    auto c = static_cast<unsigned char>(tail[i]);
    if (c == '%') {
      // A complete escape such as "%2F" passes unchanged and is not encoded twice, while the '%'
      // of "%2G" is escaped, giving "%252G".
      if (i + 2 < tail.size() && is_hex(tail[i + 1]) && is_hex(tail[i + 2]))
        out += '%';
      else
        append_escaped(out, c);
    } else if (c == '#') {
      // Only the first '#' starts the fragment; a later one becomes data, so "#a#b" turns into
      // "#a%23b".
      if (in_fragment)
        append_escaped(out, c);
      else
        out += '#';
      in_fragment = true;
    } else if (needs_escape(c)) {
      append_escaped(out, c);
    } else {
      out += char(c);
    }
  }
}

}  // namespace

std::optional<std::string> sanitize_url(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength || url.front() == '-') return std::nullopt;
  if (has_space_or_control(url)) return std::nullopt;

  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  for (size_t i = 0; i < colon; ++i)
    if (!is_alpha(url[i])) return std::nullopt;
  std::string scheme = lowered(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  // The authority ends at the first of these three characters, so the '@' test below does not
  // refuse an '@' in the path or query.
  size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string host;
  std::string_view port_text;
  bool has_port = false;
  // A bracketed literal contains colons itself, so it must be recognised before the other branch
  // looks for a port at the first ':'.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos || !valid_ipv6(authority.substr(1, close - 1))) return std::nullopt;
    host = lowered(authority.substr(0, close + 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      has_port = true;
      port_text = after.substr(1);
    }
  } else {
    size_t port_colon = authority.find(':');
    std::string_view name = authority.substr(0, port_colon);
    if (!valid_reg_name(name)) return std::nullopt;
    host = lowered(name);
    if (port_colon != std::string_view::npos) {
      has_port = true;
      port_text = authority.substr(port_colon + 1);
    }
  }

  std::string out = scheme + "://" + host;
  // has_port is separate from the text so that a host followed by a bare ':' reaches parse_port
  // and is refused as empty.
  if (has_port) {
    uint32_t port = 0;
    if (!parse_port(port_text, port)) return std::nullopt;
    out += ':';
    // Printing the number rather than the original digits drops leading zeros.
    out += std::to_string(port);
  }
  // A tail that starts with a query or fragment also needs the root path: "?a=1" becomes "/?a=1".
  if (tail.empty() || tail.front() != '/') out += '/';
  append_tail(out, tail);
  // Escaping turns one byte into three, so input within the limit can still produce output beyond
  // it.
  if (out.size() > kMaxUrlLength) return std::nullopt;
  return out;
}

bool is_http_url(std::string_view url) { return sanitize_url(url).has_value(); }

std::optional<std::string> file_url_path(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength || has_space_or_control(url)) return std::nullopt;
  if (url.size() < 7 || lowered(url.substr(0, 7)) != "file://") return std::nullopt;
  std::string_view rest = url.substr(7);
  // A longer host that merely begins with this name leaves text without a leading '/' and fails
  // the next test.
  if (rest.size() >= 9 && lowered(rest.substr(0, 9)) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;

  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      if (i + 2 >= rest.size() || !is_hex(rest[i + 1]) || !is_hex(rest[i + 2])) return std::nullopt;
      auto decoded = static_cast<unsigned char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      // A decoded '/' would add a separator that the address did not show, and a decoded NUL would
      // end the path early in C calls.
      if (decoded < 0x20 || decoded == 0x7f || decoded == '/') return std::nullopt;
      path += char(decoded);
      i += 2;
    } else {
      path += c;
    }
  }
  // Segments are compared after decoding, so "%2e%2e" is caught as well. Only a whole segment
  // counts: "..a" passes. The last segment sets start to size + 1, which ends the loop.
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  return path;
}

std::optional<std::string> sanitize_file_url(std::string_view url) {
  // Success here guarantees the seven-character prefix that the next line skips. The escapes stay
  // as written in the result.
  if (!file_url_path(url)) return std::nullopt;
  std::string_view rest = url.substr(7);
  if (rest.size() >= 9 && lowered(rest.substr(0, 9)) == "localhost") rest.remove_prefix(9);
  return "file://" + std::string(rest);
}

namespace {

// Matches anywhere in the name, so "monkey" counts as secret because of "key"; a harmless value
// may be hidden in the log.
bool secret_name(std::string_view name) {
  std::string low;
  for (char c : name) low += char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* part : {"key", "token", "secret", "password", "passwd", "auth", "sig", "credential", "session"})
    if (low.find(part) != std::string::npos) return true;
  return false;
}

// "a=1&key=2" -> "a=1&key=REMOVED"; a parameter without '=' is kept as it is.
std::string without_secret_values(std::string_view params) {
  std::string out;
  size_t i = 0;
  // Separators are copied as found. After a trailing '&' i equals the size, which yields one empty
  // item and then the break.
  while (i <= params.size()) {
    size_t end = params.find_first_of("&;", i);
    if (end == std::string_view::npos) end = params.size();
    const std::string_view item = params.substr(i, end - i);
    const size_t eq = item.find('=');
    if (eq != std::string_view::npos && secret_name(item.substr(0, eq)))
      out.append(item.substr(0, eq + 1)).append("REMOVED");
    else
      out.append(item);
    if (end == params.size()) break;
    out += params[end];
    i = end + 1;
  }
  return out;
}

}  // namespace

std::string loggable_url(std::string_view url, size_t max) {
  std::string s(url.substr(0, std::min(url.size(), kMaxUrlLength)));
  // The authority's user part: between "//" and the first '@' before the path.
  if (size_t slashes = s.find("//"); slashes != std::string::npos) {
    const size_t start = slashes + 2;
    const size_t stop = s.find_first_of("/?#", start);
    // Searching backwards from the end of the authority finds its last '@', so "//a@b@host/" loses
    // "a@b@" and an '@' in the path is left alone.
    const size_t at = s.rfind('@', stop == std::string::npos ? std::string::npos : stop);
    if (at != std::string::npos && at >= start && (stop == std::string::npos || at < stop))
      s.erase(start, at + 1 - start);
  }
  const size_t hash = s.find('#');
  const size_t query = s.find('?');
  std::string out;
  // A '?' after the '#' belongs to the fragment, so it does not start a query.
  if (query != std::string::npos && (hash == std::string::npos || query < hash)) {
    const size_t qend = hash == std::string::npos ? s.size() : hash;
    out = s.substr(0, query + 1) + without_secret_values(std::string_view(s).substr(query + 1, qend - query - 1));
  } else {
    out = s.substr(0, hash == std::string::npos ? s.size() : hash);
  }
  if (hash != std::string::npos) out += "#" + without_secret_values(std::string_view(s).substr(hash + 1));
  std::string shown;
  // The cut comes after the secret values are replaced, so it cannot split a name from its value
  // before the check. Unsigned bytes keep non-ASCII text from reading as '?'.
  for (unsigned char c : std::string_view(out).substr(0, std::min(out.size(), max)))
    shown += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (out.size() > max || url.size() > kMaxUrlLength) shown += "...";
  return shown;
}

}  // namespace lk
