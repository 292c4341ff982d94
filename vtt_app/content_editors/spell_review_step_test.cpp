/*
 * Feeds JSON spells to the wizard's review page and compares the widgets that come out with the
 * expected sample lines, gap rows and kept or remade parts. A test lays its own keys over a shared
 * base spell, opens the page in a host and reads it back through object names such as
 * `sample-roll-3`, so renaming a widget in the page breaks these tests. Edits go through the
 * host's controller, either by `setName` or by changing `data()` and then calling `touched()`. The
 * picture tests check nothing and are skipped unless a snapshot folder is set.
 */
#include "vtt_app/content_editors/spell_review_step.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "testing/widget_snapshot.h"
#include "vtt_app/content/content_card.h"
#include "vtt_app/content_editors/spell_page_test_support.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::SpellStep;

// Has no `level`, so each test that builds on it gives its own. The gap test relies on
// `castingTime` being here: erasing it is what makes the missing row appear.
const char* const kReviewBase = R"({"school": "EVOCATION", "castingTime": "Action", "range": "120 feet",
    "verbal": true, "somatic": true, "duration": "Instantaneous", "description": "A streak of flame.",
    "classes": ["wizard"]})";

// Overlays `extra` key by key at the top level without merging deeper: `{"level": 3}` is added, a
// `range` replaces "120 feet", and a `roll` has to be given whole.
Json reviewSpell(const char* extra) {
  Json data = Json::parse(kReviewBase);
  const Json more = Json::parse(extra);
  for (auto& [key, value] : more.items()) data[key] = value;
  return data;
}

// The review page.
struct ReviewPageHost : SpellPageHost {
  ReviewPageHost(const Json& data, const QString& name, QSize size = {760, 1000})
      : SpellPageHost(data, SpellStep::review, size, name) {}
  // Settles first so that the widgets are there to be found. The names keep the order in which the
  // search meets them, and callers compare them as a list, so the lowest level's box has to come
  // before the highest's.
  QStringList sampleKeys() {
    settle();
    QStringList keys;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      if (widget->objectName().startsWith(QStringLiteral("sample-roll-"))) keys << widget->objectName();
    }
    return keys;
  }
  // The wait keeps the event loop running for a quarter of a second, so pending layout and
  // painting can finish before the picture is taken.
  void snap(const QString& name) {
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }
};

TEST(SpellReviewStep, SamplesAtTheLowestAndHighestLevels) {
  struct Case {
    const char* data;
    QStringList keys;
    QStringList firstBox;
  };
  // A cantrip is sampled by character level, 1 and 17, and a levelled spell by the level it is
  // cast at, from its own up to 9. A 9th-level spell has both ends at 9 and must give one box, not
  // two. The sample caster's numbers show up as +5 on the attack, DC 13 on the save and + 3 where
  // `addModifier` is set.
  const Case cases[] = {
      {R"({"level": 0, "roll": {"kind": "RANGED_ATTACK", "damage": [{"expression": "1d10", "damageType": "FIRE"}],
          "scaling": [{"at": 5, "damage": [{"expression": "2d10"}]}, {"at": 17, "damage": [{"expression": "4d10"}]}]}})",
       {"sample-roll-1", "sample-roll-17"},
       {"At character level 1", "Spell attack +5", "1d10 Fire"}},
      {R"({"level": 3, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF",
          "damage": [{"expression": "8d6", "damageType": "FIRE"}]}})",
       {"sample-roll-3", "sample-roll-9"},
       {"Cast at 3rd level", "DC 13 Dexterity save · half on a success", "8d6 Fire"}},
      {R"({"level": 9, "roll": {"kind": "HEALING", "damage": [{"expression": "4d8"}], "addModifier": true}})",
       {"sample-roll-9"},
       {"Cast at 9th level", "Heal 4d8 + 3"}},
  };
  for (const Case& c : cases) {
    ReviewPageHost host(reviewSpell(c.data), QStringLiteral("Sample"));
    EXPECT_EQ(host.sampleKeys(), c.keys) << c.data;
    // The texts are compared for the lowest sample, the first key; the higher one is checked by
    // its presence in `keys`.
    EXPECT_EQ(host.texts(c.keys.front()), c.firstBox) << c.data;
    EXPECT_NE(host.find(QStringLiteral("content-card-preview")), nullptr);
  }

  // Without a `roll` there is nothing to sample, so the page must drop the boxes and also the word
  // "Rolled".
  ReviewPageHost none(reviewSpell(R"({"level": 1})"), QStringLiteral("Light"));
  EXPECT_TRUE(none.sampleKeys().isEmpty());
  EXPECT_FALSE(none.says(QStringLiteral("Rolled")));
}

TEST(SpellReviewStep, TheEffectDieNumbersTheRollAndItsEffects) {
  // With an effect die the spell's own roll takes number 1 and the effects follow in their order:
  // Orange is 2 and Indigo is 3, which fills the 1d3. A DAMAGE effect shows its dice, a TEXT
  // effect its words.
  ReviewPageHost host(reviewSpell(R"({"level": 7, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF",
      "damage": [{"expression": "10d6", "damageType": "FIRE"}], "name": "Red", "effectDie": "1d3",
      "effects": [{"name": "Orange", "kind": "DAMAGE", "damage": [{"expression": "10d6", "damageType": "ACID"}]},
                  {"name": "Indigo", "kind": "TEXT", "text": "Restrained"}]}})"),
                      QStringLiteral("Prismatic Spray"));
  EXPECT_EQ(host.texts(QStringLiteral("sample-roll-7")),
            (QStringList{"Cast at 7th level", "Roll 1d3 to pick an effect", "1", "DC 13 Dexterity save · half on a success",
                         "10d6 Fire", "2", "Orange", "10d6 Acid", "3", "Indigo", "Restrained"}));
  EXPECT_NE(host.find(QStringLiteral("sample-effect-die")), nullptr);
}

TEST(SpellReviewStep, GapRowsGoToTheirStepAndUnreadableDataShowsOnlyThem) {
  Json lacking = reviewSpell(R"({"level": 1})");
  lacking.erase("castingTime");
  ReviewPageHost host(lacking, QStringLiteral("Blank"));
  // The row is found by its gap's text, which is part of its object name.
  auto* casting = qobject_cast<BrindlePress*>(host.find(QStringLiteral("review-gap-No casting time")));
  ASSERT_NE(casting, nullptr);
  casting->press();
  host.settle();
  // Comparing with a whole one-element list also catches a press that reports its step twice.
  EXPECT_EQ(host.wentTo, std::vector<SpellStep>{SpellStep::casting});
  EXPECT_TRUE(host.texts(QStringLiteral("review-gap-No casting time")).contains(QStringLiteral("Casting")));
  ASSERT_NE(host.find(QStringLiteral("review-name")), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(host.find(QStringLiteral("review-name")))->text(), QStringLiteral("Blank"));

  // The page follows the controller: a new name shows at the next change.
  host.controller.setName(QStringLiteral("Flare"));
  // The label is looked up again, so the check holds whether the page kept it or made a new one.
  EXPECT_EQ(qobject_cast<QLabel*>(host.find(QStringLiteral("review-name")))->text(), QStringLiteral("Flare"));

  // `level` as a word makes the data unreadable as a spell. The name then disappears and a message
  // takes its place, yet the gap rows must stay, since they are the way to the steps that need
  // work.
  ReviewPageHost broken(Json::parse(R"({"level": "three", "description": "x"})"), QStringLiteral("Odd"));
  EXPECT_EQ(broken.find(QStringLiteral("review-name")), nullptr);
  EXPECT_TRUE(broken.says(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON).")));
  EXPECT_NE(broken.find(QStringLiteral("review-gap-No casting time")), nullptr);
}

// A change is set in place: an effect's new name shows in the kept sample box and card; a new description
// makes only the card and the spell's text again.
TEST(SpellReviewStep, AChangeRefreshesWhatItChangedAndKeepsTheRest) {
  ReviewPageHost host(reviewSpell(R"({"level": 7, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF",
      "damage": [{"expression": "10d6", "damageType": "FIRE"}], "name": "Red", "effectDie": "1d3",
      "effects": [{"name": "Orange", "kind": "DAMAGE", "damage": [{"expression": "10d6", "damageType": "ACID"}]},
                  {"name": "Indigo", "kind": "TEXT", "text": "Restrained"}]}})"),
                      QStringLiteral("Prismatic Spray"));
  // The spell's text shows the description in a label of its own (the card's body is folded text).
  const auto description = [&host](const char* text) -> QPointer<QLabel> {
    // Takes a visible label with exactly this text. Visibility is asked relative to the root, so a
    // label that was hidden inside the page doesn't count.
    host.settle();
    for (QLabel* label : host.root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(host.root) && label->text() == QString::fromUtf8(text)) return label;
    }
    return nullptr;
  };
  // A QPointer turns null when its widget is deleted, which lets the checks below tell a kept
  // widget from a remade one.
  const QPointer<QWidget> box = host.find(QStringLiteral("sample-roll-7"));
  const QPointer<ContentCard> card = host.find<ContentCard>(QStringLiteral("content-card-preview"));
  const QPointer<QLabel> text = description("A streak of flame.");
  // The null checks at the end would pass without proving anything if one of these had not been
  // found here.
  ASSERT_TRUE(box && card && text);

  host.controller.data()["roll"]["effects"][1]["name"] = "Violet";
  host.controller.touched();
  // Skips the eight texts of the heading, the die line and numbers 1 and 2. `effects[1]` is the
  // second effect, so it stands under number 3.
  EXPECT_EQ(host.texts(QStringLiteral("sample-roll-7")).mid(8), (QStringList{"3", "Violet", "Restrained"}));
  EXPECT_EQ(host.find(QStringLiteral("sample-roll-7")), box.data());
  EXPECT_EQ(host.find<ContentCard>(QStringLiteral("content-card-preview")), card.data());
  EXPECT_EQ(description("A streak of flame."), text);

  host.controller.data()["description"] = "A wider streak.";
  host.controller.touched();
  EXPECT_EQ(host.find(QStringLiteral("sample-roll-7")), box.data());
  // Null means that the old card was destroyed, not just hidden or given new text.
  EXPECT_TRUE(card.isNull());
  EXPECT_TRUE(text.isNull());
  auto* shown = host.find<ContentCard>(QStringLiteral("content-card-preview"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(ContentCard::body(shown->entry()), QStringList{"A wider streak."});
  EXPECT_NE(description("A wider streak."), nullptr);
}

// Pictures for review: a cantrip attack and a 3rd-level save spell.
TEST(SpellReviewStep, Snapshots) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  ReviewPageHost cantrip(reviewSpell(R"({"level": 0, "roll": {"kind": "RANGED_ATTACK",
      "damage": [{"expression": "1d10", "damageType": "FIRE"}],
      "scaling": [{"at": 5, "damage": [{"expression": "2d10", "damageType": "FIRE"}]},
                  {"at": 11, "damage": [{"expression": "3d10", "damageType": "FIRE"}]},
                  {"at": 17, "damage": [{"expression": "4d10", "damageType": "FIRE"}]}]},
      "higherLevels": "The damage increases by 1d10 when you reach levels 5, 11 and 17."})"),
                         QStringLiteral("Fire Bolt"), {760, 1200});
  cantrip.snap(QStringLiteral("review-cantrip-attack"));
  // The `json` delimiter is needed because the range ends in `)"`, which would close a plain raw
  // string in the middle of the data.
  ReviewPageHost save(reviewSpell(R"json({"level": 3, "range": "150 feet (20-foot Sphere)", "material": "a tiny ball of bat guano and sulfur",
      "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF", "damage": [{"expression": "8d6", "damageType": "FIRE"}],
               "scaling": [{"at": 4, "damage": [{"expression": "9d6", "damageType": "FIRE"}]},
                           {"at": 9, "damage": [{"expression": "14d6", "damageType": "FIRE"}]}],
               "name": "Blast", "effectDie": "1d2",
               "effects": [{"name": "Embers", "kind": "SAVE", "save": "CON", "onSave": "NONE",
                            "damage": [{"expression": "2d6", "damageType": "FIRE"}]}]},
      "higherLevels": "The damage increases by 1d6 for each spell slot level above 3."})json"),
                      QStringLiteral("Fireball"), {760, 1300});
  save.snap(QStringLiteral("review-third-level-save"));
}

// Makes a class entry with just a name, a source and INT spellcasting; the key serves as its id
// too.
rules::ContentEntry listsClassEntry(const char* key, const char* name, const char* source) {
  const Json object = {{"id", key}, {"source", source}, {"kind", "CLASS"}, {"key", key}, {"name", name},
                       {"data", Json::parse(R"({"primaryAbility": {}, "skills": {},
                                              "spellcasting": {"progression": "FULL", "ability": "INT"}})")}};
  return rules::ContentEntry::fromJson(object);
}

// A picture of the lists step with a custom class and a stored key no class has.
TEST(SpellListsStep, Snapshot) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  KitTestWindow kit({760, 420});
  // `wizard` matches a class in the library below and `artificer` matches none, while `witch` is
  // the custom class that the spell doesn't name.
  SpellRulesController controller(Json::parse(R"({"level": 1, "classes": ["wizard", "artificer"]})"), {});
  const rules::ContentLibrary library({listsClassEntry("wizard", "Wizard", "SRD_5_2"),
                                       listsClassEntry("witch", "Witch", "CUSTOM"),
                                       listsClassEntry("cleric", "Cleric", "SRD_5_2")});
  kit.stack().push(std::make_unique<BrindleRoute>(
      std::unique_ptr<QWidget>(controller.page(SpellStep::lists, library, [](SpellStep) {}))));
  QTest::qWait(250);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("lists-custom-and-missing"));
}

}  // namespace
}  // namespace app::content_editors
