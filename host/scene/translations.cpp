/*
 * Builds one key-to-text table per language from a game's lang folder and swaps the words on keyed
 * text nodes. load fills langs_, pick turns a wanted tag into a loaded one, and apply writes that
 * table's texts into the scene. Before apply first overwrites a node's words it keeps them in
 * source_, which lets a later call change language again or go back to the source. The parsers
 * collect problems as text instead of stopping the load, and load puts the file name in front of
 * each.
 */
#include "host/scene/translations.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host/io/file_read.h"
#include "host/io/json_safe.h"
#include "host/scene/loader_detail.h"
#include "host/scene/scene.h"

namespace lk {
namespace {

// The problem text in load spells this limit out as 1 MiB, so the two change together.
constexpr size_t kMaxFileBytes = 1u << 20;

// A quoted po string starting at `s[i]` == '"'; false when it is not closed.
bool po_string(std::string_view s, size_t& i, std::string& out) {
  // On success `i` ends just past the closing quote. Only \n and \t are translated; any other
  // escaped character stands for itself, which covers \" and \\, so an escaped quote does not end
  // the string.
  ++i;
  while (i < s.size() && s[i] != '"') {
    char c = s[i++];
    if (c == '\\' && i < s.size()) {
      const char e = s[i++];
      c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    out += c;
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

std::string trim(std::string_view s) {
  // Lines are split at '\n' alone, so dropping '\r' here is what makes files with CRLF endings
  // parse.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

TranslationTable parse_po(std::string_view text, std::vector<std::string>& errors) {
  TranslationTable out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark some editors write
  std::string id, str, *current = nullptr;
  bool have_id = false, fuzzy = false;
  int line_no = 0, entry_line = 0;
  // Ends the entry being read and resets the state for the next one. Entries with an empty id, an
  // empty text or the fuzzy mark are dropped; when an id comes twice, the later text replaces the
  // earlier.
  auto finish = [&] {
    if (have_id && !id.empty() && !str.empty() && !fuzzy) out[id] = str;
    id.clear();
    str.clear();
    have_id = fuzzy = false;
    current = nullptr;
  };
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string raw(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_no;
    const std::string line = trim(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) {
        // The flag comment stands before its msgid, so the previous entry is stored first;
        // otherwise the mark would discard that one.
        finish();
        fuzzy = true;  // a translation marked as a guess is not used
      }
      continue;
    }
    std::string* target = nullptr;
    size_t i = 0;
    if (line.rfind("msgctxt", 0) == 0) {
      current = nullptr;  // contexts are not used (keys are unique already), nor their further lines
      // Tested before msgid, which is a prefix of this keyword and would match it too.
      continue;
    } else if (line.rfind("msgid_plural", 0) == 0) {
      current = nullptr;
      continue;
    } else if (line.rfind("msgid", 0) == 0) {
      // finish() clears the mark, yet a flag line read since the last entry belongs to this msgid.
      // have_id still being set means the mark was the previous entry's, so it is not carried
      // over.
      const bool keep_fuzzy = fuzzy && !have_id;
      finish();
      fuzzy = keep_fuzzy;
      have_id = true;
      entry_line = line_no;
      target = &id;
      i = 5;
    } else if (line.rfind("msgstr", 0) == 0) {
      if (!have_id) {
        errors.push_back(std::to_string(line_no) + ": msgstr without msgid");
        continue;
      }
      target = &str;
      i = line.find('"');
      if (line.compare(0, 7, "msgstr[") == 0 && line.compare(0, 9, "msgstr[0]") != 0)
        target = nullptr;  // plurals: first
    } else if (line[0] == '"') {
      // A line that is only a quoted string continues the last msgid or msgstr. After a skipped
      // keyword `current` is null, so its continuation lines are checked for quotes but add no
      // text.
      target = current;
    } else {
      errors.push_back(std::to_string(line_no) + ": not a po line: " + line.substr(0, 40));
      continue;
    }
    const size_t q = line.find('"', i);
    if (q == std::string::npos) {
      errors.push_back(std::to_string(line_no) + ": a quoted text is missing");
      continue;
    }
    size_t at = q;
    std::string piece;
    if (!po_string(line, at, piece)) {
      errors.push_back(std::to_string(line_no) + ": a quote is not closed");
      continue;
    }
    if (target) *target += piece;
    // A keyword line decides where later continuation lines go: msgstr[1] sets null here, so the
    // further lines of that plural are not added to msgstr[0].
    if (target || line[0] != '"') current = target;
  }
  (void)entry_line;
  finish();
  out.erase("");  // the header entry
  return out;
}

TranslationTable parse_translation_json(std::string_view text, std::vector<std::string>& errors) {
  TranslationTable out;
  // Parsed as scene files are, so that a broken file says where and why.
  const loader_detail::ParsedText r = loader_detail::parse_json_text(text, 4);
  if (!r.ok) {
    errors.push_back(std::to_string(r.line) + ": column " + std::to_string(r.column) + ": " + r.message);
    return out;
  }
  if (!r.value.is_object()) {
    errors.push_back("0: not an object of key: text");
    return out;
  }
  for (const auto& [k, v] : r.value.items()) {
    if (!v.is_string()) {
      errors.push_back("0: \"" + k + "\" is not a text");
      continue;
    }
    if (!v.get<std::string>().empty()) out[k] = v.get<std::string>();
  }
  return out;
}

std::vector<std::string> Translations::load(const std::string& game_dir) {
  std::vector<std::string> problems;
  // Cleared before the folder is opened: a game without a lang folder ends up with no languages
  // and no problem reported.
  langs_.clear();
  // The folder is read through POSIX calls: std::filesystem would be the only user of that
  // library in the web page.
  const std::string dir = loader_detail::join_path(game_dir, "lang");
  DIR* d = ::opendir(dir.c_str());
  if (!d) return problems;
  struct Entry {
    std::string name;
    off_t size;
  };
  std::vector<Entry> files;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    struct stat st;
    if (n == "." || n == ".." || ::stat((dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({n, st.st_size});
  }
  ::closedir(d);
  // readdir gives no fixed order. Sorting makes the first file of a language the same everywhere:
  // "fr.json" comes before "fr.po", so the JSON file is used when both exist.
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& f : files) {
    // The extension as std::filesystem tells it: from the last dot, none for a name like ".po".
    const std::string lang = loader_detail::file_stem(f.name);
    const std::string ext = f.name.substr(lang.size());
    if (ext != ".po" && ext != ".json") continue;
    const std::string name = "lang/" + f.name;
    if (uint64_t(f.size) > kMaxFileBytes) {
      problems.push_back(name + ":0: larger than 1 MiB");
      continue;
    }
    const std::string text = read_file(dir + "/" + f.name, kMaxFileBytes).bytes;  // empty when unreadable
    std::vector<std::string> errors;
    TranslationTable t = ext == ".po" ? parse_po(text, errors) : parse_translation_json(text, errors);
    for (const std::string& e : errors) problems.push_back(name + ":" + e);
    if (langs_.count(lang)) {
      problems.push_back(name + ":0: a second file for language " + lang + " (the first is used)");
      continue;
    }
    // The table is stored even when its file had problems; keys it lacks then show the source
    // text.
    langs_[lang] = std::move(t);
  }
  return problems;
}

std::vector<std::string> Translations::languages() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : langs_) out.push_back(k);
  return out;
}

// The pointer is into langs_, so it is good only until the next load().
const TranslationTable* Translations::table(std::string_view lang) const {
  const auto it = langs_.find(lang);
  return it == langs_.end() ? nullptr : &it->second;
}

std::string Translations::pick(std::string_view wanted) const {
  if (wanted.empty()) return "";
  if (table(wanted)) return std::string(wanted);
  // The comparison is exact, so "pt_BR" does not find a table named "pt-BR"; it can only fall back
  // to "pt".
  const size_t dash = wanted.find_first_of("-_");
  if (dash != std::string_view::npos && table(wanted.substr(0, dash))) return std::string(wanted.substr(0, dash));
  return "";
}

std::vector<SceneNode*> Translations::keyed_texts(SceneNode& root) {
  std::vector<SceneNode*> out;
  std::vector<SceneNode*> stack{&root};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (const Text* t = n->text(); t && !t->key.empty()) out.push_back(n);
    // Children are pushed last to first so that the first is popped next, which gives tree order.
    // Inactive nodes are visited too, so hidden texts are translated before they are shown.
    for (size_t i = n->children().size(); i-- > 0;) stack.push_back(n->children()[i].get());
  }
  return out;
}

void Translations::apply(Scene& scene, std::string_view lang) {
  const TranslationTable* t = table(lang);
  for (SceneNode* n : keyed_texts(scene.root())) {
    Text& text = *n->text();
    const Handle h = n->handle();
    // Index and generation together form the map key: index 3 with generation 2 gives 0x300000002.
    // A node with the same index but another generation therefore gets its own entry.
    Source& src = source_[(uint64_t(h.index) << 32) | h.gen];
    // A new entry has an empty key and keyed_texts returns only non-empty ones, so a first visit
    // always lands here. It must come before the write below, or the translation would be kept as
    // the source.
    if (src.key != text.key) src = {text.key, text.text};  // first seen, or given another key
    const std::string& fallback = src.text;
    const auto tr = t ? t->find(text.key) : TranslationTable::const_iterator();
    text.text = t && tr != t->end() ? tr->second : fallback;
  }
  applied_ = t ? std::string(lang) : "";
}

std::string Translations::system_language() {
  // The first variable that is set and not empty decides, so LC_ALL=C yields "" even when LANG
  // names a language.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s = v;
    // Cuts off the encoding and modifier before the comparison, so "C.UTF-8" counts as "C" as
    // well.
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return "";
    for (char& c : s)
      if (c == '_') c = '-';
    return s;
  }
  return "";
}

}  // namespace lk
