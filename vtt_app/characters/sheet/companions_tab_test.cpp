/*
 * Checks the Companions tab from plain values: rows are built by hand, given to a page with
 * setInputs, and the resulting widgets are found by object name and read. What a viewer may do is
 * expressed by which callbacks are set, so one test passes few callbacks and another passes the
 * editor's. The functions beside the page, such as the add refusals, showsKnownForms and
 * offeredMonsters, are called directly, without a page.
 */
#include "vtt_app/characters/sheet/companions_tab.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>

#include "base/json.h"
#include "vtt_app/characters/sheet/companion_actions.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

// The id doubles as the key, and each monster is small with a challenge rating of 1/4. The subline
// expected below, "CR 1/4 · Small beast", comes from these values, so changing them here breaks
// that test.
rules::ContentEntry tabMonster(const std::string& id, const std::string& name, const char* type = "Beast", int hp = 11) {
  return rules::ContentEntry::fromJson(base::Json{{"id", id},
                                                  {"source", "SRD_5_2"},
                                                  {"kind", "MONSTER"},
                                                  {"key", id},
                                                  {"name", name},
                                                  {"data", {{"type", type}, {"challengeRating", "1/4"}, {"hitPoints", hp},
                                                            {"sizes", {"SMALL"}}}}});
}

CompanionRow tabCompanion(const std::string& id, std::optional<rules::ContentEntry> monster,
                          std::optional<rules::CompanionUses> uses = std::nullopt) {
  // Designated initialisers run in order, so monster->id() is read before the entry is moved into
  // the row. Without an entry the companion points at "gone", an id with no stat block behind it.
  return {.companion = rules::Companion(id, monster ? monster->id() : "gone"), .monster = std::move(monster), .uses = uses};
}

std::vector<QString> menuLabels(const QWidget& page, const QString& key) {
  std::vector<QString> labels;
  auto* menu = page.findChild<BrindleMenuButton*>(key);
  // A page without the button gives an empty list, the same as a button whose menu is empty.
  if (!menu) return labels;
  for (const BrindleMenuEntry& entry : menu->menu().entries()) {
    // Entries for which brindleMenuItemOf gives null are left out, so expectations name the labels
    // of items only.
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) labels.push_back(item->label);
  }
  return labels;
}

const rules::WildShapeEffect& tabWildShape() {
  // Static because callers get a reference to it. Its one table row starts at level 2, which the
  // level 1 and level 2 checks of showsKnownForms rely on.
  static const rules::WildShapeEffect effect = rules::sheet_test::effectOf<rules::WildShapeEffect>(
      R"({"type":"wildShape","table":[{"level":2,"known":2,"maxCr":"1/4","fly":false}]})");
  return effect;
}

TEST(CompanionRows, HurtSublineAndHitPoints) {
  const rules::ContentEntry wolf = tabMonster("wolf", "Wolf");
  struct Case {
    const char* what;
    std::optional<rules::CompanionUses> uses;
    bool hurt;
    int hp;
  };
  // Without uses the row falls back to the monster's 11 hit points. {11, 1} counts as hurt though
  // its hit points are full: one temporary point is enough.
  for (const Case& each : {Case{"never hurt", std::nullopt, false, 11}, Case{"at full", rules::CompanionUses{11, 0}, false, 11},
                           Case{"one temporary", rules::CompanionUses{11, 1}, true, 11},
                           Case{"wounded", rules::CompanionUses{4, 0}, true, 4}}) {
    SCOPED_TRACE(each.what);
    const CompanionRow row = tabCompanion("c1", wolf, each.uses);
    EXPECT_EQ(row.hurt(), each.hurt);
    EXPECT_EQ(row.hp(), each.hp);
  }
  CompanionRow placed = tabCompanion("c1", wolf);
  placed.onTable = true;
  placed.baseName = QStringLiteral("Wolf of the SRD");
  EXPECT_EQ(placed.subline(), "Wolf of the SRD · CR 1/4 · Small beast · On the table");
  const CompanionRow missing = tabCompanion("c2", std::nullopt);
  // Without a monster the subline is this one text, and the maximum is none rather than 0.
  EXPECT_EQ(missing.subline(), "Stat block missing");
  EXPECT_EQ(missing.maxHp(), std::nullopt);
}

TEST(CompanionsPage, AReadOnlyViewerSeesRowsAndOpenStatBlockOnly) {
  SheetCompanionsPage page;
  // Only onOpen is set, so this input has no way to add, act or change hit points. The page must
  // still show the numbers but leave out the controls for them.
  page.setInputs({.characterName = "Wren",
                  .rows = {tabCompanion("c1", tabMonster("wolf", "Wolf"), rules::CompanionUses{4, 2})},
                  .onOpen = [](const CompanionRow&) {}},
                 std::nullopt);
  EXPECT_EQ(page.findChild<QWidget*>("add-companion"), nullptr);
  EXPECT_EQ(page.findChild<QWidget*>("known-forms"), nullptr);
  EXPECT_EQ(page.findChild<QWidget*>("companion-hp-edit-c1"), nullptr) << "not pressable";
  auto* hp = page.findChild<QLabel*>("companion-hp-c1");
  ASSERT_NE(hp, nullptr);
  // Uses of {4, 2} against a maximum of 11: 4 current out of 11, with the 2 temporary points shown
  // apart.
  EXPECT_THAT(hp->text().toStdString(), testing::HasSubstr("4 / 11"));
  EXPECT_THAT(hp->text().toStdString(), testing::HasSubstr("+2"));
  EXPECT_THAT(menuLabels(page, "companion-menu-c1"), testing::ElementsAre("Open stat block"));
}

TEST(CompanionsPage, EditorsGetTheMenuTheHitPointsAndTheLimitOfTen) {
  std::vector<CompanionRow> rows;
  // Eight unhurt rows, one hurt and one without a stat block make exactly 10, which reaches
  // kMaxCompanions and so produces the refusal. With one row fewer, addRefusal would be none.
  for (int i = 0; i < 8; ++i) rows.push_back(tabCompanion("c" + std::to_string(i), tabMonster("wolf", "Wolf")));
  rows.push_back(tabCompanion("hurt", tabMonster("wolf", "Wolf"), rules::CompanionUses{3, 0}));
  rows.push_back(tabCompanion("lost", std::nullopt));
  SheetCompanionsPage page;
  page.setInputs({.characterName = "Wren",
                  .rows = rows,
                  .onOpen = [](const CompanionRow&) {},
                  .onAdd = [] {},
                  .onAction = [](const CompanionRow&, CompanionAction) {},
                  .onHitPoints = [](const CompanionRow&, HpChange, int) {},
                  .viewerOwns = true,
                  .addRefusal = companionAddRefusal("Wren", rows.size())},
                 std::nullopt);
  auto* add = page.findChild<SheetAddButton*>("add-companion");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->spec().disabledReason, QStringLiteral("Wren has 10 companions, the most a character can have."));
  // c0 has no uses and so is not hurt, which leaves out "Summon again"; the row at 3 of 11 gets
  // it.
  EXPECT_THAT(menuLabels(page, "companion-menu-c0"), testing::ElementsAre("Open stat block", "Edit…", "Remove"));
  EXPECT_THAT(menuLabels(page, "companion-menu-hurt"), testing::ElementsAre("Open stat block", "Edit…", "Summon again", "Remove"));
  // A companion whose stat block is gone can only be removed, shows no hit points and does not open.
  EXPECT_THAT(menuLabels(page, "companion-menu-lost"), testing::ElementsAre("Remove"));
  EXPECT_EQ(page.findChild<QWidget*>("companion-hp-lost"), nullptr);
  EXPECT_FALSE(page.findChild<BrindlePress*>("companion-row-lost")->isEnabledPress());
  EXPECT_EQ(page.findChild<QLabel*>("companion-lost-subline")->text(), "Stat block missing");
  EXPECT_NE(page.findChild<QWidget*>("companion-hp-edit-hurt"), nullptr);
  // One below the limit gives no refusal.
  EXPECT_EQ(companionAddRefusal("Wren", 9), std::nullopt);
}

TEST(CompanionsPage, KnownFormsCountAgainstTheRulesAndOnlyTheGmPassesTheLimit) {
  // Without wild shape but knowing two forms: "2 of 0" in the warning colour, and a player cannot add more.
  for (const bool gm : {false, true}) {
    SCOPED_TRACE(gm);
    SheetCompanionsPage page;
    // No FormRules are passed, so the allowed number is 0 while two rows exist. The section must
    // state the mismatch instead of hiding the forms.
    page.setInputs({.characterName = "Wren", .rows = {}},
                   SheetKnownForms{.characterName = "Wren",
                                         .rows = {{.monsterId = "wolf", .monster = tabMonster("wolf", "Wolf")},
                                                  {.monsterId = "gone"}},
                                         .viewerIsGm = gm,
                                         .onAdd = [] {},
                                         .onRemove = [](const KnownFormRow&) {}});
    auto* note = page.findChild<QLabel*>("known-forms-note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "2 of 0");
    EXPECT_THAT(note->styleSheet().toStdString(), testing::HasSubstr("#fff6c9c4"));
    auto* add = page.findChild<SheetAddButton*>("add-form");
    ASSERT_NE(add, nullptr);
    // The note is the same for both viewers, but only the player's button carries a reason; for
    // the GM it stays none.
    EXPECT_EQ(add->spec().disabledReason,
              gm ? std::nullopt : std::optional<QString>("Wren knows 2 of 0 forms. Remove one to learn another."));
    EXPECT_THAT(menuLabels(page, "known-form-menu-gone"), testing::ElementsAre("Remove"));
    EXPECT_EQ(page.findChild<QLabel*>("known-form-gone-subline")->text(), "Stat block missing");
  }
  EXPECT_FALSE(showsKnownForms(std::nullopt, 0));
  // A table row for the level shows the section even with nothing learned yet.
  EXPECT_TRUE(showsKnownForms(rules::FormRules(2, tabWildShape(), std::nullopt), 0));
  EXPECT_FALSE(showsKnownForms(rules::FormRules(1, tabWildShape(), std::nullopt), 0)) << "no row at level 1";
}

TEST(CompanionOffers, FormsAreBeastsByWholeWordAndReasonsNameTheProblem) {
  // The types exercise the word match: "Beast" and the plural "BEASTS" count in any letter case,
  // while "beastly" merely starts with the word and is left out, like "fiend".
  const rules::ContentLibrary library({tabMonster("wolf", "Wolf"), tabMonster("rats", "Swarm of Rats", "swarm of tiny BEASTS"),
                                       tabMonster("thing", "Thing", "beastly"), tabMonster("imp", "Imp", "fiend"),
                                       tabMonster("bear", "Bear", "Beast")});
  std::vector<std::string> beasts;
  for (const rules::ContentEntry& entry : offeredMonsters(library, nullptr, true)) beasts.push_back(entry.name());
  // The library lists the wolf first and the bear last, so this order also shows that the result
  // is sorted by name.
  EXPECT_THAT(beasts, testing::ElementsAre("Bear", "Swarm of Rats", "Wolf"));
  EXPECT_EQ(offeredMonsters(library, nullptr, false).size(), 5u);

  // The viewer's homebrew joins the list; its entry of an id the library has takes that entry's place.
  rules::ContentEntry ownWolf = tabMonster("wolf", "Grey Wolf");
  // Five library entries and two homebrew ones give six names, since both sides have the id
  // "wolf". Sorting uses the name of the entry that won, which puts Grey Wolf between Bear and
  // Imp.
  const rules::ContentLibrary homebrew({ownWolf, tabMonster("sprite", "Moss Sprite", "fey")});
  std::vector<std::string> offered;
  for (const rules::ContentEntry& entry : offeredMonsters(library, &homebrew, false)) offered.push_back(entry.name());
  EXPECT_THAT(offered, testing::ElementsAre("Bear", "Grey Wolf", "Imp", "Moss Sprite", "Swarm of Rats", "Thing"));
}

}  // namespace
}  // namespace app::characters
