/*
 * Compares two JSON documents by turning each into a map from path to value and walking the union
 * of the paths in byte order. A pair that differs becomes one line, worded from the last named
 * part of its path, with the library's value left of the arrow and the character's right of it.
 * The entry names are compared apart from the documents and come first. The limit on lines is
 * applied last, to the finished list.
 */
#include "vtt_app/characters/entry_editor/entry_diff.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "base/ascii_space.h"
#include "base/utf8.h"
#include "vtt_rules/enum_label.h"

namespace app::characters {
namespace {

using base::Json;
using FlatDocument = std::map<std::string, Json>;

// Includes the closing "and N more changes" line.
constexpr std::size_t kMaxShownLines = 12;
// In UTF-16 units; a text of exactly 40 is still shown in full.
constexpr std::size_t kLongText = 40;

// The form used for comparing, not for reading: the number 2 and the text "2" come out equal, as
// do null and "".
std::string plainText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// An empty object adds nothing to the map, so it counts as missing.
void flatten(const Json& value, const std::string& path, FlatDocument& out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      flatten(it.value(), path.empty() ? it.key() : path + "." + it.key(), out);
    }
    return;
  }
  if (value.is_array()) {
    // An empty list passes this test too and is stored as "", which isBlank treats like a missing
    // value.
    const bool plain = std::none_of(value.begin(), value.end(),
                                    [](const Json& element) { return element.is_object() || element.is_array(); });
    if (plain) {
      std::string joined;
      for (std::size_t i = 0; i < value.size(); ++i) joined += (i == 0 ? "" : ", ") + plainText(value[i]);
      out[path] = joined;
      return;
    }
    for (std::size_t i = 0; i < value.size(); ++i) flatten(value[i], path + "." + std::to_string(i), out);
    return;
  }
  out[path] = value;
}

// Zero is not blank, so 0 against a missing value is told as "none → 0".
bool isBlank(const Json* value) {
  return value == nullptr || value->is_null() || (value->is_boolean() && !value->get<bool>()) ||
         (value->is_string() && value->get_ref<const std::string&>().empty());
}

bool isWholeNumber(const std::string& part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Takes the last part that isn't a list index and splits it at capitals: "effects.0.castingTime"
// gives "Casting time". A capital after another capital gets no space, so "baseAC" gives "Base
// ac".
std::string diffLabel(const std::string& path) {
  std::string last;
  std::size_t start = 0;
  while (start <= path.size()) {
    // The clamp matters on the last part: npos + 1 would wrap to 0 and restart the loop for ever.
    const std::size_t dot = std::min(path.find('.', start), path.size());
    const std::string part = path.substr(start, dot - start);
    if (!isWholeNumber(part)) last = part;
    start = dot + 1;
  }
  if (last.empty()) last = path;
  std::string spaced;
  for (std::size_t i = 0; i < last.size(); ++i) {
    const auto c = static_cast<unsigned char>(last[i]);
    if (i > 0 && std::isupper(c)) {
      const auto before = static_cast<unsigned char>(last[i - 1]);
      if (std::islower(before) || std::isdigit(before)) spaced += ' ';
    }
    spaced += static_cast<char>(std::tolower(c));
  }
  if (!spaced.empty()) spaced[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(spaced[0])));
  return spaced.empty() ? path : spaced;
}

// A single capital such as "V" stays as it is; "COLD_IRON" goes through enumLabel.
bool isCode(const std::string& text) {
  return text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isupper(c) || c == '_'; });
}

std::string shown(const Json* value) {
  if (value == nullptr || value->is_null()) return "none";
  if (value->is_boolean()) return value->get<bool>() ? "yes" : "no";
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty()) return "none";
    if (isCode(text)) return rules::enumLabel(text);
    return text;
  }
  return value->dump();
}

bool isLongText(const Json* value) {
  return value != nullptr && value->is_string() && base::utf16Length(value->get_ref<const std::string&>()) > kLongText;
}

// The pointer leads into the map and lasts only as long as the map does.
const Json* at(const FlatDocument& document, const std::string& path) {
  const auto found = document.find(path);
  return found == document.end() ? nullptr : &found->second;
}

}  // namespace

std::vector<std::string> entryDiff(const Json& current, const std::string& currentName,
                                   const std::optional<Json>& library, const std::string& libraryName) {
  if (!library) return {"The library's " + libraryName + " is gone"};
  std::vector<std::string> lines;
  const std::string oldName{base::trimAsciiSpace(libraryName)};
  const std::string newName{base::trimAsciiSpace(currentName)};
  // This line doesn't enter `told`, so a "name" path inside the documents can still give its own
  // line.
  if (oldName != newName) lines.push_back("Name " + oldName + " → " + newName);

  FlatDocument before;
  FlatDocument after;
  flatten(*library, "", before);
  flatten(current, "", after);
  // Both maps are ordered by the paths' bytes, which for UTF-8 is the order of their code points; the paths
  // of our documents are ASCII, where that is the order of code units.
  std::set<std::string> paths;
  for (const auto& entry : before) paths.insert(entry.first);
  for (const auto& entry : after) paths.insert(entry.first);

  std::set<std::string> told;
  for (const std::string& path : paths) {
    const Json* was = at(before, path);
    const Json* now = at(after, path);
    // Needed besides the text comparison below, where false ("false") and a missing value ("")
    // would differ.
    if (isBlank(was) && isBlank(now)) continue;
    if ((was ? plainText(*was) : std::string{}) == (now ? plainText(*now) : std::string{})) continue;
    const std::string label = diffLabel(path);
    // Claimed only once a change is certain, so an unchanged effects.0.name doesn't hide a changed
    // effects.1.name.
    if (!told.insert(label).second) continue;
    if (isLongText(was) || isLongText(now)) {
      lines.push_back(label + " changed");
    } else {
      lines.push_back(label + " " + shown(was) + " → " + shown(now));
    }
  }
  if (lines.size() > kMaxShownLines) {
    // With 13 lines, 11 stay and `more` is 2, giving 12 in all; exactly 12 lines are left alone.
    const std::size_t more = lines.size() - (kMaxShownLines - 1);
    lines.resize(kMaxShownLines - 1);
    lines.push_back("and " + std::to_string(more) + " more changes");
  }
  return lines;
}

}  // namespace app::characters
