#include "vtt_protocol/adapters/token_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <exception>
#include <typeinfo>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::TokenChange;
using tabletop::TokenCommit;
using tabletop::TokenCommitKind;
using tabletop::TokenModel;
using tabletop::WorldPoint;

TokenModel goblin(std::string id = "t1") { return TokenModel(std::move(id), "Goblin", WorldPoint(70, 35), {.z = 2}); }

TokenModel moved(const TokenModel& token, double x, double y) { return token.copyWith({.position = WorldPoint(x, y)}); }

TokenDto tokenRecord(const char* text) { return TokenDto::fromJson(Json::parse(text)); }

const char* const bareRecord =
    R"({"layer":"TOKEN","visibility":"VISIBLE","id":"t1","name":"Goblin","x":70,"y":35.5,"width":1,"height":1,)"
    R"("rotation":0,"z":2})";

TEST(TokenWire, RecordAndTokenConvertBothWays) {
  const TokenModel token(
      "t2", "Wolf", WorldPoint(1.5, -2),
      {.width = 2,
       .height = 2,
       .rotation = 90,
       .layer = tabletop::SceneLayer::overhead,
       .z = -1,
       .imageAssetId = "a1",
       .characterId = "c1",
       .currentHp = 3,
       .maxHp = 11,
       .ac = 13,
       .visibility = tabletop::TokenVisibility::gmOnly,
       .ownerIds = {"u2", "u1"},
       .conditions = {tabletop::TokenCondition("exhaustion", 2, "worn"), tabletop::TokenCondition("prone")},
       .hpVisibility = tabletop::HpVisibility::hidden,
       .monsterId = "wolf",
       .vision = tabletop::TokenVision({.enabled = true, .range = 60.0, .darkvision = 60}),
       .light = tabletop::TokenLight({.bright = 20,
                                      .dim = 20,
                                      .color = 0xFFFF9329,
                                      .animation = tabletop::LightAnimation::torch,
                                      .lit = false,
                                      .source = tabletop::LightSource(tabletop::LightSourceKind::spell, "light")}),
       .dead = true,
       .companion = tabletop::TokenCompanion("c1", "w1"),
       .formMonsterId = "bear"});
  const TokenDto dto = TokenWire::toDto(token);
  EXPECT_EQ(dto.ownerIds(), (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(dto.layer(), "OVERHEAD");
  ASSERT_TRUE(dto.light());
  EXPECT_EQ(dto.light()->color(), "#FF9329");
  EXPECT_EQ(dto.light()->animation(), "TORCH");
  EXPECT_EQ(dto.light()->source()->kind(), "SPELL");

  EXPECT_EQ(TokenWire::toModel(TokenDto::fromJson(dto.toJson())), token);
}

TEST(TokenWire, HitPointStatusIsReadButNeverWritten) {
  Json json = Json::parse(bareRecord);
  json["hpStatus"] = "BLOODIED";
  const TokenModel token = TokenWire::toModel(TokenDto::fromJson(json));
  EXPECT_EQ(token.hpStatus(), tabletop::HpStatus::bloodied);
  EXPECT_FALSE(TokenWire::toDto(token).hpStatus());
  EXPECT_FALSE(TokenWire::toDto(token).toJson().contains("hpStatus"));
}

TEST(TokenWire, UnknownTextsFallBack) {
  Json json = Json::parse(bareRecord);
  json["layer"] = "BACKGROUND";
  json["visibility"] = "HIDDEN";
  json["hpVisibility"] = "exact";
  json["hpStatus"] = "DYING";
  json["light"] = Json::parse(R"({"bright":5,"dim":5,"color":"#12345G","animation":"torch",)"
                              R"("source":{"kind":"WAND","id":"w"}})");
  const TokenModel token = TokenWire::toModel(TokenDto::fromJson(json));
  EXPECT_EQ(token.layer(), tabletop::SceneLayer::token);
  EXPECT_EQ(token.visibility(), tabletop::TokenVisibility::visible);
  EXPECT_EQ(token.hpVisibility(), tabletop::HpVisibility::descriptive);
  EXPECT_FALSE(token.hpStatus());
  EXPECT_FALSE(token.light().color());
  EXPECT_EQ(token.light().animation(), tabletop::LightAnimation::none);
  EXPECT_FALSE(token.light().source());

  json["layer"] = "MAP";
  json["visibility"] = "GM_ONLY";
  json["light"]["color"] = "#ff9329";
  json["light"]["animation"] = "PULSE";
  const TokenModel map = TokenWire::toModel(TokenDto::fromJson(json));
  EXPECT_EQ(map.layer(), tabletop::SceneLayer::map);
  EXPECT_EQ(map.visibility(), tabletop::TokenVisibility::gmOnly);
  EXPECT_EQ(map.light().color(), 0xFFFF9329u);
  EXPECT_EQ(map.light().animation(), tabletop::LightAnimation::pulse);
}

TEST(TokenWire, RecordWithoutSensesIsWrittenBackWithDefaults) {
  const Json written = TokenWire::toDto(TokenWire::toModel(tokenRecord(bareRecord))).toJson();
  EXPECT_EQ(written["vision"].dump(),
            R"({"enabled":false,"range":null,"darkvision":0.0,"blindsight":0.0,"truesight":0.0,"tremorsense":0.0,)"
            R"("devilsSight":0.0})");
  EXPECT_EQ(written["light"].dump(), R"({"bright":0.0,"dim":0.0,"color":null,"animation":"NONE","lit":true})");
  EXPECT_FALSE(written.contains("dead"));
}

TEST(TokenWire, RefusedTokenFieldsPassOn) {
  // The reader refuses such a size itself; a record built in code reaches the model's own check.
  TokenDto::Fields fields;
  fields.id = "t1";
  fields.width = 0;
  EXPECT_THROW(TokenWire::toModel(TokenDto(fields)), base::ArgumentError);
}

TEST(TokenWire, ListInConvertsThePayloadTokens) {
  EXPECT_TRUE(TokenWire::listIn(nullptr).empty());
  Json payload = Json::object();
  payload["tokens"] = Json::array({Json::parse(bareRecord)});
  const auto tokens = TokenWire::listIn(&payload);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].position(), WorldPoint(70, 35.5));
}

const char* const fullRecord =
    R"({"id":"t2","name":"Wolf","x":1.5,"y":-2.0,"width":2.0,"height":2.0,"rotation":450.0,"layer":"OVERHEAD",)"
    R"("z":-1,"imageAssetId":"a1","characterId":"c1","currentHp":3,"maxHp":11,"ac":13,"visibility":"GM_ONLY",)"
    R"("ownerIds":["u2","u1"],"conditions":[{"key":"exhaustion","level":2,"note":"worn"},{"key":"prone"}],)"
    R"("hpVisibility":"HIDDEN","hpStatus":"BLOODIED","monsterId":"wolf",)"
    R"("vision":{"enabled":true,"range":60.0,"darkvision":60.0},)"
    R"("light":{"bright":20.0,"dim":20.0,"color":"#FF9329","animation":"TORCH","lit":false,)"
    R"("source":{"kind":"ITEM","id":"torch-1"}},"dead":true,"companion":{"characterId":"c1","companionId":"w1"},)"
    R"("formMonsterId":"bear"})";

Json edited(const char* text, const char* key, const Json& value) {
  Json json = Json::parse(text);
  if (value.is_discarded()) {
    json.erase(key);
  } else {
    json[key] = value;
  }
  return json;
}

// Read in place and read through the record type, a record gives one token, owners in one order.
void expectSameToken(const TokenModel& token, const Json& record) {
  const TokenModel expected = TokenWire::toModel(TokenDto::fromJson(record));
  EXPECT_EQ(token, expected) << record.dump();
  EXPECT_EQ(token.ownerIds(), expected.ownerIds()) << record.dump();
}

TEST(TokenWire, ARecordReadInPlaceGivesTheTokenAndTheErrorsOfTheRecordReader) {
  const Json gone = Json(Json::value_t::discarded);
  for (const Json& record :
       {Json::parse(bareRecord), Json::parse(fullRecord), edited(fullRecord, "ownerIds", Json::array({"u1", "u2", "u1"})),
        edited(fullRecord, "hpVisibility", nullptr), edited(fullRecord, "light", "bright"),
        edited(fullRecord, "companion", gone), edited(fullRecord, "imageAssetId", nullptr)}) {
    expectSameToken(TokenWire::toModel(record), record);
  }
  for (const Json& record :
       {Json::array(), edited(bareRecord, "layer", gone), edited(bareRecord, "id", 5), edited(bareRecord, "name", gone),
        edited(bareRecord, "x", "70"), edited(bareRecord, "width", 0), edited(bareRecord, "z", 1.5),
        edited(bareRecord, "imageAssetId", 3), edited(bareRecord, "ownerIds", Json::array({"u1", nullptr})),
        edited(bareRecord, "ownerIds", Json::array({"u1", 7})), edited(bareRecord, "ownerIds", "u1"),
        edited(bareRecord, "conditions", Json::array({Json::object()})), edited(bareRecord, "hpStatus", 1),
        edited(fullRecord, "vision", Json::object()), edited(fullRecord, "formMonsterId", false)}) {
    std::string expected = "no error";
    try {
      TokenDto::fromJson(record);
    } catch (const std::exception& error) {
      expected = typeid(error).name() + std::string(": ") + error.what();
    }
    std::string got = "no error";
    try {
      TokenWire::toModel(record);
    } catch (const std::exception& error) {
      got = typeid(error).name() + std::string(": ") + error.what();
    }
    EXPECT_NE(expected, "no error") << record.dump();
    EXPECT_EQ(got, expected) << record.dump();
  }
}

TEST(TokenWire, ATokenReadOverTheOneItReplacesSharesItsTextsOnlyWhileTheyAreUnchanged) {
  const TokenModel earlier = TokenWire::toModel(Json::parse(fullRecord));
  const Json gone = Json(Json::value_t::discarded);
  const struct {
    Json record;
    bool shared;
  } cases[] = {
      {Json::parse(fullRecord), true},
      {edited(fullRecord, "x", 700), true},
      {edited(fullRecord, "hpStatus", "DOWN"), true},
      {edited(fullRecord, "vision", gone), true},
      {edited(fullRecord, "currentHp", nullptr), true},
      {edited(fullRecord, "name", "Dire wolf"), false},
      {edited(fullRecord, "ownerIds", Json::array({"u1", "u2"})), false},
      {edited(fullRecord, "ownerIds", Json::array({"u2", "u1", "u1"})), false},
      {edited(fullRecord, "ownerIds", gone), false},
      {edited(fullRecord, "conditions", Json::array({{{"key", "exhaustion"}, {"level", 2}}, {{"key", "prone"}}})),
       false},
      {edited(fullRecord, "light", Json::parse(R"({"bright":20.0,"dim":20.0,"color":"#FF9329","animation":"TORCH",)"
                                               R"("lit":false,"source":{"kind":"ITEM","id":"torch-2"}})")),
       false},
      {edited(fullRecord, "companion", Json{{"characterId", "c1"}, {"companionId", "w2"}}), false},
      {edited(fullRecord, "companion", gone), false},
      {edited(fullRecord, "imageAssetId", nullptr), false},
      {edited(fullRecord, "characterId", "c2"), false},
      {edited(fullRecord, "monsterId", gone), false},
      {edited(fullRecord, "formMonsterId", "wolf"), false},
  };
  for (const auto& each : cases) {
    const TokenModel token = TokenWire::toModel(each.record, &earlier);
    expectSameToken(token, each.record);
    EXPECT_EQ(&token.name() == &earlier.name(), each.shared) << each.record.dump();
  }
  // Another token's texts are never taken, and a bad record fails as it does alone.
  const Json other = edited(fullRecord, "id", "t3");
  EXPECT_NE(&TokenWire::toModel(other, &earlier).name(), &earlier.name());
  EXPECT_THROW(TokenWire::toModel(edited(fullRecord, "width", -1), &earlier), base::FormatError);

  Json payload = Json::object();
  payload["tokens"] = Json::array({edited(fullRecord, "x", 900), other});
  const tabletop::TokenMap current({earlier});
  const auto tokens = TokenWire::listIn(&payload, current);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(&tokens[0].name(), &current.find("t2")->name());
  EXPECT_EQ(tokens[0].position(), WorldPoint(900, -2));
  EXPECT_EQ(tokens[1].id(), "t3");
}

TEST(TokenWireCommand, CreateDeleteAndDuplicate) {
  const auto create = TokenWire::command(TokenCommit::create(goblin()));
  ASSERT_TRUE(create);
  EXPECT_EQ(create->type, "TOKEN_CREATE");
  EXPECT_EQ(create->payload["tokens"][0], TokenWire::toDto(goblin()).toJson());

  const auto remove = TokenWire::command(TokenCommit::delete_({goblin("t1"), goblin("t2")}));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->type, "TOKEN_DELETE");
  EXPECT_EQ(remove->payload.dump(), R"({"ids":["t1","t2"]})");

  const auto duplicate = TokenWire::command(TokenCommit::duplicate({{goblin("t1"), moved(goblin("t9"), 84, 35)}}));
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->type, "TOKEN_DUPLICATE");
  EXPECT_EQ(duplicate->payload.dump(), R"({"copies":[{"sourceId":"t1","newId":"t9","x":84.0,"y":35.0}]})");
}

TEST(TokenWireCommand, PositionOnlyChangesMoveAndAnythingElseUpdatesEveryEntry) {
  const TokenModel a = goblin("t1");
  const TokenModel b = goblin("t2");
  const auto move =
      TokenWire::command(TokenCommit(TokenCommitKind::rotate, {TokenChange(a, moved(a, 0, 0)), TokenChange(b, b)},
                                     {.paths = {{"t1", {WorldPoint(70, 35), WorldPoint(7, 3.5), WorldPoint(0, 0)}}}}));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->type, "TOKEN_MOVE");
  EXPECT_EQ(move->payload.dump(), R"({"moves":[{"id":"t1","x":0.0,"y":0.0,"path":[70.0,35.0,7.0,3.5,0.0,0.0]}]})");

  const auto noPath = TokenWire::command(TokenCommit(TokenCommitKind::move, {TokenChange(b, moved(b, 1, 2))}));
  ASSERT_TRUE(noPath);
  EXPECT_EQ(noPath->payload.dump(), R"({"moves":[{"id":"t2","x":1.0,"y":2.0}]})");

  const TokenModel turned = moved(b, 1, 2).copyWith({.rotation = 45});
  const auto update =
      TokenWire::command(TokenCommit(TokenCommitKind::move, {TokenChange(a, moved(a, 0, 0)), TokenChange(b, turned)}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->type, "TOKEN_UPDATE");
  const Json& updates = update->payload["updates"];
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0]["fields"].dump(), R"(["position"])");
  EXPECT_EQ(updates[0]["token"], TokenWire::toDto(moved(a, 0, 0)).toJson());
  EXPECT_EQ(updates[1]["fields"].dump(), R"(["position","rotation"])");
}

TEST(TokenWireCommand, UpdatesNameFieldsInOrderAndNothingChangedSendsNothing) {
  const TokenModel a = goblin();
  EXPECT_FALSE(TokenWire::command(TokenCommit(TokenCommitKind::edit, {TokenChange(a, a)})));
  // Fields no merge touches never make a change count.
  const TokenModel linked("t1", "Goblin", WorldPoint(70, 35),
                          {.z = 2,
                           .hpStatus = tabletop::HpStatus::down,
                           .companion = tabletop::TokenCompanion("c1", "w1"),
                           .formMonsterId = "bear"});
  EXPECT_FALSE(TokenWire::command(TokenCommit(TokenCommitKind::edit, {TokenChange(a, linked)})));

  const TokenModel edited =
      a.copyWith({.name = "Boss", .currentHp = 4, .ownerIds = std::vector<std::string>{"u1"}, .dead = true});
  const auto update = TokenWire::command(TokenCommit(TokenCommitKind::edit, {TokenChange(a, edited)}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->payload["updates"][0]["fields"].dump(), R"(["name","currentHp","owners","dead"])");
}

}  // namespace
}  // namespace protocol
