/*
 * Checks what a campaign link answers about characters, members, tokens and library content. The
 * tests feed the link through showCharacters, showMembers, useLibrary and showWaiting and then
 * read the answers back; whatever rests on a sheet needs both a character and a library first. A
 * small library and one hero build are the common data, and the fixture gives each test its own
 * link for the plain user u1. Several tests count derivations, notifications or saves, so that
 * needless work fails them as well as a wrong answer. The last test stands apart from the link and
 * covers the wording of spell slots.
 */
#include "vtt_app/scenes/table/campaign_token_link.h"

#include <gtest/gtest.h>

#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using rules::ContentKind;
using rules::walk_fixtures::buildOf;
using rules::walk_fixtures::classOf;
using rules::walk_fixtures::entryOf;

// The entries are chosen for contrast: a LARGE species against the medium default, a wolf with
// senses against a rat without, and a condition and an item that must not pass for stat blocks.
// The d10 hit die is what gives the level 1 hero a maximum of 10 hit points.
rules::ContentLibrary linkLibrary() {
  return rules::ContentLibrary({
      classOf("fig", "Fighter", R"("hitDie":10)"),
      entryOf(ContentKind::species, "giant", "Giant", R"({"sizes":["LARGE"]})"),
      entryOf(ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","hitPoints":11,"sizes":["SMALL"],
                                                       "senses":{"DARKVISION":60,"TREMORSENSE":10}})"),
      entryOf(ContentKind::monster, "rat", "Rat", R"({"type":"Beast","hitPoints":1})"),
      entryOf(ContentKind::condition, "prone", "Prone", R"({"description":"Down."})"),
      entryOf(ContentKind::item, "torch", "Torch", R"({"category":"GEAR","light":{"bright":20,"dim":20}})"),
  });
}

// An id the library lacks, such as "none", is allowed here and gives a build whose species cannot
// be found. Every call makes a new build object, so two heroes do not share one.
std::shared_ptr<const rules::CharacterBuild> linkBuild(const std::string& species = "giant") {
  return std::make_shared<const rules::CharacterBuild>(
      buildOf(R"({"speciesId":")" + species +
              R"(","classes":[{"classId":"fig","level":1}],"companions":[{"id":"p1","monsterId":"wolf"}]})"));
}

// Owned by u1, the user of the fixture's link, so ownership checks pass for the player without
// further setup.
Character hero() { return Character{.id = "c-hero", .ownerId = "u1", .name = "Hero", .build = linkBuild()}; }

class CampaignTokenLinkTest : public ::testing::Test {
 protected:
  CampaignTokenLink player{{.isGm = false, .ownUserId = "u1"}};
};

TEST_F(CampaignTokenLinkTest, DraftsResolveButAreNotListedAndOwnershipFollowsTheUser) {
  Character draft = hero();
  draft.id = "c-draft";
  draft.draft = true;
  player.showCharacters({hero(), draft});
  player.showMembers({CampaignMember({.userId = "u1", .displayName = "Ann", .role = CampaignRole::player}),
                     CampaignMember({.userId = "g", .displayName = "Gail", .role = CampaignRole::gm})});

  // A draft can be looked up by its id, yet all() and characters() leave it out, so code that
  // lists characters and code that resolves one see different sets.
  ASSERT_NE(player.character("c-draft"), nullptr);
  ASSERT_EQ(player.all().size(), 1u);
  EXPECT_EQ(player.all()[0].id, "c-hero");
  EXPECT_EQ(player.characters(), (std::map<std::string, std::string>{{"c-hero", "Hero"}}));
  // Gail is missing because members() leaves out the GM.
  EXPECT_EQ(player.members(), (std::map<std::string, std::string>{{"u1", "Ann"}}));
  EXPECT_TRUE(player.owns("c-hero"));
  EXPECT_FALSE(player.plays("nobody"));

  // This link has no ownUserId. Playing a character and owning it are separate questions: the GM
  // role settles the first, a matching user id the second.
  CampaignTokenLink gm({.isGm = true});
  gm.showCharacters({hero()});
  EXPECT_TRUE(gm.plays("unknown")) << "the GM plays every character";
  EXPECT_FALSE(gm.owns("c-hero")) << "no signed-in user owns nothing";

  // The token names u1 among its owners, which is enough for a player to run its stat block. The
  // GM runs it without being an owner, and the same token without owners is closed to the player.
  const tabletop::TokenModel given("t1", "Goblin", {0, 0}, {.ownerIds = {"u1"}, .monsterId = "goblin"});
  EXPECT_TRUE(player.givenTo(given));
  EXPECT_TRUE(player.runsStatBlock(given));
  EXPECT_FALSE(gm.givenTo(given));
  EXPECT_TRUE(gm.runsStatBlock(given));
  EXPECT_FALSE(player.runsStatBlock(tabletop::TokenModel("t2", "Goblin", {0, 0}, {.monsterId = "goblin"})));
}

TEST_F(CampaignTokenLinkTest, TheTokenHudReadsTheLinksCharactersMembersConditionsAndNews) {
  Character draft = hero();
  draft.id = "c-draft";
  draft.draft = true;
  // The HUD link is taken while the link is still empty. The later expectations therefore prove
  // that its functions read the link when called and hold no copy from this moment.
  const TokenHudLink hud = player.hudLink();
  int heard = 0;
  const platform::Subscription listening = hud.listen([&] { ++heard; });
  player.showCharacters({hero(), draft});
  player.showMembers({CampaignMember({.userId = "u1", .displayName = "Ann", .role = CampaignRole::player})});
  player.useLibrary(linkLibrary());
  // One notification for each of the three calls above: characters, members and library.
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(hud.plays("c-hero"));
  EXPECT_EQ(hud.members(), (std::map<std::string, std::string>{{"u1", "Ann"}}));
  EXPECT_EQ(tokenHudLinked(tabletop::TokenModel("t1", "Hero", {0, 0}, {.characterId = "c-hero"}), &hud), "c-hero");
  EXPECT_FALSE(tokenHudLinked(tabletop::TokenModel("t2", "Draft", {0, 0}, {.characterId = "c-draft"}), &hud))
      << "a draft counts as unlinked";
  // Of the six library entries one is a condition, so the species, monsters, class and item must
  // have been filtered out.
  const rules::ConditionLibrary conditions = hud.conditions();
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions.at("prone").name, "Prone");
}

TEST_F(CampaignTokenLinkTest, SheetIsDerivedOnlyWhenTheBuildStatesOrFormChange) {
  Character one = hero();
  player.showCharacters({one});
  EXPECT_FALSE(player.sheetOf("c-hero")) << "no library yet";
  EXPECT_EQ(player.tokenCells("c-hero"), 1) << "medium while unknown";
  player.useLibrary(linkLibrary());

  // Three questions that need the sheet follow one another here, and the count of 1 shows that
  // they share a single derivation.
  ASSERT_TRUE(player.sheetOf("c-hero"));
  EXPECT_EQ(player.tokenCells("c-hero"), 2);
  EXPECT_TRUE(player.armorClass("c-hero"));
  EXPECT_EQ(player.derivations(), 1);

  // Current hit points are kept on the character and not in the sheet, so the new value 4 must
  // show while the maximum of 10 comes from the sheet already derived.
  one.currentHp = 4;
  player.showCharacters({one});
  EXPECT_EQ(player.hitPoints("c-hero"), (LinkedHitPoints{.current = 4, .max = 10, .temp = 0}));
  EXPECT_EQ(player.derivations(), 1) << "a hit point change keeps the sheet";

  // The count climbs from 1 to 4 in three steps: the state "rage", then the form "wolf" beside the
  // same state, then another build with the uses unchanged. Reading the sheet after each step
  // ensures that the step has been derived before the next one replaces it.
  one.uses = std::make_shared<const rules::CharacterUses>(rules::CharacterUses({.states = {"rage"}}));
  player.showCharacters({one});
  player.sheetOf("c-hero");
  one.uses = std::make_shared<const rules::CharacterUses>(rules::CharacterUses({.states = {"rage"}, .form = "wolf"}));
  player.showCharacters({one});
  player.sheetOf("c-hero");
  one.build = linkBuild("none");
  player.showCharacters({one});
  EXPECT_EQ(player.tokenCells("c-hero"), 1) << "an unknown species leaves the character medium";
  EXPECT_EQ(player.derivations(), 4) << "states, form and build each derive again";

  // The content is equal to that of the earlier library, but it is a newly made one, and that is
  // enough to derive again.
  player.useLibrary(linkLibrary());
  player.sheetOf("c-hero");
  EXPECT_EQ(player.derivations(), 5) << "a new library derives again";
}

TEST_F(CampaignTokenLinkTest, HitPointsAsThisUserMaySeeThem) {
  Character full = hero();
  full.currentHp = 99;
  Character hidden = hero();
  hidden.id = "c-other";
  // The first value is the status shown for the character itself, the map holds one per companion
  // id. The companion's value is unreadable on purpose, so one record covers a readable and an
  // unreadable status.
  hidden.hpWithheld = rules::HpWithheld("BLOODIED", {{"p1", "nonsense"}});
  Character unread = hidden;
  unread.id = "c-unread";
  unread.hpWithheld = rules::HpWithheld("??", {});
  Character hurtPet = hero();
  hurtPet.id = "c-pet";
  hurtPet.uses = std::make_shared<const rules::CharacterUses>(rules::CharacterUses(
      {.companions = rules::OrderedMap<rules::CompanionUses>(
           std::vector<std::pair<std::string, rules::CompanionUses>>{{"p1", {.hp = 50, .tempHp = 2}}})}));
  player.showCharacters({full, hidden, unread, hurtPet});
  player.useLibrary(linkLibrary());

  // The stored 99 is cut to the sheet's maximum of 10 for display.
  EXPECT_EQ(player.tokenHp("c-hero"), LinkedHp(LinkedNumbers{10, 10})) << "stored hp above the maximum";
  EXPECT_EQ(player.tokenHp("c-other"), LinkedHp(LinkedStatus{tabletop::HpStatus::bloodied}));
  // With a withheld value the exact numbers stay empty even though the sheet could supply a
  // maximum; the token gets the status instead.
  EXPECT_FALSE(player.hitPoints("c-other"));
  EXPECT_FALSE(player.tokenHp("c-unread")) << "an unreadable status shows nothing";
  EXPECT_FALSE(player.tokenHp("nobody"));

  EXPECT_EQ(player.companionTokenHp("c-hero", "p1"), LinkedHp(LinkedNumbers{11, 11})) << "none stored: full";
  // The stored 50 is cut to the wolf's 11, while the 2 temporary hit points are passed on beside
  // the maximum and not added to it.
  EXPECT_EQ(player.companionHitPoints(hurtPet, player.companion("c-pet", "p1")->second),
            (LinkedHitPoints{.current = 11, .max = 11, .temp = 2}))
      << "stored above the stat block's maximum: the maximum";
  EXPECT_FALSE(player.companionTokenHp("c-other", "p1")) << "the companion's own status does not read";
  EXPECT_FALSE(player.companionTokenHp("c-hero", "p9"));
  EXPECT_EQ(player.companionCells(rules::Companion("p1", "wolf")), 1);
  EXPECT_EQ(player.companionCells(rules::Companion("p2", "bear")), 1) << "unknown monster: medium";
}

TEST_F(CampaignTokenLinkTest, SetCurrentHpClampsToTheSheetAndSaves) {
  std::vector<Character> saved;
  CampaignTokenLink link({.isGm = false, .ownUserId = "u1", .save = [&](const Character& c) { saved.push_back(c); }});
  Character one = hero();
  one.tempHp = 3;
  link.showCharacters({one});
  // The maximum comes from the sheet, so before a library arrives there is nothing to clamp
  // against and the call must leave the character unsaved.
  link.setCurrentHp("c-hero", 5);
  EXPECT_TRUE(saved.empty()) << "without a sheet nothing is saved";
  link.useLibrary(linkLibrary());
  // Below zero becomes 0, above the maximum becomes 10, and a value in range is kept. The
  // temporary hit points must come through each save untouched.
  for (const auto& [asked, kept] : std::vector<std::pair<int, int>>{{-5, 0}, {50, 10}, {7, 7}}) {
    link.setCurrentHp("c-hero", asked);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().currentHp, kept) << asked;
    EXPECT_EQ(saved.back().tempHp, 3);
  }
  // The count stays at the three saves of the loop, so an unknown id is ignored.
  link.setCurrentHp("nobody", 1);
  EXPECT_EQ(saved.size(), 3u);
}

TEST_F(CampaignTokenLinkTest, LibraryLookupsAndConditionIcons) {
  CampaignTokenLink link({});
  EXPECT_EQ(link.monster("wolf"), nullptr);
  EXPECT_TRUE(link.conditions().empty());
  link.useLibrary(linkLibrary());
  ASSERT_NE(link.monster("wolf"), nullptr);
  EXPECT_EQ(link.monster("prone"), nullptr) << "a condition is no stat block";
  EXPECT_EQ(link.monsterSenses("wolf"), (LinkedSenses{.darkvision = 60, .tremorsense = 10}));
  EXPECT_FALSE(link.monsterSenses("rat")) << "no senses at all";
  EXPECT_EQ(link.contentName("torch"), "Torch");
  ASSERT_EQ(link.conditions().size(), 1u);
  EXPECT_EQ(link.conditions().at("prone").name(), "Prone");
  // This replaces the first library. The icon is asked of ConditionBadges itself and not of the
  // link, so it is held outside the link and dispose has to take it back; otherwise it would
  // outlive the campaign.
  link.useLibrary(rules::ContentLibrary({entryOf(ContentKind::condition, "hexed", "Hexed", R"({"icon":"flame"})")}));
  EXPECT_EQ(ConditionBadges::iconFor("hexed"), icons::flame) << "the library's icon is in force";
  link.dispose();
  EXPECT_EQ(ConditionBadges::iconFor("hexed"), std::nullopt) << "released with the link";
}

TEST_F(CampaignTokenLinkTest, LightAndWildShapeOffersComeFromTheSheet) {
  Character carrier = hero();
  carrier.build = std::make_shared<const rules::CharacterBuild>(buildOf(
      R"({"classes":[{"classId":"fig","level":1}],"items":[{"itemId":"torch","quantity":1}],"knownForms":["wolf","gone"]})"));
  // The carrier keeps the id "c-hero", so "c-carrier" is unknown while "c-hero" fails just for
  // want of a library. Both cases give no value, which differs from an empty list of offers.
  player.showCharacters({carrier});
  EXPECT_FALSE(player.lightSources("c-carrier")) << "unknown character";
  EXPECT_FALSE(player.lightSources("c-hero")) << "no library";
  player.useLibrary(linkLibrary());
  const auto offers = player.lightSources("c-hero");
  ASSERT_TRUE(offers);
  ASSERT_EQ(offers->size(), 1u);
  EXPECT_EQ((*offers)[0].detail, "20/20 ft");
  EXPECT_TRUE((*offers)[0].usable);
  EXPECT_FALSE(player.wildShape("c-hero")) << "no form rules and not in a form";

  // Being in a form is enough to get an offer although the build has no form rules, since the
  // character must be able to see and leave the form. Of the known forms "wolf" and "gone" the
  // library has the first alone.
  carrier.uses = std::make_shared<const rules::CharacterUses>(rules::CharacterUses({.form = "wolf"}));
  player.showCharacters({carrier});
  const auto shape = player.wildShape("c-hero");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->forms, (std::vector<std::pair<std::string, std::string>>{{"wolf", "Wolf"}}))
      << "unknown ids skipped";
  EXPECT_EQ(shape->current, "Wolf");
}

TEST_F(CampaignTokenLinkTest, WaitingNotifiesOnlyOnChange) {
  int told = 0;
  const platform::Subscription listening = player.listen([&] { ++told; });
  player.showWaiting({"c-hero"});
  player.showWaiting({"c-hero"});
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(player.waitsForInitiative("c-hero"));
  player.dispose();
  // The empty set differs from the one shown before, so without dispose this call would raise the
  // count to 2.
  player.showWaiting({});
  EXPECT_EQ(told, 1) << "a disposed link tells nobody";
}

// Level 0 is worded as a cantrip, and a free cast drops its level from the text. Pact slots keep
// the level and add the word "pact".
TEST(CastSourceTest, NamesTheSlot) {
  EXPECT_EQ(castSource({.level = 0}), "Cantrip");
  EXPECT_EQ(castSource({.level = 2, .free = true}), "Without a slot");
  EXPECT_EQ(castSource({.level = 3, .pact = true}), "3rd-level pact slot");
  EXPECT_EQ(castSource({.level = 1}), "1st-level slot");
}

}  // namespace
}  // namespace app
