#pragma once
// One picture the game master puts on every player's table in place of the map ("TABLE_SHOW"), taken from a
// handout, an image block of the book or a table image. It is read leniently everywhere: an unreadable
// snapshot entry or "TABLE_SHOWN" payload means no picture, never an error.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace protocol {

enum class TableSourceKind { handout, block, image };

std::string_view wireText(TableSourceKind kind);  // "HANDOUT", "BLOCK", "IMAGE"
// The value whose wire text is exactly `value`; none for any other text and for a value that is no text.
std::optional<TableSourceKind> tableSourceKindFromWire(const base::Json& value);
std::string toString(TableSourceKind kind);  // "TableSourceKind.handout"

// Where a table picture comes from.
class TableSourceDto {
 public:
  TableSourceDto(TableSourceKind kind, std::string id) : _kind(kind), _id(std::move(id)) {}

  // None when the value is no object, the kind is unknown or "id" is no text.
  static std::optional<TableSourceDto> tryParse(const base::Json& json);
  base::Json toJson() const;  // {"kind", "id"}

  TableSourceKind kind() const { return _kind; }
  // The handout's, block's or image's id.
  const std::string& id() const { return _id; }

  bool same(const TableSourceDto& other) const { return _kind == other._kind && _id == other._id; }
  std::string toString() const;  // "HANDOUT h1"

 private:
  TableSourceKind _kind;
  std::string _id;
};

// What is on the table.
class OnTableDto {
 public:
  OnTableDto(TableSourceDto source, std::string assetId, std::string title = {});

  // None unless "source" is a readable source and "assetId" a text. "title" is optional; a title of another
  // type is ignored too, so a picture is never lost over its caption.
  static std::optional<OnTableDto> tryParse(const base::Json& json);
  base::Json toJson() const;  // {"source", "assetId", "title"}

  const TableSourceDto& source() const { return _source; }
  // The picture asset shown.
  const std::string& assetId() const { return _assetId; }
  const std::string& title() const { return _title; }

  // Both none, or both set with the same source, asset and title.
  static bool same(const std::optional<OnTableDto>& a, const std::optional<OnTableDto>& b);

 private:
  TableSourceDto _source;
  std::string _assetId;
  std::string _title;
};

class TableShowMessages final {
 public:
  TableShowMessages() = delete;

  // The snapshot's "table" entry: what is on the table, none for anything unreadable.
  static std::optional<OnTableDto> snapshot(const base::Json& value);
  // The "TABLE_SHOW" payload: {"source": {"kind", "id"}}.
  static base::Json showPayload(const TableSourceDto& source);
};

}  // namespace protocol
