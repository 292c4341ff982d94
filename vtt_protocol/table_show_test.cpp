/*
 * Tests two ways of reading side by side. What is on the table is read leniently, so broken
 * records give none, while the shown handouts and handout cards raise a TypeError for a broken
 * record. The round trips compare dumped text, so they pin the order of the keys as well as their
 * values.
 */
#include "vtt_protocol/table_show.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_protocol/handout_messages.h"

namespace protocol {
namespace {

using base::Json;

TEST(TableShow, ReadsWhatIsOnTheTable) {
  const Json json = Json::parse(R"({"source":{"kind":"BLOCK","id":"b1"},"assetId":"a1","title":"The Map"})");
  const auto shown = TableShowMessages::snapshot(json);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->source().kind(), TableSourceKind::block);
  EXPECT_EQ(shown->source().toString(), "BLOCK b1");
  EXPECT_EQ(shown->title(), "The Map");
  // The sample lists its keys in the order toJson writes them, which the text comparison needs.
  EXPECT_EQ(shown->toJson().dump(), json.dump());

  const auto untitled = OnTableDto::tryParse(Json::parse(R"({"source":{"kind":"IMAGE","id":"i1"},"assetId":"a1"})"));
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->title(), "");
  EXPECT_EQ(untitled->toJson().dump(), R"({"source":{"kind":"IMAGE","id":"i1"},"assetId":"a1","title":""})");
}

TEST(TableShow, ReadsLenientlyAndNeverFails) {
  // Each text breaks one condition of the two tryParse steps: the kind's case, the type of
  // assetId, id, kind or source, a missing source, or a value that is no object.
  for (const char* text : {
           R"({"source":{"kind":"handout","id":"h1"},"assetId":"a1"})",  // wire texts are upper case
           R"({"source":{"kind":"HANDOUT","id":"h1"},"assetId":7})",
           R"({"source":{"kind":"HANDOUT","id":3},"assetId":"a1"})",
           R"({"source":{"kind":1,"id":"h1"},"assetId":"a1"})",
           R"({"source":"HANDOUT h1","assetId":"a1"})",
           R"({"assetId":"a1"})",
           R"([])",
           R"(null)",
       }) {
    EXPECT_FALSE(TableShowMessages::snapshot(Json::parse(text))) << text;
  }
  // A mistyped title loses only the title, not the picture.
  const auto shown =
      OnTableDto::tryParse(Json::parse(R"({"source":{"kind":"HANDOUT","id":"h1"},"assetId":"a1","title":5})"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title(), "");
}

TEST(TableShow, TellsTheSamePicture) {
  const OnTableDto map(TableSourceDto(TableSourceKind::handout, "h1"), "a1", "Map");
  EXPECT_TRUE(OnTableDto::same(map, OnTableDto(TableSourceDto(TableSourceKind::handout, "h1"), "a1", "Map")));
  // The title counts too: a new caption alone makes it another picture.
  EXPECT_FALSE(OnTableDto::same(map, OnTableDto(TableSourceDto(TableSourceKind::handout, "h1"), "a1", "Old map")));
  // Equal ids do not make equal sources when the kinds differ.
  EXPECT_FALSE(OnTableDto::same(map, OnTableDto(TableSourceDto(TableSourceKind::image, "h1"), "a1", "Map")));
  EXPECT_FALSE(OnTableDto::same(map, std::nullopt));
  EXPECT_FALSE(OnTableDto::same(std::nullopt, map));
  EXPECT_TRUE(OnTableDto::same(std::nullopt, std::nullopt));
  EXPECT_FALSE(TableSourceDto(TableSourceKind::block, "x").same(TableSourceDto(TableSourceKind::block, "y")));
}

TEST(TableShow, BuildsTheShowPayload) {
  EXPECT_EQ(TableShowMessages::showPayload(TableSourceDto(TableSourceKind::image, "i1")).dump(),
            R"({"source":{"kind":"IMAGE","id":"i1"}})");
  EXPECT_EQ(toString(TableSourceKind::handout), "TableSourceKind.handout");
  // The literal turns into a JSON string on the way in, since the function takes a JSON value.
  EXPECT_EQ(tableSourceKindFromWire("IMAGE"), TableSourceKind::image);
}

TEST(HandoutMessages, ReadsTheShownListStrictly) {
  // A null snapshot means no handouts shown, unlike the empty object further down, which is
  // refused.
  EXPECT_TRUE(HandoutMessages::snapshot(nullptr).empty());
  const auto shown =
      HandoutMessages::snapshot(Json::parse(R"([{"id":"h1","title":"Letter","body":"Dear...","imageAssetId":null},
                      {"id":"h2","title":"Seal","body":"","imageAssetId":"a2"}])"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].imageAssetId());
  // A null imageAssetId reads as unset and is left out on writing, so the dump is shorter than the
  // input.
  EXPECT_EQ(shown[0].toJson().dump(), R"({"id":"h1","title":"Letter","body":"Dear..."})");
  EXPECT_EQ(shown[1].toJson().dump(), R"({"id":"h2","title":"Seal","body":"","imageAssetId":"a2"})");

  EXPECT_THROW(HandoutMessages::snapshot(Json::parse("[1]")), base::TypeError);
  EXPECT_THROW(HandoutMessages::snapshot(Json::object()), base::TypeError);
  // The body is missing here; an empty one, as in h2, is accepted.
  EXPECT_THROW(HandoutMessages::snapshot(Json::parse(R"([{"id":"h1","title":"Letter"}])")), base::TypeError);
  EXPECT_EQ(HandoutMessages::payload("h1").dump(), R"({"id":"h1"})");
}

TEST(HandoutCard, ReadsOnlyHandoutCards) {
  const Json card = Json::parse(R"({"kind":"HANDOUT","handout":{"id":"h1","title":"Letter","imageAssetId":"a1"}})");
  const auto handout = HandoutCard::fromJson(card);
  ASSERT_TRUE(handout);
  EXPECT_EQ(handout->imageAssetId(), "a1");
  EXPECT_EQ(handout->toJson().dump(), card.dump());
  // A card of another kind is none, not an error; once the kind is HANDOUT, a missing handout or
  // title is refused.
  EXPECT_FALSE(HandoutCard::fromJson(Json::parse(R"({"kind":"TEXT","title":"a","source":"b","text":"c"})")));
  EXPECT_THROW(HandoutCard::fromJson(Json::parse(R"({"kind":"HANDOUT"})")), base::TypeError);
  EXPECT_THROW(HandoutCard::fromJson(Json::parse(R"({"kind":"HANDOUT","handout":{"id":"h1"}})")), base::TypeError);
}

}  // namespace
}  // namespace protocol
