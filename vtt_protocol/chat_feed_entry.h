#pragma once
// One item of the chat history, which mixes messages and rolls: {"message": ...} or {"roll": ...}. The feed
// is sorted with `newestFirst`, and its paging cursor follows the same order.
#include <string>
#include <variant>

#include "base/json.h"
#include "base/timestamp.h"
#include "vtt_protocol/chat_message.h"
#include "vtt_protocol/dice_roll.h"

namespace protocol {

class ChatFeedEntry {
 public:
  explicit ChatFeedEntry(ChatMessage message) : _entry(std::move(message)) {}
  explicit ChatFeedEntry(DiceRoll roll) : _entry(std::move(roll)) {}

  // A message entry when "message" holds an object, else a roll entry when "roll" does, else a FormatError
  // "Neither a message nor a roll: " with the object. A bad message or roll fails the entry.
  static ChatFeedEntry fromJson(const base::Json& json);
  base::Json toJson() const;

  // The message's or the roll's.
  const std::string& id() const;
  base::Timestamp createdAt() const;

  // The entry's message or roll; null when it is the other kind.
  const ChatMessage* message() const { return std::get_if<ChatMessage>(&_entry); }
  const DiceRoll* roll() const { return std::get_if<DiceRoll>(&_entry); }

  // Sort order of the feed: later `createdAt` first, then the greater id first (code-unit order).
  static bool newestFirst(const ChatFeedEntry& a, const ChatFeedEntry& b);

 private:
  std::variant<ChatMessage, DiceRoll> _entry;
};

}  // namespace protocol
