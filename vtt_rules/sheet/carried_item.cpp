/*
 * Reads and writes one carried row as JSON, makes edited copies of it and hashes it. Each function
 * goes through the same Fields struct, so a new field has to be added to the reader, the writer
 * and the hash. Keys that the writer leaves out are those whose default the reader puts back,
 * which lets a row survive a round trip.
 */
#include "vtt_rules/sheet/carried_item.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

CarriedItem CarriedItem::fromJson(const Json& object) {
  base::requireObject(object, "A carried item");
  std::optional<StartingSource> from;
  if (const auto it = object.find("from"); it != object.end() && it->is_string()) {
    from = startingSourceFromJson(it->get_ref<const std::string&>());
  }
  return CarriedItem({
      .itemId = base::readString(object, "itemId"),
      .name = base::readOptionalString(object, "name"),
      .bonus = readTruncatedInt(object, "bonus"),
      .equipped = readFlag(object, "equipped"),
      .attuned = readFlag(object, "attuned"),
      .quantity = readTruncatedInt(object, "quantity", 1),
      .from = from,
      .entryId = base::readOptionalString(object, "entryId"),
      .notes = base::readOptionalString(object, "notes"),
  });
}

Json CarriedItem::toJson() const {
  const Fields& f = _fields;
  Json json = Json::object();
  if (f.entryId) json["entryId"] = *f.entryId;
  json["itemId"] = f.itemId;
  if (f.name) json["name"] = *f.name;
  json["bonus"] = f.bonus;
  json["equipped"] = f.equipped;
  if (f.attuned) json["attuned"] = true;
  if (f.quantity != 1) json["quantity"] = f.quantity;
  if (f.from) json["from"] = std::string(jsonText(*f.from));
  if (f.notes) json["notes"] = *f.notes;
  return json;
}

// An empty optional means no change. Name and notes are optional themselves, so they use
// NullableChange instead. Item id, row id and origin come over with the copied fields.
CarriedItem CarriedItem::copyWith(Changes changes) const {
  Fields fields = _fields;
  if (changes.bonus) fields.bonus = *changes.bonus;
  if (changes.equipped) fields.equipped = *changes.equipped;
  if (changes.attuned) fields.attuned = *changes.attuned;
  if (changes.quantity) fields.quantity = *changes.quantity;
  fields.name = changes.name.applyTo(fields.name);
  fields.notes = changes.notes.applyTo(fields.notes);
  return CarriedItem(std::move(fields));
}

}  // namespace rules

// Covers the same nine fields that equality compares, so equal items hash alike.
std::size_t std::hash<rules::CarriedItem>::operator()(const rules::CarriedItem& item) const {
  const auto& f = item.fields();
  return base::hashValues(f.itemId, f.name, f.bonus, f.equipped, f.attuned, f.quantity, f.from, f.entryId, f.notes);
}
