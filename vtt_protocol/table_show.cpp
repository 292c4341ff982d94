/*
 * Reads the picture on the table from JSON without raising errors for unreadable records, compares
 * two such states and writes the messages. OnTableDto::tryParse hands the nested source to
 * TableSourceDto::tryParse, and a source that cannot be read makes the whole picture none. The
 * kind's texts come from one name table, which serves reading, writing and log names alike.
 */
#include "vtt_protocol/table_show.h"

#include "vtt_protocol/wire_enum.h"

namespace protocol {

namespace {

constexpr std::array<WireName<TableSourceKind>, 3> tableSourceKindNames{{
    {TableSourceKind::handout, "HANDOUT", "handout"},
    {TableSourceKind::block, "BLOCK", "block"},
    {TableSourceKind::image, "IMAGE", "image"},
}};

// The string under `key`, or null when it is absent or no string.
const std::string* stringAt(const base::Json& json, const char* key) {
  // The pointer leads into `json`, so callers copy the text while the JSON is still alive.
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::string_view wireText(TableSourceKind kind) { return wireText(tableSourceKindNames, kind); }

std::optional<TableSourceKind> tableSourceKindFromWire(const base::Json& value) {
  // get_ref on a value of another type would throw, so the type is tested first.
  if (!value.is_string()) return std::nullopt;
  return fromWire(tableSourceKindNames, value.get_ref<const std::string&>());
}

std::string toString(TableSourceKind kind) { return logName("TableSourceKind", tableSourceKindNames, kind); }

std::optional<TableSourceDto> TableSourceDto::tryParse(const base::Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto kindAt = json.find("kind");
  const auto kind = kindAt != json.end() ? tableSourceKindFromWire(*kindAt) : std::nullopt;
  const std::string* id = stringAt(json, "id");
  if (!kind || !id) return std::nullopt;
  return TableSourceDto(*kind, *id);
}

base::Json TableSourceDto::toJson() const { return base::Json{{"kind", wireText(_kind)}, {"id", _id}}; }

std::string TableSourceDto::toString() const { return std::string(wireText(_kind)) + " " + _id; }

OnTableDto::OnTableDto(TableSourceDto source, std::string assetId, std::string title)
    : _source(std::move(source)), _assetId(std::move(assetId)), _title(std::move(title)) {}

std::optional<OnTableDto> OnTableDto::tryParse(const base::Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto sourceAt = json.find("source");
  auto source = sourceAt != json.end() ? TableSourceDto::tryParse(*sourceAt) : std::nullopt;
  const std::string* assetId = stringAt(json, "assetId");
  if (!source || !assetId) return std::nullopt;
  const std::string* title = stringAt(json, "title");
  return OnTableDto(std::move(*source), *assetId, title ? *title : std::string());
}

// The title is written even when empty, so a picture read without one comes back with "title":"".
base::Json OnTableDto::toJson() const {
  return base::Json{{"source", _source.toJson()}, {"assetId", _assetId}, {"title", _title}};
}

bool OnTableDto::same(const std::optional<OnTableDto>& a, const std::optional<OnTableDto>& b) {
  // With one side unset the answer is whether both are: none and none are the same, a picture and
  // none are not. Past this line both can be dereferenced.
  if (!a || !b) return !a && !b;
  return a->_source.same(b->_source) && a->_assetId == b->_assetId && a->_title == b->_title;
}

std::optional<OnTableDto> TableShowMessages::snapshot(const base::Json& value) { return OnTableDto::tryParse(value); }

base::Json TableShowMessages::showPayload(const TableSourceDto& source) {
  return base::Json{{"source", source.toJson()}};
}

}  // namespace protocol
