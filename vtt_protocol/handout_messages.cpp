/*
 * Reads and writes handouts in two forms: the full record with its body, and the chat card, which
 * wraps a shorter record under "handout". The snapshot reader turns a JSON list into full records
 * through ShownHandoutDto, and payload builds the small object that names a handout by id.
 */
#include "vtt_protocol/handout_messages.h"

#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/chat_message.h"

namespace protocol {

ShownHandoutDto::ShownHandoutDto(std::string id, std::string title, std::string body,
                                 std::optional<std::string> imageAssetId)
    : _id(std::move(id)), _title(std::move(title)), _body(std::move(body)), _imageAssetId(std::move(imageAssetId)) {}

ShownHandoutDto ShownHandoutDto::fromJson(const base::Json& json) {
  // Separate statements fix the order of the reads, so with several bad keys the first of "id",
  // "title", "body" and "imageAssetId" is the one that fails.
  auto id = base::readString(json, "id");
  auto title = base::readString(json, "title");
  auto body = base::readString(json, "body");
  return ShownHandoutDto(std::move(id), std::move(title), std::move(body),
                         base::readOptionalString(json, "imageAssetId"));
}

base::Json ShownHandoutDto::toJson() const {
  base::Json json{{"id", _id}, {"title", _title}, {"body", _body}};
  // Without a picture the key is left out rather than written as null.
  if (_imageAssetId) json["imageAssetId"] = *_imageAssetId;
  return json;
}

HandoutCard::HandoutCard(std::string id, std::string title, std::optional<std::string> imageAssetId)
    : _id(std::move(id)), _title(std::move(title)), _imageAssetId(std::move(imageAssetId)) {}

std::optional<HandoutCard> HandoutCard::fromJson(const base::Json& card) {
  // The kind is tested before anything else is read, so a card of another kind gives none even
  // when it has no "handout" object.
  if (!isCardOfKind(card, "HANDOUT")) return std::nullopt;
  const base::Json& handout = base::readObject(card, "handout");
  auto id = base::readString(handout, "id");
  auto title = base::readString(handout, "title");
  return HandoutCard(std::move(id), std::move(title), base::readOptionalString(handout, "imageAssetId"));
}

base::Json HandoutCard::toJson() const {
  base::Json handout{{"id", _id}, {"title", _title}};
  if (_imageAssetId) handout["imageAssetId"] = *_imageAssetId;
  return base::Json{{"kind", "HANDOUT"}, {"handout", std::move(handout)}};
}

base::Json HandoutMessages::payload(const std::string& id) { return base::Json{{"id", id}}; }

std::vector<ShownHandoutDto> HandoutMessages::snapshot(const base::Json& value) {
  // Null must be caught before the array check below, which would refuse it.
  if (value.is_null()) return {};
  base::requireArray(value, "\"handouts\"");
  std::vector<ShownHandoutDto> handouts;
  handouts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Puts the position into the name used for the object check, so an error about the second
    // entry speaks of "handouts"[1].
    const std::string what = "\"handouts\"[" + std::to_string(i) + "]";
    handouts.push_back(ShownHandoutDto::fromJson(base::requireObject(value[i], what)));
  }
  return handouts;
}

}  // namespace protocol
