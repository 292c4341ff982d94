/*
 * Reads and writes stored chat messages and text cards, and builds the payload for sending. A
 * message keeps its card as raw JSON; TextCard::fromJson interprets it later, after isCardOfKind
 * has checked the kind. That split lets a message with an unknown card still be read and written
 * back. Optional parts that are unset are left out of the output, not written as null.
 */
#include "vtt_protocol/chat_message.h"

#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/kept_json.h"

namespace protocol {

ChatMessage::ChatMessage(std::string id, std::string campaignId, std::string authorId, std::string authorName,
                         std::string body, std::vector<std::string> whisperTo, base::Timestamp createdAt,
                         std::optional<std::string> contentId, std::optional<base::Json> card, bool notice)
    : _id(std::move(id)),
      _campaignId(std::move(campaignId)),
      _authorId(std::move(authorId)),
      _authorName(std::move(authorName)),
      _body(std::move(body)),
      _whisperTo(std::move(whisperTo)),
      _createdAt(createdAt),
      _contentId(std::move(contentId)),
      _card(std::move(card)),
      _notice(notice) {}

ChatMessage ChatMessage::fromJson(const base::Json& json) {
  // Statements run in order, so the first bad key is the one that throws, and the message is built
  // only after the last read succeeds.
  auto id = base::readString(json, "id");
  auto campaignId = base::readString(json, "campaignId");
  auto authorId = base::readString(json, "authorId");
  auto authorName = base::readString(json, "authorName");
  auto body = base::readString(json, "body");
  auto whisperTo = base::readRequiredList(json, "whisperTo", base::asString);
  const auto createdAt = base::readTimestamp(json, "createdAt");
  auto contentId = base::readOptionalString(json, "contentId");
  std::optional<base::Json> card;
  // No card leaves the optional empty, while a card that is not an object, such as the string
  // "TEXT", is a TypeError. keptJson refuses one nested too deeply, because the card is later
  // copied and dumped whole.
  if (const base::Json* object = base::readOptionalObject(json, "card")) card = keptJson(*object, "\"card\"");
  // Absent and false become the same value, and toJson writes the key only for true, so an
  // incoming "notice": false is not written back.
  const bool notice = base::readOptionalBool(json, "notice").value_or(false);
  return ChatMessage(std::move(id), std::move(campaignId), std::move(authorId), std::move(authorName), std::move(body),
                     std::move(whisperTo), createdAt, std::move(contentId), std::move(card), notice);
}

base::Json ChatMessage::toJson() const {
  base::Json json{{"id", _id},
                  {"campaignId", _campaignId},
                  {"authorId", _authorId},
                  {"authorName", _authorName},
                  {"body", _body},
                  {"whisperTo", _whisperTo},
                  {"createdAt", _createdAt.toIso8601()}};
  // These keys are appended in a fixed order, contentId, card, notice, which the round-trip tests
  // compare as text.
  if (_contentId) json["contentId"] = *_contentId;
  if (_card) json["card"] = *_card;
  if (_notice) json["notice"] = true;
  return json;
}

TextCard::TextCard(std::string title, std::string source, std::string text)
    : _title(std::move(title)), _source(std::move(source)), _text(std::move(text)) {}

std::optional<TextCard> TextCard::fromJson(const base::Json& card) {
  // The kind is checked before the other keys, so a handout card gives none even though it has no
  // "title". Past this line the card claims to be text, and a missing key throws.
  if (!isCardOfKind(card, "TEXT")) return std::nullopt;
  auto title = base::readString(card, "title");
  auto source = base::readString(card, "source");
  return TextCard(std::move(title), std::move(source), base::readString(card, "text"));
}

base::Json TextCard::toJson() const {
  return base::Json{{"kind", "TEXT"}, {"title", _title}, {"source", _source}, {"text", _text}};
}

base::Json ChatMessages::sendPayload(const std::string& body, const std::optional<TextCard>& card,
                                     const std::optional<std::string>& contentId,
                                     const std::vector<std::string>& whisperTo) {
  // An empty list is still written, as "whisperTo":[], which means the message is for everyone.
  base::Json json{{"body", body}, {"whisperTo", whisperTo}};
  if (contentId) json["contentId"] = *contentId;
  if (card) json["card"] = card->toJson();
  return json;
}

bool isCardOfKind(const base::Json& card, std::string_view kind) {
  if (!card.is_object()) return false;
  const auto it = card.find("kind");
  // The type test must come before get_ref, which throws when the value is not a string. The
  // comparison is case-sensitive, so "text" is not "TEXT".
  return it != card.end() && it->is_string() && it->get_ref<const std::string&>() == kind;
}

}  // namespace protocol
