/*
 * Holds a chat message or a dice roll in one variant so that a feed can mix and sort both. Reading
 * picks the kind by which key holds an object, and sorting uses just the id and time that both
 * kinds offer.
 */
#include "vtt_protocol/chat_feed_entry.h"

#include "base/errors.h"
#include "base/utf8.h"
#include "vtt_protocol/kept_json.h"

namespace protocol {

namespace {

// Treats a null or mistyped value like a missing key, so {"message": null, "roll": {...}} goes on
// to the roll. The pointer refers into `json` and is valid only while that value lives.
const base::Json* objectAt(const base::Json& json, const char* key) {
  if (!json.is_object()) return nullptr;
  const auto it = json.find(key);
  return it != json.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

ChatFeedEntry ChatFeedEntry::fromJson(const base::Json& json) {
  if (const base::Json* message = objectAt(json, "message")) return ChatFeedEntry(ChatMessage::fromJson(*message));
  if (const base::Json* roll = objectAt(json, "roll")) return ChatFeedEntry(DiceRoll::fromJson(*roll));
  // Called for its check alone: it throws a FormatError for a value nested too deeply, before dump
  // can exhaust the stack.
  keptJson(json, "A chat feed entry");  // its text form below recurses
  // The replace handler substitutes invalid UTF-8, where the default one would throw a different
  // error.
  throw base::FormatError("Neither a message nor a roll: " +
                          json.dump(-1, ' ', false, base::Json::error_handler_t::replace));
}

base::Json ChatFeedEntry::toJson() const {
  if (const ChatMessage* entry = message()) return base::Json{{"message", entry->toJson()}};
  // The variant holds one of two kinds, so roll() is not null once message() was.
  return base::Json{{"roll", roll()->toJson()}};
}

const std::string& ChatFeedEntry::id() const {
  // The explicit reference return type matters: without it the lambda would return a copy and id()
  // a dangling reference.
  return std::visit([](const auto& entry) -> const std::string& { return entry.id(); }, _entry);
}

base::Timestamp ChatFeedEntry::createdAt() const {
  return std::visit([](const auto& entry) { return entry.createdAt(); }, _entry);
}

bool ChatFeedEntry::newestFirst(const ChatFeedEntry& a, const ChatFeedEntry& b) {
  // Equal time and id give false both ways, as std::sort requires.
  if (a.createdAt() != b.createdAt()) return a.createdAt() > b.createdAt();
  return base::compareUtf16(a.id(), b.id()) > 0;  // ids in code-unit order, as the service compares them
}

}  // namespace protocol
