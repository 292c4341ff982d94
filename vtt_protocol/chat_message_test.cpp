/*
 * Covers chat messages, text cards, the send payload and the feed entries that wrap messages and
 * rolls. Two builders supply valid JSON, and the tests change one part at a time to reach an edge
 * case. Successful reads are mostly checked by comparing dumps, so key order counts. Failures are
 * told apart by type: TypeError for a missing or mistyped key, FormatError for text or nesting
 * that cannot be accepted.
 */
#include "vtt_protocol/chat_message.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/errors.h"
#include "vtt_protocol/chat_feed_entry.h"

namespace protocol {
namespace {

using base::Json;

// Holds only the required keys, in the order toJson writes them, and a time with milliseconds as
// toIso8601 prints it. Changing either would break the tests that compare dumps.
Json messageJson(const char* id = "m1", const char* createdAt = "2024-05-01T12:30:00.000Z") {
  return Json{{"id", id},        {"campaignId", "c1"},         {"authorId", "u1"},      {"authorName", "Ada"},
              {"body", "Hello"}, {"whisperTo", Json::array()}, {"createdAt", createdAt}};
}

// A roll of the constant 5 with total 5, so no dice are needed. Id and time are parameters because
// the feed sorts on them.
Json rollJson(const char* id, const char* createdAt) {
  return Json{{"id", id},
              {"campaignId", "c1"},
              {"authorId", "u1"},
              {"authorName", "Ada"},
              {"expression", "5"},
              {"result", Json::parse(R"({"terms":[{"kind":"constant","negative":false,"value":5}],"total":5})")},
              {"visibility", "PUBLIC"},
              {"createdAt", createdAt}};
}

TEST(ChatMessage, ReadsAPlainMessageAndWritesItBack) {
  const Json json = messageJson();
  const ChatMessage message = ChatMessage::fromJson(json);
  EXPECT_FALSE(message.contentId());
  EXPECT_FALSE(message.card());
  EXPECT_FALSE(message.notice());
  EXPECT_FALSE(message.isWhisper());
  EXPECT_EQ(message.toJson().dump(), json.dump());

  // Explicit defaults must read like absent keys: the false notice and the null contentId both
  // vanish, and the output equals the plain message.
  Json withFalseNotice = json;
  withFalseNotice["notice"] = false;
  withFalseNotice["contentId"] = nullptr;
  EXPECT_EQ(ChatMessage::fromJson(withFalseNotice).toJson().dump(), json.dump());
}

TEST(ChatMessage, KeepsOptionalPartsAndUnknownCardsAsTheyCame) {
  Json json = messageJson();
  // Braces around one string build a JSON array here, not a string, as the list reader needs.
  json["whisperTo"] = {"u2"};
  json["contentId"] = "spell-1";
  json["card"] = Json::parse(R"({"kind":"POLL","question":"Rest?","options":["yes","no"]})");
  json["notice"] = true;
  const ChatMessage message = ChatMessage::fromJson(json);
  EXPECT_TRUE(message.isWhisper());
  EXPECT_TRUE(message.notice());
  // The card is present but its kind is "POLL", so the text reader answers none without throwing.
  EXPECT_FALSE(TextCard::fromJson(*message.card()));
  // Matches because the optional keys were added above in the order toJson appends them.
  EXPECT_EQ(message.toJson().dump(), json.dump());
}

TEST(ChatMessage, FailsOnMissingOrMistypedKeys) {
  for (const char* key : {"id", "body", "whisperTo", "createdAt"}) {
    // A fresh copy for each pass, so that exactly one key is missing.
    Json json = messageJson();
    json.erase(key);
    EXPECT_THROW(ChatMessage::fromJson(json), base::TypeError) << key;
  }
  Json json = messageJson();
  json["whisperTo"] = {"u2", 3};
  EXPECT_THROW(ChatMessage::fromJson(json), base::TypeError);
  json = messageJson();
  json["card"] = "TEXT";
  EXPECT_THROW(ChatMessage::fromJson(json), base::TypeError);
  json = messageJson();
  // A string, so the type is right and only its content is unreadable; hence FormatError and not
  // TypeError.
  json["createdAt"] = "soon";
  EXPECT_THROW(ChatMessage::fromJson(json), base::FormatError);

  // A card is kept as it came, so one nested past any real card is refused rather than copied.
  json = messageJson();
  // The text is well formed, with 100 arrays opened and closed inside the card, so the parser
  // accepts it and the refusal comes from fromJson.
  json["card"] = Json::parse(R"({"kind":"POLL","deep":)" + std::string(100, '[') + std::string(100, ']') + "}");
  EXPECT_THROW(ChatMessage::fromJson(json), base::FormatError);
  const std::size_t levels = 200000;  // far past what a recursive dump survives
  // The outer value is an array, so it is neither a message nor a roll and reaches the error
  // branch. The depth check there must throw before the value is dumped into the error text.
  EXPECT_THROW(ChatFeedEntry::fromJson(Json::parse(std::string(levels, '[') + std::string(levels, ']'))),
               base::FormatError);
}

TEST(TextCard, ReadsOnlyTextCards) {
  const Json card = Json::parse(R"({"kind":"TEXT","title":"Rumour","source":"Innkeeper","text":"The mill burns."})");
  const auto text = TextCard::fromJson(card);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->source(), "Innkeeper");
  EXPECT_EQ(text->toJson().dump(), card.dump());
  EXPECT_FALSE(TextCard::fromJson(Json::parse(R"({"kind":"HANDOUT","handout":{}})")));
  // All keys are there, but the lower-case kind must not match.
  EXPECT_FALSE(TextCard::fromJson(Json::parse(R"({"kind":"text","title":"a","source":"b","text":"c"})")));
  // Here the kind matches, so the missing "source" is an error and not none.
  EXPECT_THROW(TextCard::fromJson(Json::parse(R"({"kind":"TEXT","title":"a","text":"c"})")), base::TypeError);
}

TEST(ChatMessages, BuildsTheSendPayload) {
  // The empty whisper list stays in the payload, while the unset card and content id leave no key.
  EXPECT_EQ(ChatMessages::sendPayload("Hi", std::nullopt, std::nullopt, {}).dump(), R"({"body":"Hi","whisperTo":[]})");
  EXPECT_EQ(
      ChatMessages::sendPayload("Hi", TextCard("T", "S", "X"), "e1", {"u2"}).dump(),
      R"({"body":"Hi","whisperTo":["u2"],"contentId":"e1","card":{"kind":"TEXT","title":"T","source":"S","text":"X"}})");
}

TEST(ChatFeedEntry, ReadsMessagesAndRolls) {
  const auto message = ChatFeedEntry::fromJson(Json{{"message", messageJson()}});
  ASSERT_TRUE(message.message());
  EXPECT_FALSE(message.roll());
  EXPECT_EQ(message.id(), "m1");
  EXPECT_EQ(message.toJson().dump(), Json({{"message", messageJson()}}).dump());

  // A null "message" beside a roll must not hide the roll.
  const Json rollItem{{"message", nullptr}, {"roll", rollJson("r1", "2024-05-01T12:31:00Z")}};
  const auto roll = ChatFeedEntry::fromJson(rollItem);
  ASSERT_TRUE(roll.roll());
  EXPECT_EQ(roll.id(), "r1");
  // The time was given without milliseconds and is written with them.
  EXPECT_EQ(roll.createdAt().toIso8601(), "2024-05-01T12:31:00.000Z");
  EXPECT_EQ(roll.toJson().begin().key(), "roll");

  try {
    ChatFeedEntry::fromJson(Json{{"note", 1}});
    // Reached only when nothing was thrown; without it the test would pass with no check of the
    // error text.
    FAIL();
  } catch (const base::FormatError& e) {
    EXPECT_EQ(e.message(), R"(Neither a message nor a roll: {"note":1})");
  }
  EXPECT_THROW(ChatFeedEntry::fromJson(Json::array()), base::FormatError);
  // An object under "message" settles the kind, so its missing keys surface as the message's own
  // TypeError and not as "Neither a message nor a roll".
  EXPECT_THROW(ChatFeedEntry::fromJson(Json{{"message", Json::object()}}), base::TypeError);
}

TEST(ChatFeedEntry, SortsNewestFirstThenByDescendingId) {
  // The roll is one second later than the rest, so it comes first although listed third. The three
  // messages share a time and fall back to descending ids: m3, m2, m1.
  std::vector<ChatFeedEntry> feed{
      ChatFeedEntry(ChatMessage::fromJson(messageJson("m1", "2024-05-01T12:00:00Z"))),
      ChatFeedEntry(ChatMessage::fromJson(messageJson("m3", "2024-05-01T12:00:00Z"))),
      ChatFeedEntry(DiceRoll::fromJson(rollJson("r1", "2024-05-01T12:00:01Z"))),
      ChatFeedEntry(ChatMessage::fromJson(messageJson("m2", "2024-05-01T12:00:00Z"))),
  };
  std::sort(feed.begin(), feed.end(), ChatFeedEntry::newestFirst);
  std::vector<std::string> ids;
  for (const auto& entry : feed) ids.push_back(entry.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"r1", "m3", "m2", "m1"}));
  // The order must be strict: an entry does not come before itself.
  EXPECT_FALSE(ChatFeedEntry::newestFirst(feed[0], feed[0]));
}

}  // namespace
}  // namespace protocol
