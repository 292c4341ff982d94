#include "vtt_protocol/book_reveal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

Json blockJson() {
  return Json::parse(R"({"id":"b1","type":"READ_ALOUD","body":{"text":"The door creaks."},
      "chapterTitle":"The Mill","sectionTitle":"Cellar","areaKey":"M3","path":[1,2]})");
}

RevealedBlockDto blockAt(std::vector<std::int64_t> path) {
  return RevealedBlockDto("b", "TEXT", Json::object(), "c", "s", std::nullopt, std::move(path));
}

TEST(RevealedBlock, ReadsWritesAndHeadsItsSection) {
  const Json json = blockJson();
  const auto block = RevealedBlockDto::fromJson(json);
  EXPECT_EQ(block.body()["text"], "The door creaks.");
  EXPECT_EQ(block.sectionLine(), "M3 · Cellar");
  EXPECT_EQ(block.toJson().dump(), json.dump());

  Json noArea = json;
  noArea.erase("areaKey");
  const auto plain = RevealedBlockDto::fromJson(noArea);
  EXPECT_EQ(plain.sectionLine(), "Cellar");
  EXPECT_EQ(plain.toJson().dump(), noArea.dump());
  // An untitled section is named as one, with or without its key; an empty key is no key.
  Json untitled = json;
  untitled["sectionTitle"] = "";
  EXPECT_EQ(RevealedBlockDto::fromJson(untitled).sectionLine(), "M3 · Untitled section");
  untitled["areaKey"] = "";
  EXPECT_EQ(RevealedBlockDto::fromJson(untitled).sectionLine(), "Untitled section");

  for (const auto& [key, value] : {std::pair<const char*, Json>{"body", "text"},
                                   {"path", Json::parse("[1, 2.5]")},
                                   {"chapterTitle", nullptr},
                                   {"path", nullptr}}) {
    Json bad = json;
    bad[key] = value;
    EXPECT_THROW(RevealedBlockDto::fromJson(bad), base::TypeError) << key;
  }
}

TEST(RevealedBlock, SortsInBookOrder) {
  std::vector<RevealedBlockDto> blocks{blockAt({2}), blockAt({1, 3}), blockAt({1, 2, 0}), blockAt({1, 9, 9}),
                                       blockAt({1, 2})};
  std::sort(blocks.begin(), blocks.end(), RevealedBlockDto::inBookOrder);
  std::vector<std::vector<std::int64_t>> paths;
  for (const auto& block : blocks) paths.push_back(block.path());
  EXPECT_EQ(paths, (std::vector<std::vector<std::int64_t>>{{1, 2}, {1, 2, 0}, {1, 3}, {1, 9, 9}, {2}}));
  EXPECT_FALSE(RevealedBlockDto::inBookOrder(blockAt({1, 2}), blockAt({1, 2})));
}

TEST(RevealedPin, ReadsAnyNumberAndWritesFloatingPoint) {
  const auto pin = RevealedPinDto::fromJson(
      Json::parse(R"({"id":"p1","sceneId":"s1","x":12,"y":3.5,"areaKey":"M3","title":"Cellar"})"));
  EXPECT_EQ(pin.x(), 12.0);
  EXPECT_EQ(pin.toJson().dump(), R"({"id":"p1","sceneId":"s1","x":12.0,"y":3.5,"areaKey":"M3","title":"Cellar"})");
  EXPECT_THROW(RevealedPinDto::fromJson(Json::parse(R"({"id":"p1","sceneId":"s1","x":"12","y":3})")), base::TypeError);
}

TEST(BookRevealEvent, ReadsEventsAndIgnoresOnesWithoutTarget) {
  EXPECT_FALSE(BookRevealEvent::fromJson(Json::parse(R"({"target":null,"id":"b1"})")));
  EXPECT_FALSE(BookRevealEvent::fromJson(Json::object()));

  Json json{{"target", "BLOCK"}, {"id", "b1"}, {"block", blockJson()}};
  const auto event = BookRevealEvent::fromJson(json);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->target(), RevealTarget::block);
  ASSERT_TRUE(event->block());
  EXPECT_FALSE(event->pin());
  EXPECT_EQ(event->toJson().dump(), json.dump());
  EXPECT_EQ(BookRevealEvent(RevealTarget::pin, "p1").toJson().dump(), R"({"target":"PIN","id":"p1"})");

  EXPECT_THROW(BookRevealEvent::fromJson(Json::parse(R"({"target":"block","id":"b1"})")), base::FormatError);
  EXPECT_THROW(BookRevealEvent::fromJson(Json::parse(R"({"target":"PIN","id":"p1","pin":"here"})")), base::TypeError);
  EXPECT_THROW(BookRevealEvent::fromJson(Json::parse(R"({"target":"PIN","id":"p1","pin":{"id":"p1"}})")),
               base::TypeError);
  EXPECT_THROW(BookRevealEvent::fromJson(Json::parse(R"({"target":"PIN"})")), base::TypeError);
}

TEST(BookSnapshot, ReadsMissingListsAsEmpty) {
  const auto empty = BookSnapshot::fromJson(Json::parse(R"({"revealed":null})"));
  EXPECT_TRUE(empty.revealed().empty() && empty.blocks().empty() && empty.pins().empty());
  EXPECT_EQ(empty.toJson().dump(), R"({"revealed":[],"blocks":[],"pins":[]})");

  const Json json{{"revealed", {"b9"}},
                  {"blocks", {blockJson()}},
                  {"pins", Json::parse(R"([{"id":"p1","sceneId":"s1","x":1.0,"y":2.0,"areaKey":"M3","title":"C"}])")}};
  const auto snapshot = BookSnapshot::fromJson(json);
  EXPECT_EQ(snapshot.revealed(), std::vector<std::string>{"b9"});
  EXPECT_EQ(snapshot.blocks()[0].id(), "b1");
  EXPECT_EQ(snapshot.pins()[0].sceneId(), "s1");
  EXPECT_EQ(snapshot.toJson().dump(), json.dump());

  EXPECT_THROW(BookSnapshot::fromJson(Json::parse(R"({"revealed":[1]})")), base::TypeError);
  EXPECT_THROW(BookSnapshot::fromJson(Json::parse(R"({"blocks":[{}]})")), base::TypeError);
}

TEST(BookCard, ReadsOnlyBookCards) {
  const Json card{{"kind", "BOOK"}, {"block", blockJson()}};
  const auto book = BookCard::fromJson(card);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->block().sectionTitle(), "Cellar");
  EXPECT_EQ(book->toJson().dump(), card.dump());
  EXPECT_FALSE(BookCard::fromJson(Json::parse(R"({"kind":"HANDOUT","handout":{"id":"h1","title":"t"}})")));
  EXPECT_THROW(BookCard::fromJson(Json::parse(R"({"kind":"BOOK","block":[]})")), base::TypeError);
}

TEST(BookMessages, BuildsPayloadsAndNamesTargets) {
  EXPECT_EQ(BookMessages::payload(RevealTarget::block, "b1").dump(), R"({"target":"BLOCK","id":"b1"})");
  EXPECT_EQ(revealTargetFromWire("PIN"), RevealTarget::pin);
  EXPECT_EQ(toString(RevealTarget::pin), "RevealTarget.pin");
  try {
    revealTargetFromWire("Pin");
    FAIL();
  } catch (const base::FormatError& e) {
    EXPECT_EQ(e.message(), "Unknown reveal target: Pin");
  }
}

}  // namespace
}  // namespace protocol
