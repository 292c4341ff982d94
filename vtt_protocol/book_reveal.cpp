#include "vtt_protocol/book_reveal.h"

#include <algorithm>

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/chat_message.h"
#include "vtt_protocol/kept_json.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

namespace {

constexpr std::array<WireName<RevealTarget>, 2> revealTargetNames{{
    {RevealTarget::block, "BLOCK", "block"},
    {RevealTarget::pin, "PIN", "pin"},
}};

}  // namespace

std::string_view wireText(RevealTarget target) { return wireText(revealTargetNames, target); }

RevealTarget revealTargetFromWire(std::string_view text) {
  const auto target = fromWire(revealTargetNames, text);
  if (!target) throw base::FormatError("Unknown reveal target: " + std::string(text));
  return *target;
}

std::string toString(RevealTarget target) { return logName("RevealTarget", revealTargetNames, target); }

RevealedBlockDto::RevealedBlockDto(std::string id, std::string type, base::Json body, std::string chapterTitle,
                                   std::string sectionTitle, std::optional<std::string> areaKey,
                                   std::vector<std::int64_t> path)
    : _id(std::move(id)),
      _type(std::move(type)),
      _body(std::move(body)),
      _chapterTitle(std::move(chapterTitle)),
      _sectionTitle(std::move(sectionTitle)),
      _areaKey(std::move(areaKey)),
      _path(std::move(path)) {}

RevealedBlockDto RevealedBlockDto::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  auto type = base::readString(json, "type");
  base::Json body = keptJson(base::readObject(json, "body"), "\"body\"");
  auto chapterTitle = base::readString(json, "chapterTitle");
  auto sectionTitle = base::readString(json, "sectionTitle");
  auto areaKey = base::readOptionalString(json, "areaKey");
  return RevealedBlockDto(std::move(id), std::move(type), std::move(body), std::move(chapterTitle),
                          std::move(sectionTitle), std::move(areaKey),
                          base::readRequiredList(json, "path", base::asInt));
}

base::Json RevealedBlockDto::toJson() const {
  base::Json json{
      {"id", _id}, {"type", _type}, {"body", _body}, {"chapterTitle", _chapterTitle}, {"sectionTitle", _sectionTitle}};
  if (_areaKey) json["areaKey"] = *_areaKey;
  json["path"] = _path;
  return json;
}

std::string RevealedBlockDto::sectionLine() const {
  const std::string title = _sectionTitle.empty() ? std::string("Untitled section") : _sectionTitle;
  return _areaKey && !_areaKey->empty() ? *_areaKey + " · " + title : title;
}

bool RevealedBlockDto::inBookOrder(const RevealedBlockDto& a, const RevealedBlockDto& b) {
  return std::lexicographical_compare(a._path.begin(), a._path.end(), b._path.begin(), b._path.end());
}

RevealedPinDto::RevealedPinDto(std::string id, std::string sceneId, double x, double y, std::string areaKey,
                               std::string title)
    : _id(std::move(id)),
      _sceneId(std::move(sceneId)),
      _x(x),
      _y(y),
      _areaKey(std::move(areaKey)),
      _title(std::move(title)) {}

RevealedPinDto RevealedPinDto::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  auto sceneId = base::readString(json, "sceneId");
  const double x = base::readDouble(json, "x");
  const double y = base::readDouble(json, "y");
  auto areaKey = base::readString(json, "areaKey");
  return RevealedPinDto(std::move(id), std::move(sceneId), x, y, std::move(areaKey), base::readString(json, "title"));
}

base::Json RevealedPinDto::toJson() const {
  return base::Json{
      {"id", _id},           {"sceneId", _sceneId}, {"x", base::jsonNumber(_x, "x")}, {"y", base::jsonNumber(_y, "y")},
      {"areaKey", _areaKey}, {"title", _title}};
}

BookRevealEvent::BookRevealEvent(RevealTarget target, std::string id, std::optional<RevealedBlockDto> block,
                                 std::optional<RevealedPinDto> pin)
    : _target(target), _id(std::move(id)), _block(std::move(block)), _pin(std::move(pin)) {}

std::optional<BookRevealEvent> BookRevealEvent::fromJson(const base::Json& json) {
  if (!base::has(json, "target")) return std::nullopt;
  const base::Json* blockJson = base::readOptionalObject(json, "block");
  const base::Json* pinJson = base::readOptionalObject(json, "pin");
  const RevealTarget target = revealTargetFromWire(base::readString(json, "target"));
  auto id = base::readString(json, "id");
  std::optional<RevealedBlockDto> block;
  if (blockJson) block = RevealedBlockDto::fromJson(*blockJson);
  std::optional<RevealedPinDto> pin;
  if (pinJson) pin = RevealedPinDto::fromJson(*pinJson);
  return BookRevealEvent(target, std::move(id), std::move(block), std::move(pin));
}

base::Json BookRevealEvent::toJson() const {
  base::Json json{{"target", wireText(_target)}, {"id", _id}};
  if (_block) json["block"] = _block->toJson();
  if (_pin) json["pin"] = _pin->toJson();
  return json;
}

BookSnapshot::BookSnapshot(std::vector<std::string> revealed, std::vector<RevealedBlockDto> blocks,
                           std::vector<RevealedPinDto> pins)
    : _revealed(std::move(revealed)), _blocks(std::move(blocks)), _pins(std::move(pins)) {}

BookSnapshot BookSnapshot::fromJson(const base::Json& json) {
  base::requireObject(json, "The book snapshot");
  auto revealed = base::readStrings(json, "revealed");
  auto blocks = base::readRecords(json, "blocks", RevealedBlockDto::fromJson);
  return BookSnapshot(std::move(revealed), std::move(blocks),
                      base::readRecords(json, "pins", RevealedPinDto::fromJson));
}

base::Json BookSnapshot::toJson() const {
  return base::Json{{"revealed", _revealed}, {"blocks", base::toJsonList(_blocks)}, {"pins", base::toJsonList(_pins)}};
}

std::optional<BookCard> BookCard::fromJson(const base::Json& card) {
  if (!isCardOfKind(card, "BOOK")) return std::nullopt;
  return BookCard(RevealedBlockDto::fromJson(base::readObject(card, "block")));
}

base::Json BookCard::toJson() const { return base::Json{{"kind", "BOOK"}, {"block", _block.toJson()}}; }

base::Json BookMessages::payload(RevealTarget target, const std::string& id) {
  return base::Json{{"target", wireText(target)}, {"id", id}};
}

}  // namespace protocol
