/*
 * Reads and edits the class table directly inside a JSON document, and keeps the features'
 * references to its columns in step. Reading starts from `tableOf`, where null means there are no
 * columns; adding a column goes through `table`, which creates the list when needed. Renaming and
 * the search for columns in use share one walk, `eachMapInside`, over what lies under "features".
 */
#include "vtt_rules/class_table.h"

#include <algorithm>

#include "base/number_text.h"
#include "vtt_rules/edited_json.h"

namespace rules {

using base::Json;

namespace {

const Json* tableOf(const Json& data) { return editedList(data, "table"); }

// A cell as text: numbers as figures, anything but text or a number as an empty text.
std::string cellText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // `is_number` is true for integers too, so they are handled first and written digit by digit,
  // without passing through a double. 2 gives "2", 1.5 gives "1.5" and null gives an empty text.
  if (value.is_number_integer()) return value.dump();
  if (value.is_number()) return base::formatNumber(value.get<double>());
  return "";
}

// Visits every object inside `root`, each before what it holds and in the order of its members, without
// recursion (data edited as JSON may be deep).
template <typename Value, typename Visit>
void eachMapInside(Value& root, const Visit& visit) {
  std::vector<Value*> pending{&root};
  while (!pending.empty()) {
    Value* value = pending.back();
    pending.pop_back();
    // The children are collected after the visit, so a member that the visitor replaced is walked
    // with its new value.
    std::vector<Value*> inside;
    if (value->is_object()) {
      visit(*value);
      for (auto& member : *value) inside.push_back(&member);
    } else if (value->is_array()) {
      for (auto& element : *value) inside.push_back(&element);
    }
    // The stack is read from its end, so children go on in reverse: for members a and b, a is
    // popped first and everything inside it is finished before b. `columnsInUseInOrder` relies on
    // this order.
    pending.insert(pending.end(), inside.rbegin(), inside.rend());
  }
}

}  // namespace

Json& table(Json& data) {
  if (!data.is_object()) data = Json::object();
  // The lookup inserts a null member when "table" is absent, and the check below turns that into
  // an empty list.
  Json& list = data["table"];
  if (!list.is_array()) list = Json::array();
  return list;
}

Json* column(Json& data, std::string_view name) {
  // The cast to const selects the other overload; without it this function would call itself
  // forever. Casting const away again is allowed because `data` came in as non-const.
  return const_cast<Json*>(column(static_cast<const Json&>(data), name));
}

const Json* column(const Json& data, std::string_view name) {
  const Json* list = tableOf(data);
  if (!list) return nullptr;
  for (const Json& entry : *list) {
    if (editedTextIs(entry, "name", name)) return &entry;
  }
  return nullptr;
}

void setColumn(Json& data, std::string_view name, const std::vector<std::string>& values) {
  if (Json* found = column(data, name)) {
    (*found)["values"] = values;
    return;
  }
  Json entry = Json::object();
  entry["name"] = name;
  entry["values"] = values;
  table(data).push_back(std::move(entry));
}

void removeColumn(Json& data, std::string_view name) {
  // This comes before the lookup by key, which would otherwise add a "table" member to a document
  // without one.
  if (!tableOf(data)) return;
  Json& list = data["table"];
  Json kept = Json::array();
  for (Json& entry : list) {
    if (!editedTextIs(entry, "name", name)) kept.push_back(std::move(entry));
  }
  list = std::move(kept);
}

void renameColumn(Json& data, std::string_view from, std::string_view to) {
  if (Json* found = column(data, from)) (*found)["name"] = to;
  // `data["features"]` would insert a null member if it were absent, so its presence is tested
  // first.
  if (!data.is_object() || !data.contains("features")) return;
  eachMapInside(data["features"], [&](Json& map) {
    // A "column" member counts as a reference only in a map whose type is "column"; a "diceColumn"
    // counts in a map of any type.
    if (editedTextIs(map, "type", "column") && editedTextIs(map, "column", from)) map["column"] = to;
    if (editedTextIs(map, "diceColumn", from)) map["diceColumn"] = to;
  });
}

std::vector<std::string> columnValues(const Json& column) {
  std::vector<std::string> values;
  if (column.is_object()) {
    if (const auto it = column.find("values"); it != column.end() && it->is_array()) {
      for (const Json& value : *it) {
        if (values.size() == kClassTableLevels) break;
        values.push_back(cellText(value));
      }
    }
  }
  // At most 20 values were taken, so this only pads: three values get 17 dashes. A cell that read
  // as empty text stays empty.
  values.resize(kClassTableLevels, std::string(kNoValue));
  return values;
}

std::string counterRange(const Json& column) {
  std::vector<std::string> kept;
  for (std::string& value : columnValues(column)) {
    if (!value.empty() && value != kNoValue) kept.push_back(std::move(value));
  }
  if (kept.empty()) return std::string(kNoValue);
  // Only the two ends are compared, so 2, 3, 2 gives "2", while 2, 3, 6 gives "2 → 6".
  if (kept.front() == kept.back()) return kept.front();
  return kept.front() + " \u2192 " + kept.back();
}

std::vector<const Json*> counters(const Json& data) {
  std::vector<const Json*> found;
  if (const Json* list = tableOf(data)) {
    for (const Json& entry : *list) {
      // A column without a text as its name still counts as a counter, since its name reads as
      // empty and matches no wizard column.
      if (entry.is_object() && !isWizardColumn(editedText(entry, "name"))) found.push_back(&entry);
    }
  }
  return found;
}

bool isWizardColumn(std::string_view name) {
  for (std::string_view wizard : {"Proficiency Bonus", "Cantrips", "Prepared Spells", "Spell Slots", "Slot Level"}) {
    if (name == wizard) return true;
  }
  // 13 is "Level " (6) plus one digit plus " Slots" (6). Testing the size first keeps `name[6]` in
  // range and rules out "Level 10 Slots", which has 14 characters.
  return name.size() == 13 && name.substr(0, 6) == "Level " && name[6] >= '1' && name[6] <= '9' &&
         name.substr(7) == " Slots";
}

std::vector<std::pair<std::string, std::string>> columnsInUseInOrder(const Json& data) {
  std::vector<std::pair<std::string, std::string>> used;
  if (!data.is_object()) return used;
  const auto features = data.find("features");
  if (features == data.end() || !features->is_array()) return used;
  const auto use = [&used](const std::string& column, const std::string& feature) {
    // A column already listed keeps its first feature; later uses are dropped.
    for (const auto& each : used) {
      if (each.first == column) return;
    }
    used.emplace_back(column, feature);
  };
  for (const Json& feature : *features) {
    const std::string name = editedText(feature, "name");
    eachMapInside(feature, [&](const Json& map) {
      if (editedTextIs(map, "type", "column")) {
        if (const auto it = map.find("column"); it != map.end() && it->is_string()) use(it->get<std::string>(), name);
      }
      if (const auto it = map.find("diceColumn"); it != map.end() && it->is_string()) use(it->get<std::string>(), name);
    });
  }
  return used;
}

std::map<std::string, std::string> columnsInUse(const Json& data) {
  std::map<std::string, std::string> used;
  // The names are already unique here, so no entry is lost; the map only sorts them by name.
  for (auto& [column, feature] : columnsInUseInOrder(data)) used.emplace(std::move(column), std::move(feature));
  return used;
}

}  // namespace rules
