/*
 * Drives the subclass wizard from opening to saved entry against a local service that records
 * requests, seeded with two homebrew classes and one subclass. A test opens the screen with
 * starting data and perhaps a parent id, works it through its buttons, cards and fields, then
 * checks what the pages show, what the controller holds and which bodies were sent. The parent
 * class reaches the pages through the scope's library, which loads on its own time, so it must
 * have arrived before a test reads anything that depends on the class.
 */
#include "vtt_app/content_editors/subclass_wizard/subclass_wizard_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_rules/class_table.h"

namespace app::content_editors {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// One table column of 20 cells, where the cell for a level stands at index level - 1. With `from`
// 3, cells 0 and 1 hold the dash and cells 2 to 19 hold `value`; with `from` 1 there is no dash at
// all. `from` must not be above 21, or the loop writes past the end.
std::vector<std::string> subclassLevelCells(int from, const char* value) {
  std::vector<std::string> cells(20, value);
  for (int i = 0; i < from - 1; ++i) cells[static_cast<std::size_t>(i)] = "\u2014";
  return cells;
}

// What the sample content lacks: a casting class with subclass level 3 and a subclass of it with features at
// several levels, and a class that casts nothing with a counter.
std::vector<Json> subclassWizardHomebrew(const std::string& owner) {
  const auto entry = [&owner](const char* kind, const char* id, const char* name, Json data) {
    if (std::string_view(kind) == "CLASS") {
      // A class is laid over a new class's default data, so the fields the tests don't spell out
      // are there too. Whole top-level keys are replaced: a given "table" takes the default's
      // place and is not merged with it. Subclass data is stored as given.
      Json full = newContentData(rules::ContentKind::characterClass);
      for (const auto& item : data.items()) full[item.key()] = item.value();
      data = std::move(full);
    }
    return Json{{"id", id},     {"ownerId", owner}, {"source", "CUSTOM"},        {"kind", kind},
                {"key", id},    {"name", name},     {"data", std::move(data)}};
  };
  // The levels lie around subclass level 3: Smite at 2 comes before the subclass and stays off its
  // features page, while Extra Attack at 5 and Aura at 6 and 18 show there. Of the two columns
  // only Embers is a counter to inherit; Prepared Spells goes with the spellcasting.
  Json emberwarden = entry(
      "CLASS", "emberwarden", "Emberwarden",
      {{"hitDie", 10},
       {"subclassLevel", 3},
       {"spellcasting", {{"progression", "HALF"}, {"ability", "CHA"}}},
       {"table",
        {{{"name", "Prepared Spells"}, {"values", subclassLevelCells(2, "4")}},
         {{"name", "Embers"}, {"values", subclassLevelCells(1, "2")}}}},
       {"features",
        {{{"key", "smite"}, {"name", "Smite"}, {"levels", {2}}},
         {{"key", "extra-attack"}, {"name", "Extra Attack"}, {"levels", {5}}},
         {{"key", "aura"}, {"name", "Aura"}, {"levels", {6, 18}}}}}});
  // A sibling for the subclasses the tests make, so the Emberwarden's features page has levels to
  // mark: 3, 7 and 15.
  Json ash = entry("SUBCLASS", "oath-of-ash", "Oath of Ash",
                   {{"features",
                     {{{"key", "ash"}, {"name", "Ash"}, {"levels", {3}}},
                      {{"key", "cinder"}, {"name", "Cinder"}, {"levels", {7, 15}}}}}});
  // The parent stands on the entry beside "data", not inside it, just as in the bodies the wizard
  // sends.
  ash["parentId"] = "emberwarden";
  // With no spellcasting given, its subclasses are offered the spellcasting step; subclass level 2
  // leaves a single level before the subclass.
  Json runecaller = entry("CLASS", "runecaller", "Runecaller",
                          {{"hitDie", 8},
                           {"subclassLevel", 2},
                           {"table", {{{"name", "Runes"}, {"values", subclassLevelCells(1, "3")}}}},
                           {"features", {{{"key", "runes"}, {"name", "Runes"}, {"levels", {1}}}}}});
  return {emberwarden, ash, runecaller};
}

// The helpers that go through `wizard()` need an open wizard, from `openSubclass` or from the
// library screen as in the last test.
class SubclassWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  SubclassWizardOnLocalService() : RulesWizardOnLocalService("subclass") {
    // The entries belong to the signed-in user and are in the service before a test opens a
    // screen.
    for (Json entry : subclassWizardHomebrew(signedInUserId(gail())->toStdString())) {
      local.addHomebrewEntry(*signedInUserId(gail()), std::move(entry));
    }
  }
  // Returns once the homebrew library has loaded, so the parent class is known.
  RulesWizardScreen* openSubclass(const Json& data, std::optional<std::string> parentId,
                                  std::optional<rules::ContentEntry> entry = std::nullopt) {
    // The opener captures copies, so it does not depend on this call's arguments staying alive.
    RulesWizardScreen* opened = openWith(
        [data, entry, parentId](QWidget* context, platform::ProviderContainer& container) {
          return SubclassWizardScreen::open(context, container, ContentScope::homebrew(), entry, data, parentId);
        },
        "Opening the subclass wizard");
    // EXPECT and not ASSERT, since an ASSERT can't be used in a function that returns a value: a
    // wait that runs out fails the test, yet the test goes on.
    EXPECT_TRUE(waitUntil([&] {
      const auto& library = gail().read(scopeLibraryProvider(ContentScope::homebrew()));
      return library.hasValue() && library.value()->ofKindById(rules::ContentKind::characterClass, "emberwarden");
    }));
    EXPECT_TRUE(waitUntil([&] { return find("wizard-primary") != nullptr; }));
    return opened;
  }
  // The cast holds only while the open wizard is a subclass wizard. The controller's data is
  // reached by reference, so tests can read it and also write it behind the pages' back.
  SubclassRulesController& subclass() { return static_cast<SubclassRulesController&>(wizard()->controller()); }
  // Uses the enum's value as the index, so the enum's order must match the rail's. That works for
  // a class that casts as well, because the rail keeps the spellcasting step and only makes it
  // unreachable. Call it again after a change instead of keeping the reference.
  const characters::WizardRailStep& railStep(SubclassStep step) {
    return wizard()->frame()->options().steps[static_cast<std::size_t>(step)];
  }
  void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }
  // Runs the card's own callback without a mouse event. The page may be built anew afterwards, so
  // a card pointer found earlier must not be used again. The ASSERT leaves only this helper, not
  // the test that called it.
  void tapCard(const char* key) {
    auto* card = find<PickCard>(key);
    ASSERT_NE(card, nullptr) << key;
    card->options().onTap();
    QTest::qWait(20);  // the page made afresh shows its cards
  }
  // The text must match in full and the label must be visible, so labels on a hidden page don't
  // count.
  bool showsLabel(const QString& text) {
    for (QLabel* label : wizard()->findChildren<QLabel*>()) {
      if (label->isVisible() && label->text() == text) return true;
    }
    return false;
  }
  QString summary() { return find<SubclassSummary>("subclass-summary")->text(); }
  // The bodies come in the order the service lists its requests, and callers take `back()` for the
  // latest. That needs at least one request, so they wait for the wizard's result first.
  std::vector<Json> sent(const char* method, const QString& path) {
    std::vector<Json> bodies;
    for (const auto& request : local.service().requests(method, path)) bodies.push_back(Json::parse(request.body.toStdString()));
    return bodies;
  }
  // Without a snapshot folder this returns at once and skips the 250 ms wait too, so no test may
  // count on that wait to let a page settle.
  void subclassSnapshot(const QString& name) {
    if (testing_support::snapshotFolder().isEmpty()) return;
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }
  // Picks by the label as shown, with the " (custom)" that homebrew classes carry. The menu's list
  // exists only once it has opened, hence the wait after the press, and entries that are not items
  // are passed over. After a pick the loop must end, since the list goes away with the menu; a
  // label not found fails the test.
  void pickClass(const QString& label) {
    BrindleSelect* select = find<BrindleSelect>("subclass-class");
    select->press();
    ASSERT_TRUE(waitUntil([&] { return select->menu().list() != nullptr; }));
    BrindleMenuList* list = select->menu().list();
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
      if (item && item->label == label) {
        list->pickShown(i);
        QTest::qWait(250);  // the menu has closed
        return;
      }
    }
    FAIL() << label.toStdString();
  }
};

TEST_F(SubclassWizardOnLocalService, ANewSubclassOfACastingClassSkipsSpellcastingAndIsCreatedWithItsParent) {
  openSubclass(newContentData(rules::ContentKind::subclass), std::string("emberwarden"));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New subclass");
  EXPECT_EQ(railStep(SubclassStep::spellcasting).detail, QString("Not for a Emberwarden"));
  EXPECT_FALSE(railStep(SubclassStep::spellcasting).reachable);
  EXPECT_EQ(find<BrindleSelect>("subclass-class")->shownText(), "Emberwarden (custom)");
  EXPECT_EQ(find<QLabel>("subclass-class-note")->text(), "Emberwardens pick a subclass at level 3.");
  EXPECT_EQ(summary(), "Unnamed subclass\nEmberwarden \u00b7 from level 3\n0 features");
  subclassSnapshot("subclass-basics-casting-class");

  type(nameField(), "Oath of Embers");
  // The button names the next step that can be reached, so it passes over spellcasting here. The
  // count below still says 3 of 4, because the step left out keeps its number.
  EXPECT_EQ(primary(), "Next: Features");
  pressPrimary();
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::features));
  EXPECT_TRUE(showsLabel("Step 3 of 4"));
  ASSERT_NE(find<FeaturesPanes>("features-emberwarden"), nullptr);
  // Subclass level 3 leaves levels 1 to 2 before it.
  EXPECT_TRUE(showsLabel("Levels 1\u20132: before the subclass"));
  EXPECT_TRUE(showsLabel("Marked levels are where this class's subclasses usually gain features."));
  EXPECT_TRUE(showsLabel("Extra Attack (Emberwarden)"));
  EXPECT_TRUE(showsLabel("Aura (Emberwarden)"));
  EXPECT_FALSE(showsLabel("Smite (Emberwarden)")) << "level 2 is before the subclass";
  EXPECT_NE(find("inherited-counter-Embers"), nullptr);
  EXPECT_EQ(find("inherited-counter-Prepared Spells"), nullptr);
  subclassSnapshot("subclass-features-casting-class");

  // Makes one feature from what the wizard already knows: the subclass's name plus " Spells", at
  // the class's subclass level, 3, with a single effect of type "spells".
  find<BrindleButton>("add-subclass-spells")->press();
  const Json& features = subclass().data()["features"];
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0]["name"], "Oath of Embers Spells");
  EXPECT_EQ(features[0]["levels"], Json::array({3}));
  ASSERT_EQ(features[0]["effects"].size(), 1u);
  EXPECT_EQ(features[0]["effects"][0]["type"], "spells");
  subclassSnapshot("subclass-features-subclass-spells");

  EXPECT_EQ(primary(), "Next: Review");
  pressPrimary();
  EXPECT_EQ(find("review-unreadable"), nullptr);
  subclassSnapshot("subclass-review-casting-class");
  // With a class, a name and a feature there is nothing to ask about, so the press on the review
  // saves at once.
  pressPrimary();
  // The result is an optional in an optional: the outer one is set when the wizard closes, the
  // inner one holds the stored entry, or none if it closed unsaved.
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  const rules::ContentEntry& made = *result->value();
  EXPECT_EQ(made.kind(), rules::ContentKind::subclass);
  EXPECT_EQ(made.parentId(), std::optional<std::string>("emberwarden"));
  const Json body = sent("POST", "/api/homebrew/content").back();
  EXPECT_EQ(body["parentId"], "emberwarden");
  EXPECT_EQ(body["kind"], "SUBCLASS");
  EXPECT_FALSE(body["data"].contains("table")) << "an empty table is left out";
  // The key is made from the feature's name when the data is saved.
  EXPECT_EQ(body["data"]["features"][0]["key"], "oath-of-embers-spells");
}

TEST_F(SubclassWizardOnLocalService, AFighterSubclassAddsSpellsFromItsLevelAndTurnsThemOffAndOnAgain) {
  openSubclass(newContentData(rules::ContentKind::subclass), std::string("fighter"));
  EXPECT_EQ(railStep(SubclassStep::spellcasting).detail, std::nullopt);
  type(nameField(), "Eldritch Knight");
  EXPECT_EQ(primary(), "Next: Spellcasting");
  pressPrimary();
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::spellcasting));
  EXPECT_EQ(find<PickCard>("casting-full"), nullptr) << "no full caster card for a subclass";
  subclassSnapshot("subclass-spellcasting-fighter-off");

  // Turning spells on for the first time gives a third caster on Intelligence with preset counts
  // from the Fighter's subclass level, 3: cells 0 and 1 hold the dash and cell 2 is the first with
  // a count.
  tapCard("casting-yes");
  EXPECT_TRUE(showsLabel("A subclass can't make its class a full caster."));
  // This reference stays good through the switching below, as the block and columns change inside
  // the same object. The `prepared` pointer does not, since its column is taken out of the table,
  // so the column is looked up again each time.
  Json& data = subclass().data();
  EXPECT_EQ(data["spellcasting"], (Json{{"progression", "THIRD"}, {"ability", "INT"}}));
  const Json* prepared = rules::column(data, "Prepared Spells");
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ((*prepared)["values"][0], "\u2014");
  EXPECT_EQ((*prepared)["values"][1], "\u2014");
  EXPECT_NE((*prepared)["values"][2], "\u2014");
  EXPECT_EQ(summary(), "Eldritch Knight\nFighter \u00b7 from level 3\nAdds spells: Intelligence, third\n0 features");
  subclassSnapshot("subclass-spellcasting-fighter");

  // A count typed, then casting off and on again: both come back as they were.
  (*rules::column(data, "Prepared Spells"))["values"][19] = "9";
  data["spellcasting"]["ability"] = "WIS";
  // The lines above wrote to the data directly, past the page's fields, so the controller has to
  // be told. The wait lets the page catch up before a card is looked for on it.
  subclass().touched();
  QTest::qWait(20);
  tapCard("casting-none");
  EXPECT_FALSE(data.contains("spellcasting"));
  EXPECT_EQ(rules::column(data, "Prepared Spells"), nullptr);
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::spellcasting)) << "a fighter's subclass keeps the step";
  // Wisdom and the "9" at level 20 show that the put-aside block and columns came back; a fresh
  // start would give Intelligence and the preset count.
  tapCard("casting-yes");
  EXPECT_EQ(data["spellcasting"], (Json{{"progression", "THIRD"}, {"ability", "WIS"}}));
  ASSERT_NE(rules::column(data, "Prepared Spells"), nullptr);
  EXPECT_EQ((*rules::column(data, "Prepared Spells"))["values"][19], "9");

  // The fighter's own counter stands under the features.
  pressPrimary();
  EXPECT_NE(find("inherited-counter-Second Wind"), nullptr);
  EXPECT_TRUE(showsLabel("From the Fighter: Second Wind"));
  subclassSnapshot("subclass-features-fighter");
}

TEST_F(SubclassWizardOnLocalService, ACustomClassThatCastsNothingBringsSpellcastingBackOnTheRail) {
  openSubclass(newContentData(rules::ContentKind::subclass), std::string("emberwarden"));
  EXPECT_FALSE(railStep(SubclassStep::spellcasting).reachable);
  pickClass("Runecaller (custom)");
  EXPECT_EQ(subclass().parentId(), std::optional<std::string>("runecaller"));
  EXPECT_EQ(railStep(SubclassStep::spellcasting).detail, std::nullopt);
  EXPECT_EQ(find<QLabel>("subclass-class-note")->text(), "Runecallers pick a subclass at level 2.");
  // Compared with the prepared form of new data, since that is what the controller holds from the
  // start, not the raw form passed in.
  EXPECT_EQ(subclass().data(), preparedSubclassData(newContentData(rules::ContentKind::subclass)))
      << "changing the class changes nothing in the data";
  subclassSnapshot("subclass-basics-custom-class");
  EXPECT_EQ(primary(), "Next: Spellcasting");
  pressPrimary();
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::spellcasting));
  // Spellcasting was left untouched: the step can be passed without choosing anything.
  pressPrimary();
  ASSERT_NE(find<FeaturesPanes>("features-runecaller"), nullptr);
  EXPECT_TRUE(showsLabel("Level 1: before the subclass"));
  EXPECT_NE(find("inherited-counter-Runes"), nullptr);
  EXPECT_EQ(find("add-subclass-spells"), nullptr) << "only under a class that casts";
  subclassSnapshot("subclass-features-inherited-counters");
}

TEST_F(SubclassWizardOnLocalService, ABlockOfItsOwnOffersSpellcastingUntilNoSpellsTakesItAway) {
  Json data = newContentData(rules::ContentKind::subclass);
  data["spellcasting"] = {{"progression", "THIRD"}, {"ability", "INT"}};
  openSubclass(data, std::string("emberwarden"));
  EXPECT_EQ(railStep(SubclassStep::spellcasting).detail, std::nullopt);
  EXPECT_EQ(primary(), "Next: Spellcasting");
  pressPrimary();
  // Under a casting class the step is there only because of the subclass's own block. Taking the
  // block away removes the step being shown, so the wizard moves on to the features.
  tapCard("casting-none");
  EXPECT_FALSE(subclass().data().contains("spellcasting"));
  EXPECT_EQ(railStep(SubclassStep::spellcasting).detail, QString("Not for a Emberwarden"));
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::features));
  EXPECT_NE(find<FeaturesPanes>("features-emberwarden"), nullptr);
}

TEST_F(SubclassWizardOnLocalService, AnEditedSubclassSavesWithItsParentAndAnUnknownClassIsKeptAsItIs) {
  ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
  // Stored through the content controller first, so the wizard edits an entry with a real id,
  // which the PUT below is matched against.
  const rules::ContentEntry stored = await(list.create(
      Json{{"description", "Ash."}, {"features", {{{"key", "ash"}, {"name", "Ash"}, {"levels", {3}}}}}},
      rules::ContentKind::subclass, "Oath of Cinders", QStringLiteral("emberwarden")));
  openSubclass(stored.data(), std::nullopt, stored);
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Oath of Cinders");
  EXPECT_EQ(subclass().parentId(), std::optional<std::string>("emberwarden")) << "the entry's own parent";
  // Its own features are not among the class's other subclasses' marks: only the Oath of Ash's are.
  wizard()->frame()->options().onStep(static_cast<int>(SubclassStep::features));
  ASSERT_NE(find<FeaturesPanes>("features-emberwarden"), nullptr);
  wizard()->frame()->options().onStep(static_cast<int>(SubclassStep::basics));
  find<SpellTextBox>("subclass-description")->box()->setFocus();
  // Keys go in at the cursor, so it is moved behind "Ash." for the text to end as "Ash. Embers."
  find<SpellTextBox>("subclass-description")->box()->moveCursor(QTextCursor::End);
  QTest::keyClicks(find<SpellTextBox>("subclass-description")->box(), " Embers.");
  // A stored subclass can be saved from its first step, where a new one would be offered the next
  // step.
  EXPECT_EQ(primary(), "Save");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  const Json saved = sent("PUT", "/api/homebrew/content/" + QString::fromStdString(stored.id())).back();
  EXPECT_EQ(saved["parentId"], "emberwarden");
  EXPECT_EQ(saved["data"]["description"], "Ash. Embers.");
  // The feature was there before the editing, so it keeps the key it had.
  EXPECT_EQ(saved["data"]["features"][0]["key"], "ash");

  // A class the library does not know: only "Its class" sees an id; the rest reads as no class.
  *result = std::nullopt;
  // The result is cleared first because the earlier save has set it; otherwise the wait after this
  // second wizard's finish would pass at once, before anything was sent.
  openSubclass(newContentData(rules::ContentKind::subclass), std::string("gone-class"));
  EXPECT_EQ(find<QLabel>("subclass-class-note")->text(), "Pick the class it belongs to.");
  EXPECT_FALSE(find<BrindleSelect>("subclass-class")->value().isValid());
  EXPECT_EQ(summary(), "Unnamed subclass\nNo class yet\n0 features");
  type(nameField(), "Lost Path");
  pressPrimary();
  // No known class means no class that casts, so the spellcasting step is offered.
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::spellcasting));
  subclassSnapshot("subclass-spellcasting-no-class");
  pressPrimary();
  EXPECT_NE(find<FeaturesPanes>("features-no-class"), nullptr);
  // Without a known class the subclass level reads as 1, which leaves no levels before it.
  EXPECT_FALSE(showsLabel("Levels 1\u20132: before the subclass"));
  subclassSnapshot("subclass-features-no-class");
  pressPrimary();
  EXPECT_NE(find("review-gap-Its features"), nullptr);
  subclassSnapshot("subclass-review-no-class");
  // The gap list goes by the id alone: "gone-class" counts as a class chosen, and it is sent
  // unchanged.
  EXPECT_EQ(find("review-gap-Its class"), nullptr);
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_EQ(sent("POST", "/api/homebrew/content").back()["parentId"], "gone-class");
}

TEST_F(SubclassWizardOnLocalService, ARefusedSaveKeepsTheSubclassAndDataOfAnotherShapeIsNeverStored) {
  openSubclass(newContentData(rules::ContentKind::subclass), std::string("emberwarden"));
  while (primary().startsWith("Next: ")) pressPrimary();
  // The loop has stopped on the review, whose button no longer starts with "Next: ".
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); })) << "a new subclass with gaps asks first";
  // The name is the one gap here that blocks saving. Once it is given, the missing features no
  // longer keep the subclass from being finished.
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  EXPECT_TRUE(dialogTexts().contains("A subclass needs a name before it can be saved."));
  pressInDialog("Go back");
  wizard()->frame()->options().onStep(static_cast<int>(SubclassStep::basics));
  type(nameField(), "Oath of Embers");
  // Two presses go from the basics to the review, by way of the features, as spellcasting is left
  // out.
  pressPrimary();
  pressPrimary();
  EXPECT_EQ(wizard()->step(), static_cast<int>(SubclassStep::review));
  subclassSnapshot("subclass-review-gaps");
  EXPECT_NE(find("review-gap-Its features"), nullptr);

  local.setContentFault(testing_support::LocalService::Fault::refused);
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "The service refused this."; }));
  EXPECT_FALSE(result->has_value()) << "the editor stays open";
  // With the service accepting again, the failure further down can only come from the wizard's own
  // check of the data.
  local.setContentFault(testing_support::LocalService::Fault::none);

  // Edited as JSON into shapes no subclass has: every page reads them as absent and nothing is sent.
  const std::size_t posts = sent("POST", "/api/homebrew/content").size();
  openJson();
  applyJson(R"({"description": "", "features": 5, "table": 3})");
  ASSERT_TRUE(waitUntil([&] { return find("review-unreadable") != nullptr; }));
  EXPECT_TRUE(showsLabel("It can't be shown until its data is fixed (Edit as JSON)."));
  // Editing as JSON replaces the data alone, so name and class stay. The 5 under "features" counts
  // as no features.
  EXPECT_EQ(summary(), "Oath of Embers\nEmberwarden \u00b7 from level 3\n0 features");
  subclassSnapshot("subclass-review-unreadable");
  wizard()->frame()->options().onStep(static_cast<int>(SubclassStep::features));
  EXPECT_NE(find("features-unreadable"), nullptr);
  EXPECT_EQ(subclass().data()["features"], 5) << "kept as it came";
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return errorLine().contains("can't be read"); }));
  // Compared with the count taken before the JSON edit, because the refused save may have left a
  // request of its own.
  EXPECT_EQ(sent("POST", "/api/homebrew/content").size(), posts);

  // Leaving asks first.
  wizard()->frame()->setFocus();
  QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("Discard this subclass?"));
  EXPECT_TRUE(dialogTexts().contains("The subclass hasn't been saved."));
  pressInDialog("Discard");
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value().has_value());
}

TEST_F(SubclassWizardOnLocalService, NewSubclassFromTheLibraryLandsOnItsPageWhoseEditOpensTheWizardAgain) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::subclass);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New subclass");
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(subclass().parentId(), std::nullopt);
  // The wizard was opened by the library screen and not by `openSubclass`, so the wait for the
  // classes has to be made here; without it the menu might not list the Runecaller yet.
  ASSERT_TRUE(waitUntil([&] {
    const auto& shown = gail().read(scopeLibraryProvider(ContentScope::homebrew()));
    return shown.hasValue() && shown.value()->ofKindById(rules::ContentKind::characterClass, "runecaller");
  }));
  QTest::qWait(250);  // a page made for the arriving library has replaced the first
  subclassSnapshot("subclass-basics-no-class");
  pickClass("Runecaller (custom)");
  type(nameField(), "Path of Glyphs");
  // No features were added, so this finishes past that gap.
  finishAnyway();
  ContentDetailScreen* page = nullptr;
  // While the screens change there may be no current route, or one with another kind of page; both
  // give null and the wait goes on. The edit button and the entry must show as well, since the
  // page can be there before its content has loaded.
  ASSERT_TRUE(waitUntil([&] {
    page = kit.stack().current() ? qobject_cast<ContentDetailScreen*>(kit.stack().current()->page()) : nullptr;
    return page != nullptr && page->editButton()->isVisible() && find("content-entry") != nullptr;
  }));
  EXPECT_EQ(page->summary().name(), "Path of Glyphs");
  EXPECT_EQ(page->summary().parentId(), std::optional<std::string>("runecaller"));
  page->editButton()->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Path of Glyphs");
  EXPECT_EQ(subclass().parentId(), std::optional<std::string>("runecaller"));
  wizard()->frame()->setFocus();
  // Nothing was changed, so Escape closes the wizard without asking and returns to the very page
  // object that opened it.
  QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == page; }));
}

}  // namespace
}  // namespace app::content_editors
