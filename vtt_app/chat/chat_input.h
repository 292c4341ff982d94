#pragma once
// What a line typed into the chat box becomes: a message (to everyone or whispered), a dice roll, or an
// error shown under the box. Pure: the caller passes the local user, the members and the recipients the
// chosen "to" gives (chat_recipients.h).
//
//   ChatInput input = ChatInput::parse("/w anna maria see you", me, members, recipients);
//   if (const SendMessage* message = input.message()) send(message->body, message->whisperTo);
//   else if (const SendRoll* roll = input.roll()) roll(roll->expression, roll->visibility);
//   else showError(input.error()->message);
//
// Commands: "/r", "/roll" and "/gmr" roll; "/w" and "/whisper" whisper to "gm" (every other GM) or to the
// member with the longest display name the rest starts with (case-insensitive, on the original texts).
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "vtt_app/campaigns/membership.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

struct SendMessage {
  QString body;                  // trimmed, not empty
  std::vector<QString> whisperTo;  // user ids; empty for everyone
  friend bool operator==(const SendMessage&, const SendMessage&) = default;
};

struct SendRoll {
  QString expression;  // as typed after the command, trimmed
  // Public stands for a roll without a chosen visibility: the panel puts the user's choice in its place.
  protocol::RollVisibility visibility = protocol::RollVisibility::public_;
  friend bool operator==(const SendRoll&, const SendRoll&) = default;
};

struct ChatInputError {
  QString message;
  friend bool operator==(const ChatInputError&, const ChatInputError&) = default;
};

class ChatInput {
 public:
  ChatInput(SendMessage value) : _value(std::move(value)) {}     // NOLINT(google-explicit-constructor)
  ChatInput(SendRoll value) : _value(std::move(value)) {}        // NOLINT(google-explicit-constructor)
  ChatInput(ChatInputError value) : _value(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  // `me`: the local user id, none while signed out; `members`: possibly empty while they load;
  // `recipients`: where a plain message goes. Every input problem is a ChatInputError.
  static ChatInput parse(const QString& text, const std::optional<QString>& me,
                         const std::vector<CampaignMember>& members, const std::vector<QString>& recipients);

  const SendMessage* message() const { return std::get_if<SendMessage>(&_value); }
  const SendRoll* roll() const { return std::get_if<SendRoll>(&_value); }
  const ChatInputError* error() const { return std::get_if<ChatInputError>(&_value); }

  // "SendMessage(<body>, [<ids>])", "SendRoll(<expression>, <visibility>)", "ChatInputError(<message>)".
  QString toString() const;

  friend bool operator==(const ChatInput&, const ChatInput&) = default;

 private:
  static ChatInput whisper(const QString& rest, const std::optional<QString>& me,
                           const std::vector<CampaignMember>& members);

  std::variant<SendMessage, SendRoll, ChatInputError> _value;
};

}  // namespace app
