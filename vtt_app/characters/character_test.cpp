/*
 * Checks how character records are read from JSON, copied and compared, and what the repository
 * makes of them for a request, all without a service. The CharacterRecord tests start from a
 * minimal record, overlay the keys a case is about and look at the object or the error that comes
 * out. The CharacterRequests tests go the other way, from an object to a PUT body, a path or a
 * place in the sorted list. What they fix matters to the controller, which tells its own edits
 * apart by object identity.
 */
#include "vtt_app/characters/character.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"

namespace app::characters {
namespace {

// Holds just the required keys, so whatever else a test reads from it is a default. The second
// date has an offset on purpose: 05:04:05.123456+02:00 is 03:04:05.123456 in UTC.
base::Json characterRecordJson() {
  return {{"id", "c1"}, {"ownerId", "u1"}, {"name", "Ada"}, {"createdAt", "2026-01-02T03:04:05Z"},
          {"updatedAt", "2026-01-02T05:04:05.123456+02:00"}};
}

// Keys in `patch` win over the base record's, so a case names only what it changes.
Character characterFrom(base::Json patch) {
  base::Json record = characterRecordJson();
  record.update(patch);
  return Character::fromJson(record);
}

TEST(CharacterRecord, ReadsMissingKeysAsTheirDefaults) {
  const Character plain = Character::fromJson(characterRecordJson());
  EXPECT_FALSE(plain.campaignId());
  EXPECT_FALSE(plain.currentHp());
  EXPECT_EQ(plain.tempHp(), 0);
  EXPECT_FALSE(plain.draft());
  EXPECT_FALSE(plain.aiGenerated());
  EXPECT_FALSE(plain.hpWithheld());
  EXPECT_EQ(plain.build().toJson(), rules::CharacterBuild().toJson());
  EXPECT_EQ(plain.uses(), rules::CharacterUses());
  EXPECT_EQ(plain.updatedAt().toIso8601(), "2026-01-02T03:04:05.123456Z");

  // Fractions are cut, not rounded: 7.9 reads as 7.
  EXPECT_EQ(characterFrom({{"currentHp", 7.9}, {"tempHp", 2.5}}).currentHp(), 7);
  EXPECT_EQ(characterFrom({{"tempHp", 2.5}}).tempHp(), 2);
  // A null reads like a missing key, also for whole objects such as the build.
  EXPECT_FALSE(characterFrom({{"currentHp", nullptr}, {"build", nullptr}, {"uses", nullptr}}).currentHp());
  // Neither `true` nor null counts as withheld; it takes an object that carries a status.
  EXPECT_FALSE(characterFrom({{"hpWithheld", true}}).hpWithheld());
  EXPECT_FALSE(characterFrom({{"hpWithheld", nullptr}}).hpWithheld());
  const Character withheld = characterFrom({{"hpWithheld", {{"status", "BLOODIED"}}}});
  ASSERT_TRUE(withheld.hpWithheld());
  EXPECT_EQ(withheld.hpWithheld()->status(), "BLOODIED");
}

TEST(CharacterRecord, ABadRequiredKeyOrShapeFailsTheWholeRead) {
  for (const char* key : {"id", "ownerId", "name", "createdAt", "updatedAt"}) {
    base::Json missing = characterRecordJson();
    missing.erase(key);
    EXPECT_THROW(Character::fromJson(missing), base::TypeError) << key;
    // A number where a string belongs is a type error, the same as a missing key.
    base::Json mistyped = characterRecordJson();
    mistyped[key] = 5;
    EXPECT_THROW(Character::fromJson(mistyped), base::TypeError) << key;
  }
  // A string that is no date has the right type, so it fails as a format error instead.
  EXPECT_THROW(characterFrom({{"updatedAt", "soon"}}), base::FormatError);
  EXPECT_THROW(characterFrom({{"build", 3}}), base::TypeError);
  EXPECT_THROW(characterFrom({{"tempHp", "x"}}), base::TypeError);
  EXPECT_THROW(Character::fromJson(base::Json::array()), base::TypeError);
}

// `isSameAs` compares identity and `==` compares values. A plain C++ copy keeps the identity,
// while `copyWith` gives a new one even when it changes nothing.
TEST(CharacterRecord, ACopyIsANewObjectThatKeepsTheVersionStamp) {
  const Character hero = Character::fromJson(characterRecordJson());
  const Character same = hero;
  EXPECT_TRUE(same.isSameAs(hero));
  // The hit points are passed as a function so that "set to none" differs from "leave alone": an
  // absent function keeps the value, and one that returns an empty optional clears it.
  const Character hurt = hero.copyWith({.currentHp = [] { return std::optional<int>(3); }, .tempHp = 4});
  EXPECT_FALSE(hurt.isSameAs(hero));
  EXPECT_EQ(hurt.currentHp(), 3);
  EXPECT_EQ(hurt.updatedAt(), hero.updatedAt());
  EXPECT_FALSE(hurt.copyWith({.currentHp = [] { return std::optional<int>(); }}).currentHp());
  EXPECT_EQ(hero.copyWith({}), hero);
  EXPECT_FALSE(hero.copyWith({}).isSameAs(hero));
}

// Only the date is lenient: text that does not parse, or a number, becomes no date, whereas a full
// Character throws on both. A missing name still fails the row.
TEST(CharacterRecord, MyCharacterReadsItsDateLeniently) {
  const base::Json row{{"id", "c1"}, {"name", "Ada"}};
  const MyCharacter plain = MyCharacter::fromJson(row);
  EXPECT_EQ(plain.level, 0);
  EXPECT_FALSE(plain.updatedAt);
  base::Json soon = row;
  soon["updatedAt"] = "soon";
  EXPECT_FALSE(MyCharacter::fromJson(soon).updatedAt);
  soon["updatedAt"] = 5;
  EXPECT_FALSE(MyCharacter::fromJson(soon).updatedAt);
  soon["updatedAt"] = "2026-03-01T00:00:00Z";
  soon["level"] = 7;
  EXPECT_EQ(MyCharacter::fromJson(soon).updatedAt, base::Timestamp::parse("2026-03-01T00:00:00Z"));
  EXPECT_EQ(MyCharacter::fromJson(soon).level, 7);
  EXPECT_THROW(MyCharacter::fromJson(base::Json{{"id", "c1"}}), base::TypeError);
}

TEST(CharacterRecord, AnswerRecordsReadTheirKeys) {
  // Either a rule problem or a token count is enough to make a preview count as not empty.
  EXPECT_TRUE(MovePreview::fromJson(base::Json::object()).isEmpty());
  EXPECT_FALSE(MovePreview::fromJson(base::Json{{"ruleProblems", {"x"}}}).isEmpty());
  EXPECT_FALSE(MovePreview::fromJson(base::Json{{"tokens", 2}}).isEmpty());
  EXPECT_THROW(MovePreview::fromJson(base::Json{{"brings", "x"}}), base::TypeError);

  base::Json given = characterRecordJson();
  given["entryId"] = "e1";
  const GivenRow row = GivenRow::fromJson(given);
  EXPECT_EQ(row.entryId, "e1");
  EXPECT_FALSE(row.stacked);
  EXPECT_FALSE(row.item());
  given.erase("entryId");
  EXPECT_THROW(GivenRow::fromJson(given), base::TypeError);

  const base::Json removed{{"character", characterRecordJson()}, {"removed", {{"spell", {{"entryId", "s1"}}}}}};
  const RemovedRow spell = RemovedRow::fromJson(removed, SheetRowKind::spell);
  EXPECT_EQ(spell.removed, (base::Json{{"entryId", "s1"}}));
  EXPECT_FALSE(spell.copy);
  // The removed row sits under the name of its kind, so reading a spell's answer as an item finds
  // no row and throws.
  EXPECT_THROW(RemovedRow::fromJson(removed, SheetRowKind::item), base::TypeError);
}

TEST(CharacterRecord, HomesAreEqualByTheirCampaignId) {
  EXPECT_EQ(CharacterHome::inRoster(), CharacterHome::inRoster());
  // Equal homes have to hash alike, or a hashed lookup would miss an entry that is there.
  EXPECT_EQ(qHash(CharacterHome::inRoster()), qHash(CharacterHome::inRoster()));
  EXPECT_FALSE(CharacterHome::inRoster().campaignId());
}

TEST(CharacterRequests, TheFullPutLeavesOutWhatTravelsApart) {
  // The build holds a known form, so its absence from the plain body shows that the key is dropped
  // and not merely empty.
  base::Json build{{"customAttacks", base::Json::array()}, {"knownForms", {"wolf"}}};
  const Character hero = characterFrom({{"build", build}, {"tokenImageId", "t1"}});
  const base::Json plain = CharacterRepository::updateBody(hero, false);
  for (const char* key : {"customAttacks", "customFeatures", "companions", "knownForms"}) {
    EXPECT_FALSE(plain["build"].contains(key)) << key;
  }
  EXPECT_TRUE(plain["build"].contains("adjustments"));
  // The draft key is sent for a draft and left out otherwise, as the second body below shows.
  EXPECT_FALSE(plain.contains("draft"));
  EXPECT_EQ(plain["name"], "Ada");
  EXPECT_EQ(plain["ownerId"], "u1");
  EXPECT_EQ(plain["tokenImageId"], "t1");
  // Read with an offset, sent back as UTC with its microseconds.
  EXPECT_EQ(plain["since"], "2026-01-02T03:04:05.123456Z");

  // The flag brings back the companions and known forms only; custom attacks and features stay out
  // of both bodies.
  const base::Json withCompanions = CharacterRepository::updateBody(hero.copyWith({.draft = true}), true);
  EXPECT_TRUE(withCompanions["build"].contains("companions"));
  EXPECT_EQ(withCompanions["build"]["knownForms"], (base::Json{"wolf"}));
  EXPECT_FALSE(withCompanions["build"].contains("customAttacks"));
  EXPECT_FALSE(withCompanions["build"].contains("customFeatures"));
  EXPECT_EQ(withCompanions["draft"], true);
}

// Leaving the key out means "no change to the form", and an explicit null ends it. A form's name
// is in neither body.
TEST(CharacterRequests, TheStatePutSendsAFormOnlyToEndIt) {
  const Character wolf = characterFrom({{"currentHp", 4}, {"tempHp", 1}, {"uses", {{"form", "wolf"}}}});
  const base::Json kept = CharacterRepository::stateBody(wolf, false);
  EXPECT_FALSE(kept["uses"].contains("form"));
  EXPECT_FALSE(kept["uses"].contains("companions"));
  EXPECT_EQ(kept["currentHp"], 4);
  EXPECT_EQ(kept["tempHp"], 1);
  const base::Json ended = CharacterRepository::stateBody(wolf, true);
  ASSERT_TRUE(ended["uses"].contains("form"));
  EXPECT_TRUE(ended["uses"]["form"].is_null());
  // Unset hit points go as null instead of being left out.
  EXPECT_TRUE(CharacterRepository::stateBody(characterFrom(base::Json::object()), false)["currentHp"].is_null());
}

TEST(CharacterRequests, KeysGoIntoPathsAsOneComponent) {
  EXPECT_EQ(CharacterRepository::componentSegment("a/b c"), "a%2Fb%20c");
  EXPECT_EQ(CharacterRepository::componentSegment("Az09-_.!~*'()"), "Az09-_.!~*'()");
  // Escaping works on UTF-8 bytes, so the single letter é becomes the two escapes %C3%A9.
  EXPECT_EQ(CharacterRepository::componentSegment("?#%é"), "%3F%23%25%C3%A9");
  // Dots are not escaped, so "." and ".." would act as path steps, and an empty key would leave
  // its segment out; all three are refused.
  for (const char* bad : {"", ".", ".."}) {
    EXPECT_THROW(CharacterRepository::componentSegment(bad), base::ArgumentError) << bad;
  }
  EXPECT_EQ(CharacterRepository::charactersPath(std::nullopt), "api/characters");
  EXPECT_EQ(CharacterRepository::charactersPath(QString("c/1")), "api/campaigns/c%2F1/characters");
}

// Capitals come before small letters in code units: Z is 0x5A and a is 0x61, so "Zed" precedes
// "ada". The two named "Ada" are ordered by id.
TEST(CharacterRequests, ListsSortByNameThenIdInCodeUnits) {
  std::vector<Character> list{characterFrom({{"id", "z"}, {"name", "ada"}}), characterFrom({{"id", "b"}, {"name", "Ada"}}),
                              characterFrom({{"id", "y"}, {"name", "Zed"}}), characterFrom({{"id", "a"}, {"name", "Ada"}})};
  std::sort(list.begin(), list.end(), CharactersController::byName);
  std::vector<QString> order;
  for (const Character& c : list) order.push_back(c.name() + "/" + c.id());
  EXPECT_EQ(order, (std::vector<QString>{"Ada/a", "Ada/b", "Zed/y", "ada/z"}));
}

}  // namespace
}  // namespace app::characters
