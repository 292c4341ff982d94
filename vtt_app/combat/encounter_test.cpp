// The encounter model, the new entries' wire form and the sentences of the initiative order, as tables.
#include "vtt_app/combat/encounter.h"

#include <gtest/gtest.h>

#include "vtt_app/combat/encounter_commands.h"
#include "vtt_app/combat/initiative_float.h"
#include "vtt_app/combat/initiative_panel.h"
#include "vtt_app/combat/initiative_roll.h"

namespace app {
namespace {

// Three entries that differ in what they lack: Wren and the ogre have a token and an initiative,
// while the lair has neither, is hidden and has a modifier of 0. The active id is a parameter, so
// a test can leave it out or name an entry that does not exist.
protocol::EncounterDto orderDto(std::optional<std::string> active = "e2", std::int64_t round = 2) {
  return protocol::EncounterDto("enc-1", "s1", round, true, std::move(active),
                                {protocol::EncounterEntryDto("e1", "t1", "Wren", 18, 3),
                                 protocol::EncounterEntryDto("e2", "t2", "Ogre", 9, -1),
                                 protocol::EncounterEntryDto("e3", std::nullopt, "Lair", std::nullopt, 0, true)});
}

TEST(Encounter, FromTheRecordInItsOrderWithEveryField) {
  const Encounter encounter = Encounter::fromDto(orderDto());
  ASSERT_EQ(encounter.entries().size(), 3u);
  EXPECT_EQ(encounter.entries()[0].name, "Wren");
  EXPECT_EQ(encounter.entries()[1].name, "Ogre") << "never sorted: the service's order";
  // Compared as a whole, so an initiative or token id read as something other than none, or a
  // modifier of 0 turned into none, would show.
  EXPECT_EQ(encounter.entries()[2], (Combatant{.id = "e3", .tokenId = std::nullopt, .name = "Lair",
                                               .initiative = std::nullopt, .modifier = 0, .hidden = true}));
  EXPECT_EQ(encounter.id(), "enc-1");
  EXPECT_EQ(encounter.sceneId(), "s1");
  EXPECT_EQ(encounter.round(), 2);
  EXPECT_TRUE(encounter.started());
  ASSERT_NE(encounter.active(), nullptr);
  EXPECT_EQ(encounter.active()->name, "Ogre");
  EXPECT_EQ(encounter.entryForToken("t1")->id, "e1");
  // An unknown token gives null and not the token-less lair entry.
  EXPECT_EQ(encounter.entryForToken("t9"), nullptr);
  EXPECT_EQ(encounter.entryById(std::nullopt), nullptr) << "no id: none, though entries exist";
  EXPECT_EQ(Encounter::fromDto(orderDto(std::nullopt)).active(), nullptr);
  // The active id is kept as given even when no entry has it; looking it up then gives null, so
  // callers must check `active` even in a started encounter.
  EXPECT_EQ(Encounter::fromDto(orderDto("gone")).active(), nullptr);
}

TEST(Encounter, EqualOnlyWithEveryFieldAndEveryEntryEqual) {
  const Encounter base = Encounter::fromDto(orderDto());
  EXPECT_EQ(base, Encounter::fromDto(orderDto()));
  // Equal values must hash alike. For the unequal ones below only the comparison is checked,
  // because two different values may share a hash.
  EXPECT_EQ(std::hash<Encounter>{}(base), std::hash<Encounter>{}(Encounter::fromDto(orderDto())));
  std::vector<Combatant> changed = base.entries();
  // Changes one number deep inside the list, 9 to 10, to show that the comparison reaches into the
  // entries.
  changed[1].initiative = 10;
  // Each one differs from `base` in a single constructor argument, so a field left out of the
  // comparison fails its own row. The entries appear twice: once with a changed value, once as an
  // empty list.
  const std::vector<Encounter> others = {
      Encounter(base.id(), base.sceneId(), base.round(), base.activeEntryId(), changed, base.started()),
      Encounter(base.id(), base.sceneId(), 3, base.activeEntryId(), base.entries(), base.started()),
      Encounter(base.id(), base.sceneId(), base.round(), "e1", base.entries(), base.started()),
      Encounter(base.id(), base.sceneId(), base.round(), base.activeEntryId(), base.entries(), false),
      Encounter("enc-2", base.sceneId(), base.round(), base.activeEntryId(), base.entries(), base.started()),
      Encounter(base.id(), "s2", base.round(), base.activeEntryId(), base.entries(), base.started()),
      Encounter(base.id(), base.sceneId(), base.round(), base.activeEntryId(), {}, base.started())};
  for (const Encounter& other : others) EXPECT_NE(base, other);
}

TEST(NewCombatant, LeavesAbsentValuesOutAndSendsHiddenOnlyWhenTrue) {
  struct Case {
    NewCombatant entry;
    // Dumped text, which also fixes the order of the keys: token id, name, modifier, hidden.
    std::string json;
  };
  // The first row has only a token id, so an unset modifier and a false `hidden` leave no key at
  // all; the second shows that a modifier of 0 is kept.
  const std::vector<Case> cases = {
      {{.tokenId = "t1"}, R"({"tokenId":"t1"})"},
      {{.hidden = true, .modifier = 0, .name = "Lair"}, R"({"name":"Lair","modifier":0,"hidden":true})"},
      {{.modifier = -2, .name = "Unnamed token", .tokenId = "t2"}, R"({"tokenId":"t2","name":"Unnamed token","modifier":-2})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry.toJson().dump(), c.json);
}

TEST(NewCombatant, OfATokenNamesOnlyBlankTokensAndTakesTheLinkedModifier) {
  // Each hook knows a single id and gives none for others, so a modifier in the result proves
  // which hook was asked and with which id.
  const CombatLinks links{.initiative = [](const std::string& id) { return id == "c-wren" ? std::optional(3) : std::nullopt; },
                          .monsterInitiative = [](const std::string& id) {
                            return id == "ogre" ? std::optional(-1) : std::nullopt;
                          }};
  const tabletop::TokenModel hero("t1", "Wren", {0, 0}, {.characterId = "c-wren"});
  // Two spaces count as blank, the same as an empty name.
  const tabletop::TokenModel blank("t2", "  ", {0, 0}, {.monsterId = "ogre"});
  const tabletop::TokenModel stray("t3", "Ghost", {0, 0}, {.monsterId = "not-in-library"});
  // Wren's name is absent from the expected entry, because only a blank token gets one.
  EXPECT_EQ(newCombatantOf(hero, links), (NewCombatant{.modifier = 3, .tokenId = "t1"}));
  EXPECT_EQ(newCombatantOf(blank, links), (NewCombatant{.modifier = -1, .name = "Unnamed token", .tokenId = "t2"}));
  EXPECT_EQ(newCombatantOf(stray, links), (NewCombatant{.tokenId = "t3"})) << "no monster: no modifier key";
  // Hooks that are not set are skipped, not called, so the character's token simply has no
  // modifier.
  EXPECT_EQ(newCombatantOf(hero, CombatLinks{}), (NewCombatant{.tokenId = "t1"}));
}

TEST(InitiativeRefusal, ThePlayersSentencesAndTheGmsWithTheSubject) {
  const protocol::Problem conflict("CONFLICT", "That token is already in the order.");
  const protocol::Problem forbidden("FORBIDDEN", "Not yours");
  struct Case {
    std::optional<protocol::Problem> problem;
    bool adding;
    // None addresses the player about their own entry; a given subject, even a blank one, selects
    // the GM's wording.
    std::optional<std::string> subject;
    QString text;
  };
  // The conflict sentence belongs to a player being added: when setting, the same problem gets the
  // general sentence. In the GM's wording the service's message follows a colon, and without a
  // problem the colon goes too.
  const std::vector<Case> cases = {
      {conflict, true, std::nullopt, "You're already in the initiative order."},
      {forbidden, true, std::nullopt, "Couldn't add you to the initiative order. Ask the GM to add you."},
      {std::nullopt, true, std::nullopt, "Couldn't add you to the initiative order. Ask the GM to add you."},
      {conflict, false, std::nullopt, "Couldn't set your initiative. Ask the GM to set it."},
      {forbidden, true, std::string("  "), "Couldn't add the token to the initiative order: Not yours"},
      {std::nullopt, false, std::string("Ogre"), "Couldn't set Ogre's initiative"},
      {forbidden, false, std::string("Ogre"), "Couldn't set Ogre's initiative: Not yours"},
  };
  for (const Case& c : cases) EXPECT_EQ(initiativeRefusal(c.problem, c.adding, c.subject), c.text);
}

TEST(InitiativeChip, LabelAndSpokenTextByState) {
  struct Case {
    InitiativeState state;
    QString label, spoken;
  };
  // Started decides first: round 0 is not shown before the start. Once started, the round is shown
  // and the name follows only if there is one, so the last row is just "Round 3".
  const std::vector<Case> cases = {
      {{.activeName = std::nullopt, .round = 0, .started = false}, "Not started", "Initiative order, not started"},
      {{.activeName = "Ogre", .round = 2, .started = true}, "Round 2 \u00b7 Ogre", "Initiative order, round 2, Ogre's turn"},
      {{.activeName = std::nullopt, .round = 3, .started = true}, "Round 3", "Initiative order, round 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(initiativeChipLabel(c.state), c.label);
    EXPECT_EQ(initiativeChipSpoken(c.state), c.spoken);
  }
}

TEST(InitiativePanelCandidates, PlayersOthersAndHiddenOthersWithTheirTooltips) {
  // Wren counts as a player's token through her character id and the wolf through its companion
  // link. Each of the other four is kept out of the ordinary candidates by one property: hidden,
  // dead, 0 hit points or the map layer.
  const std::vector<tabletop::TokenModel> tokens = {
      tabletop::TokenModel("hero", "Wren", {0, 0}, {.characterId = "c1"}),
      tabletop::TokenModel("wolf", "Wolf", {0, 0}, {.companion = tabletop::TokenCompanion{"c1", "w1"}}),
      tabletop::TokenModel("lurker", "Lurker", {0, 0}, {.visibility = tabletop::TokenVisibility::gmOnly}),
      tabletop::TokenModel("dead", "Fallen", {0, 0}, {.dead = true}),
      tabletop::TokenModel("zero", "Downed", {0, 0}, {.currentHp = 0}),
      tabletop::TokenModel("map-prop", "Statue", {0, 0}, {.layer = tabletop::SceneLayer::map}),
  };
  // Leaves open only the name and the tokens, which are what the tooltips depend on.
  const auto scene = [](std::string name, std::vector<tabletop::TokenModel> held) {
    return tabletop::SceneModel("s1", std::move(name), tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000),
                                tabletop::GridConfiguration(tabletop::GridSettings{.cellSize = 50}),
                                tabletop::SceneContents{.tokens = std::move(held)});
  };
  // The empty name makes the tooltips say "this scene" where they would otherwise name it.
  const tabletop::SceneModel crypt = scene("", tokens);
  const auto ids = [](const std::vector<tabletop::TokenModel>& found) {
    std::vector<std::string> out;
    for (const tabletop::TokenModel& token : found) out.push_back(token.id());
    return out;
  };
  EXPECT_EQ(ids(playerTokens(crypt)), (std::vector<std::string>{"hero", "wolf"}));
  EXPECT_TRUE(otherTokens(crypt).empty()) << "the dead, the downed and the hidden are no candidates";
  // Being hidden is the only thing that may be wrong with a token here: the dead, the downed and
  // the map's statue are not listed.
  EXPECT_EQ(ids(hiddenOthers(crypt)), (std::vector<std::string>{"lurker"}));
  EXPECT_EQ(addOthersTooltip(crypt), "Only hidden monsters on this scene: select them to add them");
  EXPECT_EQ(addPlayersTooltip(crypt), "Add every character token on this scene");
  std::vector<tabletop::TokenModel> more = tokens;
  // Visible and with 7 hit points, it is the first ordinary candidate, so the tooltip changes from
  // the hint about hidden monsters to the offer to add.
  more.push_back(tabletop::TokenModel("gob", "Goblin", {0, 0}, {.currentHp = 7}));
  EXPECT_EQ(addOthersTooltip(scene("Crypt", more)), "Add every monster and NPC token shown on Crypt");
  // With no tokens at all, hidden ones included, the tooltip says there are none and gives no hint
  // to select any.
  EXPECT_EQ(addOthersTooltip(scene("Crypt", {})), "No monster or NPC tokens on Crypt");
  EXPECT_EQ(addPlayersTooltip(scene("Crypt", {})), "No player tokens on Crypt");
}

TEST(InitiativePanelToasts, AddedCountsByButton) {
  // The flag stands for the players' button. For the other button the plural is a phrase of its
  // own, "monsters & NPCs", and not the singular with an added letter.
  EXPECT_EQ(addedToast(true, 1), "Added 1 player");
  EXPECT_EQ(addedToast(true, 3), "Added 3 players");
  EXPECT_EQ(addedToast(false, 1), "Added 1 monster or NPC");
  EXPECT_EQ(addedToast(false, 2), "Added 2 monsters & NPCs");
}

TEST(CharacterTokenOn, PrefersASelectedTokenAndKeepsToTheTokenLayer) {
  // The map-layer token comes first in the list and has the right character, so a search that
  // ignored the layer would return it.
  const tabletop::SceneModel scene(
      "s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000),
      tabletop::GridConfiguration(tabletop::GridSettings{.cellSize = 50}),
      tabletop::SceneContents{.tokens = {tabletop::TokenModel("map-wren", "Wren", {0, 0},
                                                              {.layer = tabletop::SceneLayer::map, .characterId = "c1"}),
                                         tabletop::TokenModel("first", "Wren", {0, 0}, {.characterId = "c1"}),
                                         tabletop::TokenModel("second", "Wren", {0, 0}, {.characterId = "c1"}),
                                         tabletop::TokenModel("other", "Bram", {0, 0}, {.characterId = "c2"})}});
  // "other" is selected first but belongs to c2 and is passed over; "second" is selected and wins
  // over "first", which stands earlier in the scene.
  EXPECT_EQ(characterTokenOn(&scene, "c1", {"other", "second"}), "second");
  EXPECT_EQ(characterTokenOn(&scene, "c1", {"map-wren"}), "first") << "a selected token on another layer is passed over";
  EXPECT_EQ(characterTokenOn(&scene, "c3", {}), std::nullopt);
  // Without a scene the selection alone is not enough: the selected id is not returned unchecked.
  EXPECT_EQ(characterTokenOn(nullptr, "c1", {"first"}), std::nullopt);
}

}  // namespace
}  // namespace app
