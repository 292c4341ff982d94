/*
 * Drives the species editor the way a user does, against a local service, and compares three
 * things: what the controller holds, what the page shows and what was sent to be stored. The
 * fixture opens the wizard, walks its steps and reads back the request bodies. The tests lean on
 * the difference between the working data, where the lineage trait is held apart under placeholder
 * keys, and the saved data, where it is back among the traits. Many checks wait, since pages,
 * menus and answers arrive later.
 */
#include "vtt_app/content_editors/species_wizard/species_wizard_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/content_editors/species_wizard/species_controller.h"
#include "vtt_app/content_editors/species_wizard/species_steps.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"

namespace app::content_editors {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// Darkvision, a skill pick and an elf's lineages: the skill pick is the first trait with a choice.
const char* const kSkillfulSpecies = R"({"description": "", "creatureType": "Humanoid", "sizes": ["MEDIUM"],
  "speed": 30, "traits": [
    {"key": "darkvision", "name": "Darkvision", "levels": [], "description": "", "effects": []},
    {"key": "skillful", "name": "Skillful", "levels": [], "description": "", "effects": [],
     "choice": {"count": {"type": "fixed", "value": 1}, "options": [
       {"key": "stealth", "name": "Stealth", "description": "", "effects": []},
       {"key": "insight", "name": "Insight", "description": "", "effects": []}]}},
    {"key": "elf-lineage", "name": "Elf Lineage", "levels": [], "description": "", "effects": [],
     "choice": {"count": {"type": "fixed", "value": 1}, "options": [
       {"key": "high", "name": "High", "description": "", "effects": []},
       {"key": "wood", "name": "Wood", "description": "", "effects": []}]}}]})";

// A trait without a name gives an empty string and still takes its place, so the result is as long
// as the list.
std::vector<std::string> namesOf(const Json& list) {
  std::vector<std::string> names;
  for (const Json& each : list) names.push_back(each.value("name", ""));
  return names;
}

class SpeciesWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  SpeciesWizardOnLocalService() : RulesWizardOnLocalService("species") {}
  // Returns once the homebrew library has loaded, so its arrival does not build the page afresh under the test.
  RulesWizardScreen* openSpecies(const Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    RulesWizardScreen* opened = openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          return SpeciesWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the species wizard");
    EXPECT_TRUE(waitUntil([&] { return gail().read(scopeLibraryProvider(ContentScope::homebrew())).hasValue(); }));
    return opened;
  }
  // The cast is unchecked, so call this while the species wizard is the one on show: with a spell
  // wizard open over it, `wizard()` gives that one instead.
  SpeciesRulesController& species() { return static_cast<SpeciesRulesController&>(wizard()->controller()); }
  // A step not reached yet is walked to with "Next", as a new entry's are.
  void goTo(SpeciesStep step) {
    // The loop moves forward while the button still reads "Next: ". An edited entry's button reads
    // "Save", so there the loop does nothing and `onStep` makes the whole jump, as it also does
    // when going back.
    const int target = static_cast<int>(step);
    while (wizard()->step() < target && primary().startsWith("Next: ")) pressPrimary();
    wizard()->frame()->options().onStep(target);
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_EQ(wizard()->step(), target);
  }
  // Types at the caret and clears nothing: call `selectAll` first to replace the text a field
  // already holds.
  void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }
  // Runs the card's callback directly, with no mouse event, so the card need not be scrolled into
  // view.
  void tapCard(const char* key) {
    auto* card = find<PickCard>(key);
    ASSERT_NE(card, nullptr) << key;
    card->options().onTap();
  }
  // Cards come and go with their lineages, so fetch them again after adding or removing one. With
  // no lineages page the list is empty and a size check fails, where a null pointer would be
  // followed.
  std::vector<OptionCard*> lineageCards() {
    auto* step = find<SpeciesLineagesStep>(QString());
    return step ? step->cards() : std::vector<OptionCard*>{};
  }
  // An untouched entry closes at once. One with changes asks first, so a test that edited
  // something goes on to press "Discard".
  void pressEscape() {
    wizard()->frame()->setFocus();
    QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  }
  QString summary() { return find<SpeciesSummary>("species-summary")->text(); }
  // Without a snapshot folder this returns before the quarter-second wait, so an ordinary run
  // loses no time and no check may count on that pause.
  void speciesSnapshot(const QString& name) {
    if (testing_support::snapshotFolder().isEmpty()) return;
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }
  // Goes through the content controller and not the wizard, so an edit test starts from an entry
  // that already has an id.
  rules::ContentEntry storedSpecies(const char* name, const Json& data) {
    ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
    return await(list.create(data, rules::ContentKind::species, name, std::nullopt));
  }
  // Gives the "data" part of the bodies in the order they were sent: `front()` is the first save
  // and `back()` the latest. A refused request counts too.
  std::vector<Json> sent(const char* method, const QString& path) {
    std::vector<Json> bodies;
    for (const auto& request : local.service().requests(method, path)) {
      bodies.push_back(Json::parse(request.body.toStdString())["data"]);
    }
    return bodies;
  }
  // Opens the select and picks its item labelled `label`, as a user would.
  void pickItem(BrindleSelect* select, const QString& label) {
    // The list appears some time after the press, so it is waited for before it is read.
    select->press();
    ASSERT_TRUE(waitUntil([&] { return select->menu().list() != nullptr; }));
    BrindleMenuList* list = select->menu().list();
    // The index counts the entries shown, which is what `pickShown` takes. Entries that are not
    // plain items are passed over but keep their place in the count.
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

TEST_F(SpeciesWizardOnLocalService, ANewSpeciesWithTwoNamedLineagesIsCreatedKeyedWhileTheWorkingDataKeepsItsPlaceholders) {
  openSpecies(newContentData(rules::ContentKind::species));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New species");
  EXPECT_EQ(primary(), "Next: Traits");
  EXPECT_TRUE(find<BrindleChip>("size-MEDIUM")->isSelected());
  EXPECT_FALSE(find<BrindleChip>("size-SMALL")->isSelected());
  EXPECT_EQ(find("size-LARGE"), nullptr);
  EXPECT_NE(find("other-sizes"), nullptr);

  // Lineages made while unnamed are "Lineage", then follow the name as it is typed.
  goTo(SpeciesStep::lineages);
  EXPECT_TRUE(find<PickCard>("lineages-none")->options().selected);
  EXPECT_EQ(find("lineage-name"), nullptr);
  tapCard("lineages-yes");
  EXPECT_TRUE(find<PickCard>("lineages-yes")->options().selected);
  // Turning lineages on makes two at once, the fewest a species may have without a gap.
  ASSERT_EQ(lineageCards().size(), 2u);
  EXPECT_EQ(find<SpellField>("lineage-name")->lineEdit()->text(), "Lineage");
  goTo(SpeciesStep::basics);
  type(nameField(), "Tidefolk");
  EXPECT_EQ(nameField()->text(), "Tidefolk");
  // "Tidefolk" has eight letters, so position 8 is right after the last one typed.
  EXPECT_EQ(nameField()->cursorPosition(), 8) << "the caret stays through every rebuild";
  EXPECT_EQ(species().lineageTrait()->value("name", ""), "Tidefolk Lineage");
  find<BrindleChip>("size-SMALL")->press();
  // Small was pressed after Medium was already on, yet comes first: the sizes are kept in their
  // own order, not in the order pressed.
  EXPECT_EQ(species().data()["sizes"], Json::parse(R"(["SMALL", "MEDIUM"])"));
  // The lineage trait counts under lineages and not as a trait, so a species with nothing else
  // says "0 traits".
  EXPECT_EQ(summary(), "Tidefolk\nSmall or Medium · 30 ft\n2 lineages\n0 traits");

  goTo(SpeciesStep::lineages);
  const std::vector<OptionCard*> cards = lineageCards();
  type(cards[0]->nameField()->lineEdit(), "Reef");
  type(cards[1]->nameField()->lineEdit(), "Deep Water");
  // Compares the pointers, not the contents: a card built again would have lost its caret and
  // focus.
  EXPECT_EQ(lineageCards(), cards) << "typing keeps the cards";
  speciesSnapshot("species-lineages-two");
  // A trait the user renamed keeps its name from then on.
  QLineEdit* traitName = find<SpellField>("lineage-name")->lineEdit();
  traitName->selectAll();
  type(traitName, "Tide Kin");
  // The trait's name followed the species's name earlier, when "Tidefolk" gave "Tidefolk Lineage".
  // Now that it has been typed over, a rename must leave it alone.
  species().rename("Tidefolk!");
  EXPECT_EQ(species().lineageTrait()->value("name", ""), "Tide Kin");

  goTo(SpeciesStep::review);
  EXPECT_EQ(find("review-gap-A name for each lineage"), nullptr);
  EXPECT_NE(find<characters::SpeciesOverview>(QString()), nullptr);
  speciesSnapshot("species-review-preview");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  const Json& saved = result->value()->data();
  EXPECT_EQ(result->value()->name(), "Tidefolk!");
  // The trait held apart while editing is back in the list, and its key comes from its last name:
  // "Tide Kin" gives "tide-kin".
  ASSERT_EQ(saved["traits"].size(), 1u);
  EXPECT_EQ(saved["traits"][0]["key"], "tide-kin");
  EXPECT_EQ(saved["traits"][0]["choice"]["options"][0]["key"], "reef");
  EXPECT_EQ(saved["traits"][0]["choice"]["options"][1]["key"], "deep-water");
  // Searches the whole text, so a mark left at any depth, such as inside a lineage, would be
  // found.
  EXPECT_FALSE(saved.dump().find("draft") != std::string::npos) << "no marks are stored";
}

TEST_F(SpeciesWizardOnLocalService, LineagesGapsFollowTheCardsAndTheWorkingDataKeepsItsPlaceholdersThroughARefusedSave) {
  openSpecies(newContentData(rules::ContentKind::species));
  species().rename("Tidefolk");
  goTo(SpeciesStep::lineages);
  tapCard("lineages-yes");
  find<BrindleButton>("add-lineage")->press();
  ASSERT_EQ(lineageCards().size(), 3u);
  // The cards close up after a removal, so index 1 is the second lineage and then what was the
  // third. Three become two, then one, and the first stays.
  lineageCards()[1]->removeButton()->press();
  lineageCards()[1]->removeButton()->press();
  ASSERT_EQ(lineageCards().size(), 1u);
  goTo(SpeciesStep::review);
  // One unnamed lineage is left, which gives both gaps: it is fewer than two, and it has no name.
  EXPECT_NE(find("review-gap-At least two lineages"), nullptr);
  EXPECT_NE(find("review-gap-A name for each lineage"), nullptr);
  speciesSnapshot("species-review-gaps");
  find<BrindlePress>("review-gap-At least two lineages")->press();
  EXPECT_EQ(wizard()->step(), static_cast<int>(SpeciesStep::lineages));
  // Steps count from 0, so `steps[2]` is lineages, after basics and traits. Its mark appears once
  // the page is left.
  EXPECT_FALSE(wizard()->frame()->options().steps[2].needsAttention) << "the step on show is not marked";
  goTo(SpeciesStep::basics);
  EXPECT_TRUE(wizard()->frame()->options().steps[2].needsAttention);

  // A refused create keeps the page; the working data keeps its placeholders.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "The service refused this."; }));
  speciesSnapshot("species-refused");
  // Keys are made for what is sent, not in the working data. The request carried
  // "tidefolk-lineage" while the page still holds "lineage" and "option", so a name changed after
  // the refusal can still give a new key.
  EXPECT_EQ(species().heldLineage()->value("key", ""), "lineage");
  EXPECT_EQ((*lineageOptions(*species().heldLineage()))[0]["key"], "option");
  EXPECT_EQ(sent("POST", "/api/homebrew/content").back()["traits"][0]["key"], "tidefolk-lineage");
}

TEST_F(SpeciesWizardOnLocalService, BasicsShowEverySizeAStoredOneNeedsAStrangeCreatureTypeAndTypedSpeeds) {
  Json data = newContentData(rules::ContentKind::species);
  data["creatureType"] = "Dragonkin";
  openSpecies(data);
  // This local hides the fixture's `type` helper, which is why the speed further down is typed
  // with `QTest::keyClicks`.
  auto* type = find<BrindleSelect>("species-type");
  // The fourteen types offered, plus the stored one that is not among them. Without that extra
  // entry the select could not show what the data holds.
  ASSERT_EQ(type->menu().entries().size(), 15u);
  EXPECT_EQ(type->value().toString(), "Dragonkin");
  EXPECT_EQ(type->shownText(), "Dragonkin");
  speciesSnapshot("species-basics-unknown-type");
  pickItem(find<BrindleSelect>("species-type"), "Fey");
  EXPECT_EQ(species().data()["creatureType"], "Fey");

  find<BrindleButton>("other-sizes")->press();
  ASSERT_TRUE(waitUntil([&] { return find("size-GARGANTUAN") != nullptr && find("other-sizes") == nullptr; }));
  find<BrindleChip>("size-TINY")->press();
  EXPECT_EQ(species().data()["sizes"], Json::parse(R"(["TINY", "MEDIUM"])"));
  speciesSnapshot("species-basics-other-sizes");

  QLineEdit* speed = find<SpellField>("species-speed")->lineEdit();
  EXPECT_EQ(speed->text(), "30");
  speed->setFocus();
  speed->selectAll();
  QTest::keyClicks(speed, "35");
  EXPECT_EQ(species().data()["speed"], 35);
  speed->selectAll();
  QTest::keyClick(speed, Qt::Key_Backspace);
  EXPECT_EQ(species().data()["speed"], 35) << "an empty field keeps the speed";
  // `insert` puts the eleven digits in at once. Typed key by key, the shorter numbers on the way,
  // such as 9 and 99, would be in range and would replace the 35.
  speed->insert("99999999999");
  EXPECT_EQ(species().data()["speed"], 35) << "past a whole number's range, nothing is written";
  pressEscape();
  pressInDialog("Discard");
}

TEST_F(SpeciesWizardOnLocalService, AStoredLargeSpeciesShowsAllSixSizesAndItsSummary) {
  Json data = newContentData(rules::ContentKind::species);
  data["sizes"] = {"LARGE"};
  openSpecies(data);
  for (const char* size : {"SMALL", "MEDIUM", "TINY", "LARGE", "HUGE", "GARGANTUAN"}) {
    EXPECT_NE(find(QStringLiteral("size-") + size), nullptr) << size;
  }
  // A stored size from the less common four opens them from the start, so there is nothing left
  // for the button to show.
  EXPECT_EQ(find("other-sizes"), nullptr);
  species().data()["sizes"] = {"SMALL", "MEDIUM"};
  species().data()["speed"] = 25;
  species().data()["traits"] = Json::parse(R"([{"name": "Lucky"}])");
  // The lines above write to the data behind the page's back. `touched` reports the change, and
  // the summary follows.
  species().touched();
  // With no lineages their line is left out and not shown as zero, while the traits line stays
  // even at "0 traits".
  EXPECT_EQ(summary(), "Unnamed species\nSmall or Medium · 25 ft\n1 trait");
}

// The stored lineage trait is the first trait with a choice: here a skill pick.
TEST_F(SpeciesWizardOnLocalService, AnEditedSpeciesSavesItsLineageTraitInPlaceOrLeavesItOutAsOneKind) {
  // "Skillful" stands second of three. It is taken out as the lineage trait, so the page lists the
  // two around it, and saving must put it back between them.
  const rules::ContentEntry stored = storedSpecies("Sylvan", Json::parse(kSkillfulSpecies));
  const QString path = "/api/homebrew/content/" + QString::fromStdString(stored.id());
  const struct {
    bool oneKind;
    std::vector<std::string> traits;
  } cases[] = {{false, {"Darkvision", "Skillful", "Elf Lineage"}}, {true, {"Darkvision", "Elf Lineage"}}};
  for (const auto& each : cases) {
    *result = std::nullopt;
    // `result` was cleared first, or the wait below would pass at once on the first run's entry.
    // Both runs open the same `stored` copy, so the second does not start from what the first
    // saved.
    openSpecies(stored.data(), stored);
    EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Sylvan");
    EXPECT_EQ(namesOf(species().data()["traits"]), (std::vector<std::string>{"Darkvision", "Elf Lineage"}));
    goTo(SpeciesStep::lineages);
    EXPECT_TRUE(find<PickCard>("lineages-yes")->options().selected);
    EXPECT_EQ(find<SpellField>("lineage-name")->lineEdit()->text(), "Skillful");
    if (each.oneKind) {
      // Going to one kind drops "Skillful" from what is saved. "Elf Lineage" also has a choice but
      // stays an ordinary trait and does not take its place.
      tapCard("lineages-none");
      EXPECT_EQ(find("lineage-name"), nullptr);
      speciesSnapshot("species-lineages-one-kind");
    }
    pressPrimary();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(namesOf(sent("PUT", path).back()["traits"]), each.traits);
  }
  EXPECT_EQ(sent("PUT", path).front()["traits"], Json::parse(kSkillfulSpecies)["traits"]) << "saved unchanged";
}

TEST_F(SpeciesWizardOnLocalService, LineagesTurnedOffAndOnAgainComeBackUnchangedAndAnUntouchedEntryClosesAtOnce) {
  const rules::ContentEntry stored = storedSpecies("Sylvan", Json::parse(kSkillfulSpecies));
  openSpecies(stored.data(), stored);
  pressEscape();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); })) << "nothing asked";

  *result = std::nullopt;
  openSpecies(newContentData(rules::ContentKind::species));
  species().rename("Tidefolk");
  species().setLineages(true);
  // A copy by value, to compare with once lineages have been off and on again.
  const Json made = *species().heldLineage();
  species().setLineages(false);
  // Off hides the trait from what is saved and from `lineageTrait`, but the controller still keeps
  // it, so turning lineages on again brings it back and makes no new one.
  EXPECT_EQ(species().saved()["traits"], Json::array()) << "no lineage trait while off";
  EXPECT_EQ(species().lineageTrait(), nullptr);
  species().setLineages(true);
  EXPECT_EQ(*species().heldLineage(), made) << "the same trait, with its marks";
  EXPECT_EQ(species().saved()["traits"][0]["key"], "tidefolk-lineage");
  pressEscape();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("Discard this species?"));
  EXPECT_TRUE(dialogTexts().contains("The species hasn't been saved."));
  pressInDialog("Discard");
}

TEST_F(SpeciesWizardOnLocalService, EditAsJsonSplitsTheLineageTraitAfreshAndUnreadableDataIsNotStored) {
  openSpecies(newContentData(rules::ContentKind::species));
  species().rename("Tidefolk");
  species().setLineages(true);
  openJson();
  // The doubled backslash makes this a search for the six characters of the escape, which is how
  // JSON text writes that control character.
  EXPECT_FALSE(find<QPlainTextEdit>("species-json")->toPlainText().contains("\\u0001")) << "no marks in the text";
  Json edited = Json::parse(find<QPlainTextEdit>("species-json")->toPlainText().toStdString());
  EXPECT_EQ(edited["traits"][0]["name"], "Tidefolk Lineage");
  edited["traits"][0].erase("choice");
  applyJson(QString::fromStdString(edited.dump()));
  // `revision` goes up by one with each applied text, so waiting for 1 here and 2 below tells the
  // two edits apart.
  ASSERT_TRUE(waitUntil([&] { return !dialogShown() && species().revision() == 1; }));
  EXPECT_FALSE(species().lineagesOn()) << "no choice, no lineages";
  EXPECT_EQ(namesOf(species().data()["traits"]), (std::vector<std::string>{"Tidefolk Lineage"}));
  // The JSON text carried the placeholder key. A trait read back from it is taken as it stands, so
  // its key is no longer made from its name.
  EXPECT_EQ(species().saved()["traits"][0]["key"], "lineage") << "no longer added";

  openJson();
  // A choice makes the trait the lineage trait again even with an empty options list, so it leaves
  // "traits", which is then empty. The lower-case size is what keeps the data from reading as a
  // species.
  edited["traits"][0]["choice"] = {{"options", Json::array()}};
  edited["sizes"] = {"medium"};
  applyJson(QString::fromStdString(edited.dump()));
  ASSERT_TRUE(waitUntil([&] { return !dialogShown() && species().revision() == 2; }));
  EXPECT_TRUE(species().lineagesOn());
  EXPECT_EQ(species().data()["traits"], Json::array());
  goTo(SpeciesStep::review);
  EXPECT_TRUE(visibleTexts(*wizard()).contains("It can't be shown until its data is fixed (Edit as JSON)."));
  pressPrimary();
  // Having no lineages is a gap, so the finish-anyway question may come before the error. Either
  // order is accepted.
  ASSERT_TRUE(waitUntil([&] { return dialogShown() || !errorLine().isEmpty(); }));
  if (dialogShown()) find<BrindleButton>("finish-anyway")->press();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_TRUE(errorLine().contains("Edit as JSON")) << errorLine().toStdString();
  // The data is turned down before any request is made, so the service sees nothing.
  EXPECT_TRUE(sent("POST", "/api/homebrew/content").empty());
}

// A "traits" of another type shows as none and stays as it came.
TEST_F(SpeciesWizardOnLocalService, TraitsOfAnotherTypeStayAsTheyCame) {
  Json data = newContentData(rules::ContentKind::species);
  data["traits"] = "keen senses";
  openSpecies(data);
  goTo(SpeciesStep::traits);
  EXPECT_EQ(find<FeatureListPanes>(QString()), nullptr);
  goTo(SpeciesStep::lineages);
  // Walks through the remaining pages first, since building or leaving one of them must not
  // replace the text with a list.
  goTo(SpeciesStep::review);
  EXPECT_EQ(species().whole()["traits"], "keen senses");
  EXPECT_EQ(summary(), "Unnamed species\nMedium · 30 ft\n0 traits");
  pressEscape();
}

TEST_F(SpeciesWizardOnLocalService, ASpellMadeOnTheSpotFromATraitsModifierIsGrantedByItsKey) {
  openSpecies(newContentData(rules::ContentKind::species));
  species().rename("Tidefolk");
  goTo(SpeciesStep::traits);
  find<BrindleButton>("add-trait")->press();
  // A reference into the working list: it holds only while no trait is added or removed.
  Json& trait = species().data()["traits"][0];
  trait["name"] = "Sea Magic";
  trait["effects"] = Json::parse(R"([{"type": "spells", "spells": [{"spell": "shield", "level": 1}]}])");
  auto* panes = find<FeatureListPanes>(QString());
  ASSERT_NE(panes, nullptr);
  EXPECT_NE(qobject_cast<SpeciesTraitsStep*>(panes->parentWidget()), nullptr);
  // The trait was written directly into the data, so the list, the open trait and its modifiers
  // are refreshed in turn, from the outside in, before the modifier's card is looked for.
  panes->refresh();
  panes->featurePane()->refresh();
  panes->featurePane()->modifiers()->refresh();
  speciesSnapshot("species-traits");
  auto* card = panes->featurePane()->modifiers()->findChild<ModifierCard*>();
  ASSERT_NE(card, nullptr);
  card->setOpen(true);
  auto* grant = card->findChild<BrindleSelect*>("grant-spell");
  ASSERT_NE(grant, nullptr);
  pickItem(grant, QStringLiteral("Create a custom spell\u2026"));
  ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->objectName() == "spell-wizard"; }));
  type(find<SpellField>("spell-name")->lineEdit(), "Brine Bolt");
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->objectName() == "species-wizard"; }));
  // Reads the data again on each call. The new key is written some time after the spell wizard
  // closes, so the value is waited for until it is no longer "shield".
  const auto granted = [&] { return species().data()["traits"][0]["effects"][0]["spells"][0]["spell"]; };
  ASSERT_TRUE(waitUntil([&] { return granted() != "shield"; }));
  EXPECT_EQ(granted(), "brine-bolt");
  // The page stayed, with the selected trait open, and offers the new spell by name.
  EXPECT_TRUE(waitUntil([&] {
    // Looked up on each try and not taken from `grant`, as the card may have been built again to
    // offer the new spell.
    auto* shown = find<BrindleSelect>("grant-spell");
    return shown && shown->shownText() == "Brine Bolt";
  }));
}

// The launcher's species slot: "New species" on the Species tab opens the species wizard on the new data;
// the stored species's page "Edit" opens it again.
TEST_F(SpeciesWizardOnLocalService, NewSpeciesFromTheLibraryLandsOnItsPageWhoseEditOpensTheWizardAgain) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::species);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New species");
  find<BrindleButton>("new-content")->press();
  // The wizard can be on the stack before its page is built, so the primary button is waited for
  // as well.
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(species().data(), newContentData(rules::ContentKind::species));
  type(nameField(), "Tidefolk");
  finishAnyway();
  ContentDetailScreen* page = nullptr;
  // The current page is read again on each try, because the wizard is still on top until the save
  // is answered. A page of another type gives null and the wait goes on.
  ASSERT_TRUE(waitUntil([&] {
    page = kit.stack().current() ? qobject_cast<ContentDetailScreen*>(kit.stack().current()->page()) : nullptr;
    return page != nullptr && page->editButton()->isVisible() && find("content-entry") != nullptr;
  }));
  EXPECT_EQ(page->summary().name(), "Tidefolk");
  page->editButton()->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Tidefolk");
  // An edited entry can be saved from its first step, where a new one would read "Next: Traits".
  EXPECT_EQ(primary(), "Save");
  pressEscape();
  // Nothing was changed, so Escape closes without a question and the very same detail page is on
  // top again.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == page; }));
}

}  // namespace
}  // namespace app::content_editors
