#pragma once
// The campaign chat. The app sends "CHAT_SEND" with `ChatMessages::sendPayload`; the service answers with
// the stored `ChatMessage` and broadcasts it as "CHAT_MESSAGE". A message may carry a card, a small object
// the chat shows as a panel: text cards are read here, handout and book cards by their own readers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"

namespace protocol {

class ChatMessage {
 public:
  ChatMessage(std::string id, std::string campaignId, std::string authorId, std::string authorName, std::string body,
              std::vector<std::string> whisperTo, base::Timestamp createdAt,
              std::optional<std::string> contentId = std::nullopt, std::optional<base::Json> card = std::nullopt,
              bool notice = false);

  // A missing or mistyped key is a TypeError, an unreadable "createdAt" a FormatError.
  static ChatMessage fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  const std::string& campaignId() const { return _campaignId; }
  // The sending user, and that user's display name when it was sent.
  const std::string& authorId() const { return _authorId; }
  const std::string& authorName() const { return _authorName; }
  const std::string& body() const { return _body; }
  // The user ids the message is whispered to; empty means everyone in the campaign.
  const std::vector<std::string>& whisperTo() const { return _whisperTo; }
  bool isWhisper() const { return !_whisperTo.empty(); }
  base::Timestamp createdAt() const { return _createdAt; }
  // A content library entry shared with the message.
  const std::optional<std::string>& contentId() const { return _contentId; }
  // The card object as it arrived; a kind no reader knows is kept and written back unchanged.
  const std::optional<base::Json>& card() const { return _card; }
  // A notice rather than talk.
  bool notice() const { return _notice; }

 private:
  std::string _id;
  std::string _campaignId;
  std::string _authorId;
  std::string _authorName;
  std::string _body;
  std::vector<std::string> _whisperTo;
  base::Timestamp _createdAt;
  std::optional<std::string> _contentId;
  std::optional<base::Json> _card;
  bool _notice;
};

// A card of kind "TEXT".
class TextCard {
 public:
  TextCard(std::string title, std::string source, std::string text);

  // None when the card's "kind" is not exactly "TEXT"; otherwise a TypeError for a missing or mistyped key.
  static std::optional<TextCard> fromJson(const base::Json& card);
  base::Json toJson() const;  // {"kind": "TEXT", "title", "source", "text"}

  const std::string& title() const { return _title; }
  const std::string& source() const { return _source; }
  const std::string& text() const { return _text; }

 private:
  std::string _title;
  std::string _source;
  std::string _text;
};

class ChatMessages final {
 public:
  ChatMessages() = delete;

  // The "CHAT_SEND" payload: {"body", "whisperTo" (even when empty), "contentId" and "card" only when given}.
  static base::Json sendPayload(const std::string& body, const std::optional<TextCard>& card,
                                const std::optional<std::string>& contentId, const std::vector<std::string>& whisperTo);
};

// Whether `card` is an object whose "kind" is exactly `kind`: each card reader answers none for other kinds.
bool isCardOfKind(const base::Json& card, std::string_view kind);

}  // namespace protocol
