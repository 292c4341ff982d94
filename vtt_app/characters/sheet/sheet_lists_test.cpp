// The right page's other lists: the resources with their pips, the features by source with the feats and
// the proficiencies, the gear by category, and the About tab; and casting from the sheet: the spells block
// with its slot pips, the dialog that opens a spell to cast and spends the picked slot, and the spell roll
// card's three layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_about.h"
#include "vtt_app/characters/sheet/sheet_cast_dialog.h"
#include "vtt_app/characters/sheet/sheet_features.h"
#include "vtt_app/characters/sheet/sheet_gear.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_resources.h"
#include "vtt_app/characters/sheet/sheet_roll_bar.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/characters/sheet/sheet_spells.h"
#include "vtt_app/characters/sheet/sheet_use_pips.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/route.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

// A list in a kit window.
template <class List>
struct ListPage {
  // The route takes ownership of the page, and the layout makes the list a child of that page. The
  // member list is therefore only a borrowed pointer, good for as long as the page stays on the
  // stack. The short wait lets the event loop run once before a test looks at the widgets.
  ListPage() : kit({640, 800}, ReduceMotion::on) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    list = new List;
    column->addWidget(list);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(5);
  }
  // processEvents alone does not deliver the deferred deletes posted by deleteLater, so they are
  // sent explicitly. Without that second call a replaced widget could still be found by its key,
  // and the QPointer checks for removed rows would fail.
  void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A missing label and an empty one both give an empty string, so comparing with a non-empty text
  // also proves that the label exists.
  QString text(const QString& key) const {
    const auto* label = list->template findChild<QLabel*>(key);
    return label ? label->text() : QString();
  }
  std::vector<QString> keysStartingWith(const QString& prefix) const {
    std::vector<QString> keys;
    for (const QWidget* widget : list->template findChildren<QWidget*>()) {
      if (widget->objectName().startsWith(prefix) && widget->isVisibleTo(list)) keys.push_back(widget->objectName());
    }
    return keys;
  }
  KitTestWindow kit;
  List* list = nullptr;
};

rules::CharacterSheet sheetOf(rules::CharacterSheet::Fields fields) { return rules::CharacterSheet(std::move(fields)); }

// The fixed description makes two features of the same name, source and level equal in content. A
// test that wants one row to change overwrites the description afterwards.
rules::SheetFeature featureOf(std::string name, std::string source, int level = 1) {
  return {.name = std::move(name), .source = std::move(source), .level = level, .description = "Does a thing."};
}

// The number at the end belongs to the id, not to the maker as a whole: the second "Second Wind"
// gets 1, while "Action Surge" starts again at 0. That keeps two rows of the same name apart and
// gives them the same keys in the next build, as long as their order stays.
TEST(SheetRowKeyMakerTest, CountsEachIdFromZeroInOneBuild) {
  SheetRowKeyMaker keys(QStringLiteral("described"));
  EXPECT_EQ(keys.of("Fighter-Second Wind"), "described-Fighter-Second Wind-0");
  EXPECT_EQ(keys.of("Fighter-Second Wind"), "described-Fighter-Second Wind-1");
  EXPECT_EQ(keys.of("Fighter-Action Surge"), "described-Fighter-Action Surge-0");
}

// The four cases cover a plain short rest, a long rest that also gives 1 back on a short rest, a
// custom resource with no rest, and a resource with no rest whose source says how it recharges. In
// the last one the source is shown with its first letter in lower case.
TEST(SheetResourcesTest, RechargeTextsReadTheRestTheSourceOrByHand) {
  using rules::Rest;
  rules::SheetResource custom = rules::sheet_test::resourceOf("x", "Luck", 3, std::nullopt);
  custom.custom = true;
  rules::SheetResource charges = rules::sheet_test::resourceOf("wand", "Wand", 7, std::nullopt);
  charges.source = "Charges: regains 1d6";
  const struct {
    rules::SheetResource resource;
    const char* text;
  } cases[] = {{rules::sheet_test::resourceOf("a", "A", 1, Rest::shortRest), "short rest"},
               {rules::sheet_test::resourceOf("b", "B", 1, Rest::longRest, 1), "long rest, 1 on a short rest"},
               {custom, "by hand"},
               {charges, "charges: regains 1d6"}};
  for (const auto& c : cases) EXPECT_EQ(resourceRecharge(c.resource), c.text) << c.text;
}

// Three uses are drawn as pips and twelve as a counter, so one sheet covers both forms. The list
// is then given the same sheet without a save callback, which is what makes it read-only.
TEST(SheetResourcesTest, APipSpendsThroughTheUsesAndAViewerOnlySeesThem) {
  ListPage<SheetResources> page;
  rules::CharacterSheet::Fields fields;
  fields.resources = {rules::sheet_test::resourceOf("rage", "Rage", 3), rules::sheet_test::resourceOf("ki", "Ki", 12)};
  const rules::CharacterSheet sheet = sheetOf(fields);
  std::vector<rules::CharacterUses> saved;
  // The callback only records what it gets. The list goes on showing the old uses until the test
  // passes the saved ones back through setInputs.
  page.list->setInputs(sheet, rules::CharacterUses(), [&saved](const rules::CharacterUses& uses) { saved.push_back(uses); });
  page.settle();
  EXPECT_EQ(page.text("resource-rage-count"), "3 / 3");
  EXPECT_EQ(page.list->findChild<QLabel*>("resource-recharge")->toolTip(), "long rest");
  auto* pip = page.list->findChild<BrindlePress*>("resource-rage-pip-1");
  ASSERT_NE(pip, nullptr);
  // The middle pip is pressed while nothing is spent, yet one use is saved and not two: a press on
  // a pip that is left spends one use, whatever its position.
  pip->press();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].resource("rage"), 1);
  // Twelve uses are a counter with its two buttons; nothing spent, nothing to get back.
  EXPECT_NE(page.list->findChild<QWidget*>("resource-ki-use"), nullptr);
  // Restoring is disabled at zero spent, so the count cannot go below nothing used.
  EXPECT_FALSE(page.list->findChild<BrindlePress*>("resource-ki-restore")->isEnabledPress());
  EXPECT_TRUE(page.list->targetsOf("described-resource-rage") ==
              std::vector{rules::AdjustmentTarget::resourceMax("rage")});
  testing_support::saveSnapshot(page.kit.window(), "sheet-resources");

  // The empty third argument takes the callback away. The count still follows the saved use, 3 - 1
  // = 2 of 3, but the pip no longer reacts and the counter loses its buttons.
  page.list->setInputs(sheet, saved[0], {});
  page.settle();
  EXPECT_EQ(page.text("resource-rage-count"), "2 / 3");
  EXPECT_FALSE(page.list->findChild<BrindlePress*>("resource-rage-pip-0")->isEnabledPress());
  EXPECT_EQ(page.list->findChild<QWidget*>("resource-ki-use"), nullptr);

  // A sheet without resources replaces the rows with a single placeholder line.
  page.list->setInputs(sheetOf({}), rules::CharacterUses(), {});
  page.settle();
  EXPECT_EQ(page.text("resources-none"), "None yet.");
}

// Covers two sides of reusing rows: a row whose data did not change must be the same widget after
// setInputs, and that kept widget must not go on working with the uses it was first built from.
TEST(SheetResourcesTest, ARebuildKeepsTheRowsThatStayAndAKeptRowSpendsFromTheUsesOfNow) {
  ListPage<SheetResources> page;
  rules::CharacterSheet::Fields fields;
  fields.resources = {rules::sheet_test::resourceOf("rage", "Rage", 3), rules::sheet_test::resourceOf("luck", "Luck", 3)};
  const rules::CharacterSheet sheet = sheetOf(fields);
  std::vector<rules::CharacterUses> saved;
  const auto save = [&saved](const rules::CharacterUses& uses) { saved.push_back(uses); };
  page.list->setInputs(sheet, rules::CharacterUses(), save);
  page.settle();
  // A QPointer turns null when its widget is destroyed, so it tells a kept row from a remade one.
  // A plain pointer could not, as a new widget may be given the old address.
  const QPointer<QWidget> rage = page.list->findChild<QWidget*>("described-resource-rage");
  const QPointer<QWidget> luck = page.list->findChild<QWidget*>("described-resource-luck");
  ASSERT_TRUE(rage && luck);
  page.list->findChild<BrindlePress*>("resource-luck-pip-0")->press();
  ASSERT_EQ(saved.size(), 1u);

  page.list->setInputs(sheet, saved[0], save);
  page.settle();
  // Rage was not touched by the saved use, so its row has to be the very same object; luck went
  // from 0 to 1 spent, so its row is replaced.
  EXPECT_EQ(page.list->findChild<QWidget*>("described-resource-rage"), rage.data());
  EXPECT_TRUE(luck.isNull()) << "a use of it was spent";
  EXPECT_EQ(page.text("resource-luck-count"), "2 / 3");
  // The kept row spends on top of the luck spent since it was made.
  page.list->findChild<BrindlePress*>("resource-rage-pip-0")->press();
  ASSERT_EQ(saved.size(), 2u);
  // Both counts have to be 1. Had the kept rage row started from the empty uses it was created
  // with, this save would hold luck 0 and silently give the spent luck back.
  EXPECT_EQ(saved[1].resource("rage"), 1);
  EXPECT_EQ(saved[1].resource("luck"), 1);
}

// The custom feature is put first in the input to show that it still ends up last. Fighter comes
// before Elf because its first feature is met earlier, and the feature with the source "Feat:
// Alert" is gathered under "Feats" at the place where it was met.
TEST(SheetFeaturesTest, GroupsBySourceFirstMetWithFeatsInPlaceAndCustomLast) {
  rules::CharacterSheet::Fields fields;
  rules::SheetFeature custom = featureOf("Lucky Coin", "Custom");
  // The custom id takes the place of source and name in the row key, giving "described-cf1-0"
  // below.
  custom.customId = "cf1";
  fields.features = {custom, featureOf("Second Wind", "Fighter"), featureOf("Darkvision", "Elf"),
                     featureOf("Alert", "Feat: Alert"), featureOf("Second Wind", "Fighter"),
                     featureOf("Action Surge", "Fighter", 2)};
  fields.feats = {rules::SheetFeat{.entry = rules::sheet_test::entryOf("FEAT", "alert-id", "Alert", R"({"category": "GENERAL"})")}};
  const auto groups = sheetFeatureGroups(sheetOf(fields), false);
  std::vector<QString> titles;
  for (const auto& group : groups) titles.push_back(group.title);
  EXPECT_EQ(titles, (std::vector<QString>{"Fighter", "Elf", "Feats", "Custom"}));

  ListPage<SheetFeatures> page;
  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren"});
  page.settle();
  // Two features with the same source and name stay two rows, told apart by the number at the end
  // of the key.
  EXPECT_NE(page.list->findChild<QWidget*>("described-Fighter-Second Wind-0"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-Fighter-Second Wind-1"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-cf1-0"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-alert-id-0"), nullptr);
  std::vector<QString> subtitles;
  for (const QLabel* label : page.list->findChildren<QLabel*>("feature-subtitle")) subtitles.push_back(label->text());
  // Of the six features only Action Surge has a level above 1, so it alone yields a subtitle.
  EXPECT_EQ(subtitles, (std::vector<QString>{"Level 2"}));
  EXPECT_EQ(page.text("proficiencies-none"), "None yet.");
  testing_support::saveSnapshot(page.kit.window(), "sheet-features");
}

// Passing onAddFeature is what turns the list into an editor's list. The custom group then appears
// even though there is no custom feature, because its heading carries the add button.
TEST(SheetFeaturesTest, AnEditorGetsAnEmptyCustomGroupToAddToAndProficienciesListTheirLines) {
  rules::CharacterSheet::Fields fields;
  fields.features = {featureOf("Second Wind", "Fighter")};
  // Two categories are filled and weapons are left out, so that the checks below can show that
  // names are joined with a comma and that a category without entries gets no line at all.
  fields.proficiencies = {{rules::ProficiencyCategory::armor, {"Light armor", "Shields"}},
                          {rules::ProficiencyCategory::language, {"Common"}}};
  fields.multiclassProficiencies = {"Rogue gives light armor"};
  // This feat is marked as granted, and no entry in fields.features comes from it. It must still
  // be listed, through its own row, instead of vanishing for lack of a feature.
  fields.feats = {rules::SheetFeat{.entry = rules::sheet_test::entryOf("FEAT", "tough-id", "Tough", R"({"category": "GENERAL"})"),
                                   .granted = rules::GrantedFeat::fromJson(base::Json::parse(R"({"featId": "tough-id", "entryId": "g1"})"))}};
  ListPage<SheetFeatures> page;
  int added = 0;
  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren", .onAddFeature = [&added] { ++added; }});
  page.settle();
  EXPECT_EQ(page.text("features-custom-none"), "None yet.");
  auto* custom = page.list->findChild<SheetHeading*>("heading-custom");
  ASSERT_NE(custom, nullptr);
  ASSERT_NE(custom->addButton(), nullptr);
  EXPECT_EQ(custom->addButton()->spec().key, "add-feature");
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("proficiency-armor")->value(), "Light armor, Shields");
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("proficiency-language")->value(), "Common");
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("proficiency-weapon"), nullptr);
  EXPECT_EQ(page.text("multiclassing-0"), "Multiclassing: Rogue gives light armor");
  // A given feat without features is listed, "Given" and its icon under it.
  ASSERT_NE(page.list->findChild<QWidget*>("feat-given-tough-id"), nullptr);
  EXPECT_EQ(page.list->findChild<QWidget*>("feat-given-tough-id")->findChild<QLabel*>()->text(), "Given");

  // The same sheet without the callback: the custom group has nothing to show and nothing to
  // offer, so its heading goes as well.
  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren"});
  page.settle();
  EXPECT_EQ(page.list->findChild<QWidget*>("heading-custom"), nullptr);
}

// Both setInputs calls pass a different callback, which makes it visible whether a kept heading
// calls the one it was created with or the one given last.
TEST(SheetFeaturesTest, ARebuildKeepsTheRowsThatStayAndTheKeptAddButtonCallsTheInputsOfNow) {
  rules::CharacterSheet::Fields fields;
  fields.features = {featureOf("Second Wind", "Fighter"), featureOf("Darkvision", "Elf")};
  ListPage<SheetFeatures> page;
  std::vector<QString> added;
  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren", .onAddFeature = [&added] { added.push_back("first"); }});
  page.settle();
  const QPointer<QWidget> wind = page.list->findChild<QWidget*>("described-Fighter-Second Wind-0");
  const QPointer<QWidget> darkvision = page.list->findChild<QWidget*>("described-Elf-Darkvision-0");
  const QPointer<SheetHeading> custom = page.list->findChild<SheetHeading*>("heading-custom");
  ASSERT_TRUE(wind && darkvision && custom && custom->addButton());

  // Only the description of Darkvision changes; its key stays "described-Elf-Darkvision-0". The
  // row must be remade all the same, so an equal key is not enough to keep a row.
  fields.features[1].description = "Sees in the dark.";
  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren", .onAddFeature = [&added] { added.push_back("second"); }});
  page.settle();
  EXPECT_EQ(page.list->findChild<QWidget*>("described-Fighter-Second Wind-0"), wind.data());
  EXPECT_EQ(page.list->findChild<SheetHeading*>("heading-custom"), custom.data());
  EXPECT_TRUE(darkvision.isNull()) << "its description changed";
  ASSERT_NE(page.list->findChild<QWidget*>("described-Elf-Darkvision-0"), nullptr);
  // The button belongs to the heading made in the first build. Expecting just "second" proves that
  // the callback is looked up at the time of the press and not fixed when the heading is made.
  static_cast<BrindlePress*>(custom->addButton()->button())->press();
  EXPECT_EQ(added, (std::vector<QString>{"second"}));
}

// Null data stands for an item that the character carries but the campaign no longer has: the
// entry stays empty while the name and the carried record remain. The entry id is derived from the
// item id, so "torch" becomes "row-torch".
rules::SheetItem itemOf(const std::string& id, const std::string& name, const char* data, int quantity = 1,
                        bool equipped = false, bool attuned = false) {
  rules::SheetItem item{
      .carried = rules::CarriedItem::fromJson(base::Json{{"itemId", id}, {"quantity", quantity}, {"equipped", equipped},
                                                         {"attuned", attuned}, {"entryId", "row-" + id}}),
      .name = name,
      .entry = data ? std::optional(rules::sheet_test::entryOf("ITEM", id, name, data)) : std::nullopt};
  return item;
}

// Checks the wearing text by itself first and then the whole list, once with five items and no
// gold and once with gold and nothing carried.
TEST(SheetGearTest, WearingGoldAndTheItemsByCategoryWithTheMissingLast) {
  rules::CharacterSheet::Fields fields;
  fields.shieldName = "Shield";
  // The items are deliberately out of order: gear and the missing item come first in the input,
  // but the expected groups run shield, ring, gear and then missing. The groups therefore follow
  // an order of their own and not that of the inventory.
  fields.items = {itemOf("torch", "Torch", R"({"category": "GEAR"})", 3),
                  itemOf("gone", "Old Map", nullptr),
                  itemOf("ring", "Ring of Warmth", R"({"category": "RING", "attunement": {"required": true}})", 1, true, true),
                  itemOf("band", "Copper Band", R"({"category": "RING"})", 1, true),
                  itemOf("shield", "Shield", R"({"category": "SHIELD", "armor": {"category": "SHIELD", "base": 2}})", 1, true)};
  // The shield stands alone when there is no armor, follows the armor when there is, and with
  // neither the result is nullopt and not an empty text.
  EXPECT_EQ(gearWearing(sheetOf(fields)), "Shield");
  fields.armorName = "Chain Mail";
  EXPECT_EQ(gearWearing(sheetOf(fields)), "Chain Mail, Shield");
  EXPECT_EQ(gearWearing(sheetOf({})), std::nullopt);

  ListPage<SheetGear> page;
  page.list->setInputs(sheetOf(fields), "Wren", 0);
  page.settle();
  // Zero gold leaves the line out entirely; further down, 40 gold shows it as "40 GP".
  EXPECT_EQ(page.list->findChild<QWidget*>("gear-gold"), nullptr);
  std::vector<QString> groups;
  // findChildren returns siblings in child order, so comparing the whole vector checks the order
  // of the groups as well as which ones exist.
  for (const SheetHeading* heading : page.list->findChildren<SheetHeading*>()) groups.push_back(heading->objectName());
  EXPECT_EQ(groups, (std::vector<QString>{"", "inventory-SHIELD", "inventory-RING", "inventory-GEAR", "inventory-MISSING"}));
  // A row that is missing gives an empty text, so the suffix check fails with a message instead of
  // the test dereferencing null.
  const auto subtitleOf = [&page](const char* key) {
    QWidget* row = page.list->findChild<QWidget*>(key);
    return row ? row->findChild<QLabel*>("item-subtitle")->text() : QString();
  };
  EXPECT_EQ(page.list->findChild<QWidget*>("described-item-torch-Torch-0")->findChild<QLabel*>("item-title")->text(), "Torch ×3");
  EXPECT_EQ(subtitleOf("described-item-gone-Old Map-0"), "No longer in the campaign");
  // The ring is both equipped and attuned, and "attuned" is what its subtitle ends with. The band
  // is equipped alone, and the shield, also equipped, reads "worn".
  EXPECT_TRUE(subtitleOf("described-item-ring-Ring of Warmth-0").endsWith(" · attuned"));
  EXPECT_TRUE(subtitleOf("described-item-band-Copper Band-0").endsWith(" · equipped"));
  EXPECT_TRUE(subtitleOf("described-item-shield-Shield-0").endsWith(" · worn"));
  testing_support::saveSnapshot(page.kit.window(), "sheet-gear");

  // The empty sheet brings out the placeholder texts, and the gold line shows that it does not
  // depend on there being any items.
  page.list->setInputs(sheetOf({}), "Wren", 40);
  page.settle();
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("gear-gold")->value(), "40 GP");
  EXPECT_EQ(page.text("gear-wearing"), "No armor");
  EXPECT_EQ(page.text("gear-none"), "Nothing carried yet. Items are added on the Equipment step.");
}

// Only the quantity of one of two items in the same category changes, so that the test can tell
// the remade row from its neighbour and from the group heading above them.
TEST(SheetGearTest, ARebuildKeepsTheItemRowsThatStayAndRemakesOneWhoseQuantityChanged) {
  rules::CharacterSheet::Fields fields;
  fields.items = {itemOf("torch", "Torch", R"({"category": "GEAR"})", 3), itemOf("rope", "Rope", R"({"category": "GEAR"})")};
  ListPage<SheetGear> page;
  page.list->setInputs(sheetOf(fields), "Wren", 10);
  page.settle();
  const QPointer<QWidget> torch = page.list->findChild<QWidget*>("described-item-torch-Torch-0");
  const QPointer<QWidget> rope = page.list->findChild<QWidget*>("described-item-rope-Rope-0");
  const QPointer<QWidget> gear = page.list->findChild<QWidget*>("inventory-GEAR");
  ASSERT_TRUE(torch && rope && gear);

  // The item keeps its id and name, and so its row key, while its quantity drops from 3 to 2. The
  // title has to read "Torch ×2" from a new widget.
  fields.items[0] = itemOf("torch", "Torch", R"({"category": "GEAR"})", 2);
  page.list->setInputs(sheetOf(fields), "Wren", 10);
  page.settle();
  EXPECT_EQ(page.list->findChild<QWidget*>("described-item-rope-Rope-0"), rope.data());
  EXPECT_EQ(page.list->findChild<QWidget*>("inventory-GEAR"), gear.data());
  EXPECT_TRUE(torch.isNull()) << "its quantity changed";
  EXPECT_EQ(page.list->findChild<QWidget*>("described-item-torch-Torch-0")->findChild<QLabel*>("item-title")->text(), "Torch ×2");
}

// An empty about object is left out of the JSON, so the build is read as one that has no such
// part. The notes are written in any case, by default as an empty text.
rules::CharacterBuild buildWith(base::Json about, std::string notes = {}) {
  base::Json build = {{"classes", base::Json::array()}, {"notes", notes}};
  if (!about.empty()) build["about"] = std::move(about);
  return rules::CharacterBuild::fromJson(build);
}

TEST(SheetAboutTest, ShowsOnlySetFieldsShortAsLinesLongAsBlocksOrPointsToTheAboutStep) {
  ListPage<SheetAbout> page;
  page.list->setBuild(buildWith(base::Json::object()));
  EXPECT_EQ(page.text("about-empty"), "Nothing written yet. Who they are goes on the About step when editing the character.");

  // Notes are stored outside the about part, yet they have to produce a section by themselves: one
  // "Story" section with the single field "Other notes".
  const auto notesOnly = sheetAboutSections(buildWith(base::Json::object(), "Owes the ferryman."));
  ASSERT_EQ(notesOnly.size(), 1u);
  EXPECT_EQ(notesOnly[0].title, "Story");
  ASSERT_EQ(notesOnly[0].fields.size(), 1u);
  EXPECT_EQ(notesOnly[0].fields[0].label, "Other notes");

  // The limit is inclusive: 60 characters are short and 61 are not. A line break makes a value
  // long whatever its length, as "5 ft\n10 in" shows.
  EXPECT_TRUE(isShortAboutValue(QString(60, QLatin1Char('a'))));
  EXPECT_FALSE(isShortAboutValue(QString(61, QLatin1Char('a'))));
  EXPECT_FALSE(isShortAboutValue("5 ft\n10 in"));

  page.list->setBuild(buildWith({{"alignment", std::string(60, 'a')}, {"faith", "   "}, {"height", "5 ft\n10 in"},
                                 {"backstory", std::string(61, 'b')}}));
  page.list->setBuild(buildWith({{"alignment", std::string(60, 'a')}, {"faith", "   "}, {"height", "5 ft\n10 in"},
                                 {"backstory", std::string(61, 'b')}}));
  EXPECT_NE(page.list->findChild<SheetLabelLine*>("about-alignment"), nullptr);
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("about-faith")->value(), "   ");
  // The height has only a few characters, but its line break sends it to the block form. The key
  // "about-height" is then found on a widget that is not a SheetLabelLine and that holds the text
  // in an inner "about-text" label.
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("about-height"), nullptr);
  EXPECT_EQ(page.list->findChild<QWidget*>("about-height")->findChild<QLabel*>("about-text")->text(), "5 ft\n10 in");
  EXPECT_NE(page.list->findChild<QWidget*>("about-backstory")->findChild<QLabel*>("about-text"), nullptr);
  std::vector<QString> sections;
  for (const SheetHeading* heading : page.list->findChildren<SheetHeading*>()) sections.push_back(heading->spec().title);
  EXPECT_EQ(sections, (std::vector<QString>{"Identity", "Appearance", "Story"}));
  testing_support::saveSnapshot(page.kit.window(), "sheet-about");
}

// Casting from the sheet.


using rules::sheet_test::spellOf;

// The extra part is pasted in just before the closing brace, so it has to begin with a comma, as
// in ,"roll":{...}; otherwise the result is not valid JSON. Left empty, it gives a spell with
// nothing to roll.
std::string castingData(int level, const char* extra = "") {
  return std::string(R"({"school":"EVOCATION","level":)") + std::to_string(level) +
         R"(,"castingTime":"Action","range":"60 feet","duration":"Instantaneous","description":"It happens.")" + extra + "}";
}

// A level-5 wizard: 4 first-level and 2 third-level slots, one caster.
rules::CharacterSheet::Fields casterFields() {
  rules::CharacterSheet::Fields fields;
  fields.level = 5;
  fields.classes = {rules::SheetClass{.entry = rules::sheet_test::entryOf("CLASS", "wizard-id", "Wizard", R"({"primaryAbility":{},"skills":{}})"),
                                      .subclass = std::nullopt,
                                      .level = 5}};
  fields.spellcasting = {rules::sheet_test::casterNamed("Wizard", "wizard-id", 3, 13, 5)};
  // Pairs of slot level and slot count. The second level is missing on purpose, so tests can see
  // that a level without slots is skipped: the cast buttons go from "cast-1" straight to "cast-3".
  fields.spellSlots = {{1, 4}, {3, 2}};
  return fields;
}

rules::CharacterSheet spellSheet(rules::CharacterSheet::Fields fields) { return rules::CharacterSheet(std::move(fields)); }

// A widget under test in a kit window, with a page stack for its dialogs.
struct SpellsPage {
  // Set up like ListPage, but for the spells block, whose presses push dialogs onto the same
  // stack.
  SpellsPage() : kit({900, 900}, ReduceMotion::on) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    spells = new SheetSpells;
    column->addWidget(spells);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(5);
  }
  void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString text(const QString& key) const {
    const auto* label = kit.stack().findChild<QLabel*>(key);
    return label ? label->text() : QString();
  }
  template <class W = QWidget>
  W* find(const QString& key) const {
    // Searches the whole stack and not just the spells block, so that the buttons of an open cast
    // dialog are found too. The result is null when nothing has that key and type.
    return const_cast<KitTestWindow&>(kit).stack().findChild<W*>(key);
  }
  std::vector<QString> headings() const {
    std::vector<QString> keys;
    // Only direct children count as headings. The labels and pips inside a heading have names such
    // as "slots-1-label" that also begin with "slots-", and a deep search would list them as well.
    for (const QWidget* widget : spells->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QString key = widget->objectName();
      if (key.startsWith("slots-") || key == "pact-slots" || key == "cantrips" || key == "spells-missing") keys.push_back(key);
    }
    return keys;
  }
  mutable KitTestWindow kit;
  SheetSpells* spells = nullptr;
};

// The same fields are used first with one caster and then with two, since the second caster is
// what changes the wording and brings in the caster lines.
TEST(SheetSpellsList, TheNoteAndCasterLinesReadOneOrEveryCaster) {
  rules::CharacterSheet::Fields fields = casterFields();
  EXPECT_EQ(SheetSpells::note(spellSheet(fields)), "Save DC 13 · +5 to hit");
  SpellsPage page;
  page.spells->setInputs({.sheet = spellSheet(fields), .uses = {}, .name = "Ada"});
  page.settle();
  EXPECT_EQ(page.find("spell-caster-0"), nullptr) << "one caster has no caster line";

  // The attack bonus of -1 checks that a negative number keeps its own sign, where 5 is written
  // "+5".
  rules::SheetSpellcasting cleric = rules::sheet_test::casterNamed("Cleric", "cleric-id", 2, 12, -1);
  cleric.ability = rules::Ability::wisdom;
  fields.spellcasting.push_back(cleric);
  // With two casters each part has to name its caster, and the words "Save" and "to hit" are
  // dropped from the note; the separate caster lines still spell them out.
  EXPECT_EQ(SheetSpells::note(spellSheet(fields)), "Wizard DC 13 +5 · Cleric DC 12 -1");
  page.spells->setInputs({.sheet = spellSheet(fields), .uses = {}, .name = "Ada"});
  page.settle();
  ASSERT_NE(page.find<SheetLabelLine>("spell-caster-1"), nullptr);
  EXPECT_EQ(page.find<SheetLabelLine>("spell-caster-1")->label(), "Cleric (WIS)");
  EXPECT_EQ(page.find<SheetLabelLine>("spell-caster-1")->value(), "Save DC 12 · -1 to hit");
  EXPECT_FALSE(SheetSpells::hasAny(spellSheet({})));
  EXPECT_TRUE(SheetSpells::hasAny(spellSheet(fields)));
}

// Builds one spell for each rule of the list: a duplicate, a cantrip that is shown elsewhere, a
// spell missing from the campaign, an unprepared one and one of a level without slots.
// spellsToList is checked on its own before the view that is built from the same data.
TEST(SheetSpellsList, EachSpellOnceByNameGroupedByLevelWithTheMissingLast) {
  rules::CharacterSheet::Fields fields = casterFields();
  rules::SheetSpell shield = spellOf("shield", castingData(1));
  // The copy has the same spell key and differs in being granted and in its source, which makes
  // the pair one spell with two origins.
  rules::SheetSpell shieldAlways = shield;
  shieldAlways.granted = true;
  shieldAlways.source = "Oath";
  rules::SheetSpell magicMissile = spellOf("Magic Missile", castingData(1));
  rules::SheetSpell bolt = spellOf("Fire Bolt", castingData(0));
  rules::SheetSpell light = spellOf("Light", castingData(0));
  rules::SheetSpell gone = spellOf("Vanished", castingData(2));
  // Dropping the entry leaves a spell with a key and a name but no data. It must still be listed,
  // but it can neither be opened nor cast.
  gone.entry.reset();
  gone.granted = true;
  rules::SheetSpell unprepared = spellOf("Sleep", castingData(1));
  unprepared.prepared = false;
  rules::SheetSpell fourth = spellOf("Ice Storm", castingData(4));
  // The always-prepared copy wins, also when it comes first; the attack cantrip is left out.
  fields.spells = {shieldAlways, magicMissile, shield, bolt, light, gone, unprepared, fourth};
  const rules::CharacterSheet sheet = spellSheet(fields);
  // The second argument holds the keys to leave out, here the cantrip that counts as an attack.
  const std::vector<rules::SheetSpell> listed = spellsToList(sheet, {bolt.key});
  std::vector<std::string> names;
  for (const rules::SheetSpell& spell : listed) names.push_back(spell.name);
  // Eight spells go in and five come out: Fire Bolt is excluded, Sleep is unprepared, and the two
  // copies of shield become one. The lower-case "shield" comes after "Vanished" because capital
  // letters sort before small ones in a plain string comparison.
  EXPECT_EQ(names, (std::vector<std::string>{"Ice Storm", "Light", "Magic Missile", "Vanished", "shield"}));
  // The last entry is shield, so this checks that the granted copy is the one that survived.
  EXPECT_TRUE(listed.back().granted);

  SpellsPage page;
  page.spells->setInputs({.sheet = sheet, .uses = {}, .name = "Ada", .attackCantripIds = {bolt.key}});
  page.settle();
  // The 3rd level has slots and no spell; the 4th a spell and no slots.
  EXPECT_EQ(page.headings(), (std::vector<QString>{"cantrips", "slots-1", "slots-3", "slots-4", "spells-missing"}));
  EXPECT_EQ(page.text("slots-3-label"), "3rd level");
  EXPECT_NE(page.find("slots-3-pips"), nullptr);
  // Level 4 gets its heading from the spell alone. With no slots there is nothing to count, so it
  // has no pips.
  EXPECT_EQ(page.find("slots-4-pips"), nullptr);
  EXPECT_EQ(page.text("spells-missing-label"), "Not in this campaign");
  EXPECT_EQ(page.find("spell-" + QString::fromStdString(bolt.key)), nullptr);
  // The gone spell cannot be pressed and says at most that it is always prepared.
  auto* goneRow = page.find<BrindlePress>("spell-" + QString::fromStdString(gone.key));
  ASSERT_NE(goneRow, nullptr);
  EXPECT_FALSE(goneRow->isEnabledPress());
  EXPECT_EQ(page.text("spell-details-" + QString::fromStdString(gone.key)), "always prepared");
  // Opening is refused by the block itself and not merely by the disabled row, so a direct call
  // has to return false too.
  EXPECT_FALSE(page.spells->open(gone.key));
  EXPECT_EQ(page.text("spell-details-" + QString::fromStdString(magicMissile.key)), "Action · 60 feet");
  EXPECT_EQ(goneRow->toolTip(), "Always prepared (Wizard)");
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(page.kit.window(), "sheet-spells-block");

  page.spells->setInputs({.sheet = spellSheet({}), .uses = {}, .name = "Ada"});
  page.settle();
  EXPECT_EQ(page.text("spells-empty"), "No spells prepared. Pick them in the builder.");
  // The placeholder has two wordings. A sheet with no spells points to the builder, while one
  // whose only spell is excluded as an attack cantrip says that there are no others.
  rules::CharacterSheet::Fields onlyBolt;
  onlyBolt.spells = {bolt};
  page.spells->setInputs({.sheet = spellSheet(onlyBolt), .uses = {}, .name = "Ada", .attackCantripIds = {bolt.key}});
  page.settle();
  EXPECT_EQ(page.text("spells-empty"), "No other spells prepared.");
}

// The sheet has slots of both kinds and no spells, which shows that slots alone are enough for the
// headings and their pips to appear.
TEST(SheetSpellsList, PactSlotsWithoutSpellsAndSlotPipsSpendAndRestore) {
  rules::CharacterSheet::Fields fields;
  fields.pactMagic = rules::PactMagic{.count = 2, .level = 3};
  fields.spellSlots = {{1, 3}};
  std::vector<rules::CharacterUses> saved;
  SpellsPage page;
  // One of the three first-level slots starts out spent, so the same row has pips to use and a pip
  // to get back.
  const rules::CharacterUses uses = rules::CharacterUses().withSlots(1, 1);
  page.spells->setInputs({.sheet = spellSheet(fields), .uses = uses, .name = "Ada",
                          .onUses = [&saved](const rules::CharacterUses& next) { saved.push_back(next); }});
  page.settle();
  EXPECT_EQ(page.text("pact-slots-label"), "Pact slots · 3rd level");
  EXPECT_NE(page.find("pact-slots-pip-1"), nullptr);
  // Left, left, spent.
  EXPECT_EQ(page.text("slots-1-count"), "2 / 3");
  EXPECT_EQ(page.find<BrindlePress>("slots-1-pip-2")->toolTip(), "Get one back");
  EXPECT_EQ(page.find<BrindlePress>("slots-1-pip-0")->toolTip(), "Use one");
  // The inputs are not set again between the presses, so each one starts from the same uses and
  // the results do not add up. A pip that is left takes the spent count from 1 to 2, the spent pip
  // takes it from 1 to 0, and the pact pip counts separately.
  page.find<BrindlePress>("slots-1-pip-1")->press();
  page.find<BrindlePress>("slots-1-pip-2")->press();
  page.find<BrindlePress>("pact-slots-pip-0")->press();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].spellSlots().at(1), 2);
  // A count of zero may be stored or left out of the map; either is accepted here, and at() is not
  // called on a missing key.
  EXPECT_EQ(saved[1].spellSlots().contains(1) ? saved[1].spellSlots().at(1) : 0, 0);
  EXPECT_EQ(saved[2].pactSlots(), 1);

  // A viewer's pips only show.
  page.spells->setInputs({.sheet = spellSheet(fields), .uses = uses, .name = "Ada"});
  page.settle();
  // The inputs now lack onUses, and without it a pip has nowhere to report a press.
  EXPECT_FALSE(page.find<BrindlePress>("slots-1-pip-0")->isEnabledPress());
}

// Goes through the edges of the counter, nothing used and everything used, and then a pip row
// whose stored count exceeds its maximum.
TEST(SheetUsePips, TwelveUsesAreACounterWhoseButtonsActOnlyWhenTheyCan) {
  std::vector<int> changes;
  auto none = std::make_unique<UsePips>(12, 0, "luck", [&changes](int used) { changes.push_back(used); });
  EXPECT_EQ(none->countText(), "12 / 12");
  EXPECT_EQ(none->findChild<QWidget*>("luck-pip-0"), nullptr);
  EXPECT_TRUE(none->findChild<BrindlePress*>("luck-use")->isEnabledPress());
  EXPECT_FALSE(none->findChild<BrindlePress*>("luck-restore")->isEnabledPress());
  // With all twelve used only restoring is possible, and it reports the new total of used ones,
  // 11, and not the change of one.
  auto all = std::make_unique<UsePips>(12, 12, "luck", [&changes](int used) { changes.push_back(used); });
  EXPECT_FALSE(all->findChild<BrindlePress*>("luck-use")->isEnabledPress());
  all->findChild<BrindlePress*>("luck-restore")->press();
  EXPECT_EQ(changes, std::vector<int>{11});
  // Over-spent counts come back from the maximum.
  auto over = std::make_unique<UsePips>(2, 5, "rage", [&changes](int used) { changes.push_back(used); });
  // Five used out of two must not show as -3: the number left stops at 0.
  EXPECT_EQ(over->countText(), "0 / 2");
  // Restoring counts down from the maximum, so the result is 2 - 1 = 1. Counting from the stored 5
  // would give 4, still over the maximum, and the press would seem to do nothing.
  over->findChild<BrindlePress*>("rage-pip-0")->press();
  EXPECT_EQ(changes.back(), 1);
}

// The cast dialog of a spell over a page; what its buttons started.
struct CastCase {
  // Each vector logs one kind of callback in the order of the calls, so a test can check that a
  // cast did one thing and left out another.
  std::vector<rules::CharacterUses> spent;
  std::vector<std::pair<std::string, int>> cast;  // spell, roll slot level
  std::vector<rules::CastSlot> posted;
  SpellCastActions actions(bool post = true) {
    // The callbacks capture this, so the CastCase has to outlive every dialog or page that was
    // given its actions. The SpellCastActions object itself may be a temporary.
    SpellCastActions made{.onCast = [this](const rules::SheetSpell& s, const rules::SheetSpellRoll& r) { cast.push_back({s.name, r.slotLevel}); },
                          .onUses = [this](const rules::CharacterUses& u) { spent.push_back(u); }};
    // With post false the callback stays unset, which is how a test describes a sheet that cannot
    // post a cast.
    if (post) made.onPost = [this](const rules::SheetSpell&, const rules::CastSlot& slot) { posted.push_back(slot); };
    return made;
  }
};

// Lists the cast buttons in child order. The close button is named "cast-close" and so matches the
// prefix too, which is why it appears in the expected lists.
std::vector<QString> castKeys(QWidget* dialog) {
  std::vector<QString> keys;
  for (const BrindleButton* button : dialog->findChildren<BrindleButton*>()) {
    if (button->objectName().startsWith("cast-")) keys.push_back(button->objectName());
  }
  return keys;
}

// Meant for the extra argument of castingData, hence the comma at the start.
const char* kBurnRoll = R"(,"roll":{"kind":"SAVE","save":"DEX","onSave":"HALF","damage":[{"expression":"3d6","damageType":"FIRE"}]})";

// Checks which buttons the dialog offers, and calls castWithSlot directly to see what one cast
// spends, posts and rolls, without pressing through the dialog.
TEST(SheetCastDialog, SlotButtonsSpendPostAndRollAtTheSlotsLevel) {
  rules::CharacterSheet::Fields fields = casterFields();
  // This gives a pact slot of level 3 beside the two class slots of that level. The two kinds need
  // separate buttons, "cast-3" and "cast-3-pact", because each is spent from its own count.
  fields.pactMagic = rules::PactMagic{.count = 1, .level = 3};
  const rules::SheetSpell burn = spellOf("Burning Hands", castingData(1, kBurnRoll));
  const rules::CharacterSheet sheet = spellSheet(fields);
  // All four first-level slots are spent, so the spell's own level is not offered and the lowest
  // button is the one for level 3.
  const rules::CharacterUses uses = rules::CharacterUses().withSlots(1, 4);
  CastCase c;
  std::unique_ptr<QWidget> dialog(spellCastDialog(c.actions(), sheet, burn, uses));
  // No 1st-level slot left; the class spell is not free.
  EXPECT_EQ(castKeys(dialog.get()), (std::vector<QString>{"cast-close", "cast-3", "cast-3-pact"}));
  EXPECT_EQ(dialog->findChild<BrindleButton*>("cast-3")->label(), "Cast at 3rd level");
  EXPECT_EQ(dialog->findChild<BrindleButton*>("cast-3-pact")->label(), "Cast (pact slot, 3rd)");
  EXPECT_EQ(dialog->findChild<QWidget*>("sheet-row-edit-"), nullptr);

  // One call has three effects: a third-level slot is counted as spent, the chosen slot is posted,
  // and the first-level spell is rolled at level 3.
  castWithSlot(c.actions(), sheet, burn, uses, {.level = 3});
  ASSERT_EQ(c.spent.size(), 1u);
  EXPECT_EQ(c.spent[0].spellSlots().at(3), 1);
  EXPECT_EQ(c.posted, (std::vector<rules::CastSlot>{{.level = 3}}));
  EXPECT_EQ(c.cast, (std::vector<std::pair<std::string, int>>{{"Burning Hands", 3}}));
  // Starts again from the original uses and not from those saved above. The pact flag sends the
  // spending to the pact count, even though the level is the same.
  castWithSlot(c.actions(), sheet, burn, uses, {.level = 3, .pact = true});
  EXPECT_EQ(c.spent[1].pactSlots(), 1);

  // A species spell casts free beside its slots; a read-only viewer gets no cast button at all.
  rules::SheetSpell species = spellOf("Burning Hands", castingData(1, kBurnRoll), "Tiefling", std::nullopt);
  // Clearing the caster detaches the spell from the wizard. The dialog then offers the cast
  // without a slot in addition to the buttons for slots.
  species.caster = {};
  std::unique_ptr<QWidget> free(spellCastDialog(c.actions(), spellSheet(casterFields()), species, {}));
  EXPECT_EQ(castKeys(free.get()), (std::vector<QString>{"cast-close", "cast-free", "cast-1", "cast-3"}));
  EXPECT_EQ(free->findChild<BrindleButton*>("cast-free")->label(), "Cast without a slot");
  // The level still tells how strong the cast is, but the free flag means that onUses is not
  // called, so the log stays at its two earlier entries.
  castWithSlot(c.actions(), sheet, species, {}, {.level = 1, .free = true});
  EXPECT_EQ(c.spent.size(), 2u) << "a free cast spends nothing";
  // Default-made actions have no callbacks, which is the read-only case.
  std::unique_ptr<QWidget> readOnly(spellCastDialog({}, sheet, burn, {}));
  EXPECT_EQ(castKeys(readOnly.get()), (std::vector<QString>{"cast-close"}));
}

// Wild shape is expressed purely through the actions: onUses is there and onCast is not. A cantrip
// then has neither a slot to spend nor a roll to start, while a levelled spell can still spend its
// slot.
TEST(SheetCastDialog, InWildShapeACantripHasNoCastButAnotherSpellStillSpendsItsSlot) {
  const rules::CharacterSheet sheet = spellSheet(casterFields());
  const rules::SheetSpell light = spellOf("Light", castingData(0));
  const rules::SheetSpell burn = spellOf("Burning Hands", castingData(1, kBurnRoll));
  CastCase c;
  SpellCastActions formActions{.onUses = [&c](const rules::CharacterUses& u) { c.spent.push_back(u); }};
  std::unique_ptr<QWidget> cantrip(spellCastDialog(formActions, sheet, light, {}));
  EXPECT_EQ(castKeys(cantrip.get()), (std::vector<QString>{"cast-close"}));
  std::unique_ptr<QWidget> levelled(spellCastDialog(formActions, sheet, burn, {}));
  EXPECT_EQ(castKeys(levelled.get()), (std::vector<QString>{"cast-close", "cast-1", "cast-3"}));
  // The slot is counted although no roll follows, so the spending must not depend on onCast being
  // set.
  castWithSlot(formActions, sheet, burn, {}, {.level = 1});
  EXPECT_EQ(c.spent.size(), 1u);
  EXPECT_TRUE(c.cast.empty());
  // With a roll to make, the cantrip casts.
  const rules::SheetSpell bolt = spellOf("Fire Bolt", castingData(0, R"(,"roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10"}]})"));
  // Posting is switched off here, so the roll is the reason for the button. The label is simply
  // "Cast", since a cantrip has no slot whose absence would need mentioning.
  std::unique_ptr<QWidget> rolling(spellCastDialog(c.actions(false), sheet, bolt, {}));
  EXPECT_EQ(castKeys(rolling.get()), (std::vector<QString>{"cast-close", "cast-free"}));
  EXPECT_EQ(rolling->findChild<BrindleButton*>("cast-free")->label(), "Cast");
}

// Runs the whole path that the other cast tests take in parts: a press on the spell's row, the
// dialog, a press on a slot button, and then the spending and the roll.
TEST(SheetCastDialog, APressOnASpellOpensItAndASlotButtonSpendsAndRolls) {
  rules::CharacterSheet::Fields fields = casterFields();
  const rules::SheetSpell burn = spellOf("Burning Hands", castingData(1, kBurnRoll));
  fields.spells = {burn};
  // Declared before the page, so it is destroyed after the widgets that hold callbacks pointing to
  // it.
  CastCase c;
  SpellsPage page;
  page.spells->setInputs({.sheet = spellSheet(fields), .uses = {}, .name = "Ada", .onUses = c.actions().onUses,
                          .onCast = c.actions().onCast, .onTurnNow = true});
  page.settle();
  page.find<BrindlePress>("spell-" + QString::fromStdString(burn.key))->press();
  QTest::qWait(30);
  auto* three = page.find<BrindleButton>("cast-3");
  ASSERT_NE(three, nullptr);
  EXPECT_NE(page.find("spell-text"), nullptr);
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(page.kit.window(), "sheet-cast-dialog");
  // The spell is of level 1 and the chosen button is for level 3. Both logs have to show the
  // higher level: one slot of level 3 spent and the roll made at 3.
  three->press();
  QTest::qWait(30);
  ASSERT_EQ(c.spent.size(), 1u);
  EXPECT_EQ(c.spent[0].spellSlots().at(3), 1);
  EXPECT_EQ(c.cast, (std::vector<std::pair<std::string, int>>{{"Burning Hands", 3}}));
}

// The card in a dialog route over a page.
struct CardPage {
  // The host is an empty page under the card. It is also the widget that the dialog is pushed
  // from, so it has to be on the stack before open() is called.
  CardPage() : kit({900, 800}, ReduceMotion::on) {
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
    QTest::qWait(5);
  }
  SpellRollCard* open(SpellRollCardSpec spec) {
    // The member is a QPointer and the dialog takes ownership on the next line. When the card is
    // deleted on closing, the pointer becomes null instead of dangling.
    card = new SpellRollCard(std::move(spec));
    route = pushBrindleDialog(host, std::unique_ptr<QWidget>(card));
    QTest::qWait(20);
    return card;
  }
  // The card's current view (an old one waits for deletion, hidden).
  template <class W>
  W* shown(const QString& key) const {
    // After closing, the card may be gone, so the lookup gives null and the text and button
    // helpers built on it stay usable.
    if (!card) return nullptr;
    for (W* widget : card->findChildren<W*>(key)) {
      if (widget->isVisibleTo(card)) return widget;
    }
    return nullptr;
  }
  BrindleButton* button(const QString& key) const { return shown<BrindleButton>(key); }
  QString text(const QString& key) const {
    const auto* label = shown<QLabel>(key);
    return label ? label->text() : QString();
  }
  std::vector<QString> buttons() const {
    std::vector<QString> keys;
    if (!card) return keys;
    for (const BrindleButton* b : card->findChildren<BrindleButton*>()) {
      if (b->isVisibleTo(card)) keys.push_back(b->objectName());
    }
    return keys;
  }
  // A closed dialog shows itself in one of two ways: the route has been deleted, or it still
  // exists but is no longer active. Before open() the route is null, so this is true then as well.
  bool closed() const { return !route || !route->isActive(); }
  // A failed ASSERT returns from this helper only, and the test that called it goes on. The key in
  // the message tells which press failed.
  void press(const QString& key) {
    BrindleButton* found = button(key);
    ASSERT_NE(found, nullptr) << key.toStdString();
    found->press();
    // Lets the card handle the result of the press and swap its view before the test reads the new
    // texts.
    QApplication::processEvents();
  }
  KitTestWindow kit;
  QWidget* host = nullptr;
  QPointer<SpellRollCard> card;
  QPointer<Route> route;
};

// Three targets mean three separate attack rolls from one card. The test follows the number on the
// button through a failed roll in the middle, and the roll mode through all the presses.
TEST(SpellRollCardTest, AnAttackOnThreeTargetsNumbersEachAttackAndClosesAfterTheThird) {
  // One answer for each press, and true means that the roll succeeded. With one failure among
  // them, four presses are needed for three attacks.
  std::vector<bool> answers{true, false, true, true};
  std::vector<rules::RollMode> modes;
  CardPage page;
  rules::SheetSpellRoll roll{.kind = rules::SpellRollKind::rangedAttack, .slotLevel = 2, .attackBonus = 7, .targets = 3,
                             .damage = {rules::DamagePart("2d6", rules::DamageType::fire)}};
  // Records the mode and takes the next answer off the front. The lambda refers to locals declared
  // before the page, so they are still there when the card goes.
  page.open({.spell = "Scorching Ray", .roll = roll, .operations = {.attack = [&](rules::RollMode mode) -> QCoro::Task<bool> {
               modes.push_back(mode);
               const bool ok = answers.front();
               answers.erase(answers.begin());
               co_return ok;
             }}});
  EXPECT_EQ(page.card->layout(), SpellRollCard::Layout::plain);
  EXPECT_EQ(page.text("spell-level"), "Cast at 2nd level");
  EXPECT_EQ(page.text("spell-check"), "Spell attack +7");
  EXPECT_EQ(page.button("roll-spell-attack")->label(), "Roll attack 1");
  EXPECT_EQ(page.button("spell-roll-close")->label(), "Close");
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(page.kit.window(), "spell-roll-card-attack-three");
  // Picks the second option of the mode switch, which the list of modes at the end shows to be
  // advantage.
  page.shown<SheetSegmented>("spell-roll-mode")->optionWidgets()[1]->press();
  page.press("roll-spell-attack");
  // The first success moves the number from 1 to 2 and the text below counts one attack as rolled.
  EXPECT_EQ(page.button("roll-spell-attack")->label(), "Roll attack 2");
  EXPECT_EQ(page.text("spell-each"), "Each of the 3 is its own attack: 1 rolled.");
  page.press("roll-spell-attack");  // fails: the number stays
  EXPECT_EQ(page.button("roll-spell-attack")->label(), "Roll attack 2");
  page.press("roll-spell-attack");
  EXPECT_EQ(page.button("spell-roll-done")->label(), "Done");
  // This is the third success, and the card closes by itself. Counting presses instead of
  // successes would have closed it one press earlier.
  page.press("roll-spell-attack");
  EXPECT_TRUE(page.closed());
  // The advantage picked lasts for one successful attack.
  EXPECT_EQ(modes, (std::vector<rules::RollMode>{rules::RollMode::advantage, rules::RollMode::normal, rules::RollMode::normal,
                                                 rules::RollMode::normal}));
}

// Healing closes the card after its single roll. The rider has no roll on the card at all, so an
// already marked one offers just "Done".
TEST(SpellRollCardTest, HealingRollsHealingAndARiderMarkedActiveSaysSo) {
  CardPage page;
  int rolls = 0;
  page.open({.spell = "Cure Wounds",
             .roll = {.kind = rules::SpellRollKind::healing, .slotLevel = 1, .damage = {rules::DamagePart("1d8+3")}},
             .operations = {.main = [&]() -> QCoro::Task<std::optional<int>> { ++rolls; co_return 7; }}});
  // The expression "1d8+3" is shown with spaces around the plus sign.
  EXPECT_EQ(page.text("spell-effect"), "Heal 1d8 + 3");
  EXPECT_EQ(page.button("roll-spell-damage")->label(), "Roll healing");
  page.press("roll-spell-damage");
  EXPECT_EQ(rolls, 1);
  EXPECT_TRUE(page.closed());

  CardPage rider;
  rider.open({.spell = "Hex",
              .roll = {.kind = rules::SpellRollKind::rider, .slotLevel = 1, .damage = {rules::DamagePart("1d6", rules::DamageType::necrotic)},
                       .appliesTo = rules::RiderScope::weaponAttacks},
              .marked = true});
  EXPECT_EQ(rider.text("spell-rider-active"), "Active on your sheet: its dice go on your weapon attacks that hit, until you end it.");
  EXPECT_EQ(rider.buttons(), std::vector<QString>{"spell-roll-done"});
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(rider.kit.window(), "spell-roll-card-rider-active");
}

// Ada with ten riders marked.
Character adaWithTenRiders() {
  rules::CharacterUses uses;
  // withRider returns new uses and leaves the old ones as they were, so the result has to be
  // assigned back. The ids run from "rider-0" to "rider-9" and are all different, which gives ten
  // riders and not one marked ten times.
  for (int i = 0; i < 10; ++i) uses = uses.withRider("rider-" + std::to_string(i));
  Character::Fields stored;
  stored.id = "c1";
  stored.name = "Ada";
  stored.uses = uses;
  return Character(stored);
}

// The character already has ten riders, so Hex would be the eleventh. The limit stops the marking
// but not the card: a toast explains it, and the card opens without claiming that the rider is
// active.
TEST(SpellRollCardTest, ARiderOverTheLimitToastsAndOpensWithoutTheActiveLine) {
  platform::ProviderContainer container;
  CardPage page;
  const Character stored = adaWithTenRiders();
  rules::SheetSpell hex = spellOf("Hex", castingData(1, R"(,"roll":{"kind":"RIDER","damage":[{"expression":"1d6"}]})"));
  const rules::SheetSpellRoll roll{.kind = rules::SpellRollKind::rider, .slotLevel = 1, .damage = {rules::DamagePart("1d6")}};
  auto shown = showSpellRoll(page.host, container, std::nullopt, stored, roll, std::nullopt, hex);
  QTest::qWait(30);
  // The toast is looked up through the host page, so the page has to be on the stack while the
  // cast runs.
  const BrindleToast* toast = BrindleToast::current(page.host);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "At most 10 riders at once: end one first");
  auto* card = page.kit.stack().findChild<SpellRollCard*>("spell-roll-card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->findChild<QWidget*>("spell-rider-active"), nullptr);
  std::vector<QString> keys;
  for (const BrindleButton* b : card->findChildren<BrindleButton*>()) keys.push_back(b->objectName());
  EXPECT_EQ(keys, std::vector<QString>{"spell-roll-done"});
  // Closes the card and gives the event loop time to finish the call before the container and the
  // character go out of scope.
  card->findChild<BrindleButton*>("spell-roll-done")->press();
  QTest::qWait(30);
}

// A cast from the sheet hands the card copies of the sheet's wording and extras; each copy ends once with the
// card (a copy ended twice crashed the app as the card closed).
TEST(SpellRollCardTest, ACastFromTheSheetEndsWhatItHandedTheCardOnceTheCardCloses) {
  platform::ProviderContainer container;
  CardPage page;
  const Character stored = adaWithTenRiders();
  // The number in it does not matter. Its use count tells how many copies of the callback that
  // captured it are alive.
  const auto witness = std::make_shared<int>(0);
  const CharacterRolls rolls{.context = page.host, .container = &container, .campaignId = std::nullopt,
                             .character = stored, .sheet = rules::CharacterSheet({}), .effects = rules::ConditionEffects::none(),
                             .describeError = [witness](const std::exception_ptr&) { return QStringLiteral("Try again."); }};
  rules::SheetSpell hex = spellOf("Hex", castingData(1, R"(,"roll":{"kind":"RIDER","damage":[{"expression":"1d6"}]})"));
  const rules::SheetSpellRoll roll{.kind = rules::SpellRollKind::rider, .slotLevel = 1, .damage = {rules::DamagePart("1d6")}};
  // The task is kept in a variable because the cast goes on while the card is open, and the test
  // asks later whether it has finished.
  QCoro::Task<> casting = rolls.castSpell(hex, roll);
  QTest::qWait(30);
  auto* card = page.kit.stack().findChild<SpellRollCard*>("spell-roll-card");
  ASSERT_NE(card, nullptr);
  card->findChild<BrindleButton*>("spell-roll-done")->press();
  QTest::qWait(60);
  EXPECT_TRUE(casting.isReady());
  // Two owners have to remain: the local variable and the copy captured in rolls.describeError. A
  // count of 3 would mean that a copy handed to the card was left behind, and 1 that a copy was
  // released twice.
  EXPECT_EQ(witness.use_count(), 2);
}

TEST(SpellRollCardTest, SelfTempHpOffersTheHigherAndSaysWhenNothingChanges) {
  // The character has 5 temporary hit points. A roll of 7 is higher, so taking it is offered; a
  // roll of 5 equals what is there, so the card has only "Done" left.
  for (const int rolledTemp : {7, 5}) {
    // Adds the rolled value to any failure message, as both rounds run the same lines.
    SCOPED_TRACE(rolledTemp);
    CardPage page;
    std::vector<int> taken;
    page.open({.spell = "False Life",
               .roll = {.kind = rules::SpellRollKind::tempHp, .slotLevel = 1, .damage = {rules::DamagePart("2d4+4")}},
               .self = true,
               .operations = {.main = [rolledTemp]() -> QCoro::Task<std::optional<int>> { co_return rolledTemp; },
                              .tempHpNow = [] { return 5; },
                              .takeTempHp = [&taken](int n) -> QCoro::Task<bool> { taken.push_back(n); co_return true; }}});
    EXPECT_EQ(page.card->layout(), SpellRollCard::Layout::tempHp);
    EXPECT_EQ(page.text("spell-effect"), "2d4 + 4, for you");
    // Before the roll the card has just the close and roll buttons. The choice to take the points
    // comes in a second view, after the result is known.
    EXPECT_EQ(page.buttons(), (std::vector<QString>{"spell-roll-close", "spell-roll-temp"}));
    page.press("spell-roll-temp");
    EXPECT_EQ(page.text("spell-temp-rolled"), QStringLiteral("Rolled %1 temp HP").arg(rolledTemp));
    if (rolledTemp == 7) {
      EXPECT_EQ(page.text("spell-temp-note"), "You have 5 now. Temp HP don’t stack: the higher stays.");
      EXPECT_EQ(page.button("spell-take-temp")->label(), "Take 7 temp HP");
      QTest::qWait(400);  // the dialog has faded in
      testing_support::saveSnapshot(page.kit.window(), "spell-roll-card-temp-hp");
      page.press("spell-take-temp");
      // The rolled 7 is passed on as it is and not added to the 5, in line with the note that the
      // higher one stays.
      EXPECT_EQ(taken, std::vector<int>{7});
      EXPECT_TRUE(page.closed());
    } else {
      EXPECT_EQ(page.text("spell-temp-note"), "You have 5 now, the same: nothing changes.");
      EXPECT_EQ(page.buttons(), std::vector<QString>{"spell-temp-done"});
    }
  }
  CardPage none;
  // Without any damage parts there are no dice and no bonus, so the card says that there is
  // nothing to roll instead of offering a roll.
  none.open({.spell = "Heroism", .roll = {.kind = rules::SpellRollKind::tempHp, .slotLevel = 1}});
  EXPECT_EQ(none.text("spell-temp-none"), "Nothing to roll: the spellcasting modifier adds none.");
  EXPECT_EQ(none.buttons(), std::vector<QString>{"spell-temp-done"});
}

// The card shows three rows for two effects: row 0 is the roll's own damage, "Terror", and the
// effects follow as rows 1 and 2. Keep the shift by one in mind when reading the row keys, the die
// results and the index passed to the effect callback.
TEST(SpellRollCardTest, TheEffectDiePicksARowOrSaysNoEffectHasTheNumber) {
  // The results of three presses on the effect die. A result of n picks row n - 1, so 4 finds no
  // row, 3 picks row 2 and 1 picks row 0.
  std::vector<int> dice{4, 3, 1};
  std::vector<std::size_t> effects;
  CardPage page;
  rules::SheetSpellRoll roll{.kind = rules::SpellRollKind::save, .slotLevel = 3, .saveDc = 15, .save = rules::Ability::wisdom,
                             .damage = {rules::DamagePart("4d6", rules::DamageType::psychic)},
                             .effects = {rules::SheetSpellEffect{.name = "Frightened", .kind = rules::SpellEffectKind::text, .text = "It flees."},
                                         rules::SheetSpellEffect{.name = "Burn", .kind = rules::SpellEffectKind::damage,
                                                                 .damage = {rules::DamagePart("2d6", rules::DamageType::fire)}}},
                             .effectDie = "1d4",
                             .name = "Terror"};
  page.open({.spell = "Phantasm",
             .roll = roll,
             .operations = {.main = []() -> QCoro::Task<std::optional<int>> { co_return 12; },
                            .effect = [&effects](std::size_t i) -> QCoro::Task<std::optional<int>> { effects.push_back(i); co_return 5; },
                            .effectDie = [&dice]() -> QCoro::Task<std::optional<int>> {
                              const int n = dice.front();
                              dice.erase(dice.begin());
                              co_return n;
                            }}});
  EXPECT_EQ(page.card->layout(), SpellRollCard::Layout::effects);
  EXPECT_EQ(page.text("spell-check"), "DC 15 Wisdom save");
  EXPECT_EQ(page.button("spell-effect-die")->label(), "Roll 1d4");
  EXPECT_EQ(page.button("spell-effect-roll-1"), nullptr) << "a text effect has no Roll";
  EXPECT_EQ(SpellRollCard::effectSummary(roll, roll.effects[1]), "2d6 Fire");
  const auto selected = [&page](int index) {
    // Goes through shown(), because a replaced view can still be waiting for deletion with rows of
    // the same name.
    const QWidget* row = page.shown<QWidget>(QStringLiteral("spell-effect-%1").arg(index));
    return row && row->property("selected").toBool();
  };
  page.press("spell-effect-die");
  EXPECT_EQ(page.text("spell-effect-none"), "Rolled 4: no effect has that number.");
  // The second result is a hit after a miss: row 2 becomes selected and the number shown is the
  // die's 3, not the row's index.
  page.press("spell-effect-die");
  EXPECT_TRUE(selected(2));
  EXPECT_FALSE(selected(0));
  EXPECT_EQ(page.text("spell-effect-picked"), "3");
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(page.kit.window(), "spell-roll-card-effects");
  // The new pick moves to row 0, so the roll's own damage can be chosen by the die just like the
  // effects after it.
  page.press("spell-effect-die");
  EXPECT_TRUE(selected(0));
  // Row 2 is the second effect, so the callback receives 2 - 1 = 1, its index in roll.effects.
  page.press("spell-effect-roll-2");
  EXPECT_EQ(effects, std::vector<std::size_t>{1});
  EXPECT_FALSE(page.closed()) << "a roll with effects stays open";
  EXPECT_EQ(page.button("spell-roll-done")->label(), "Done");
  page.press("spell-roll-done");
  EXPECT_TRUE(page.closed());
}

// Three targets add "(×3)" to a damage roll that is made once for all of them. An attack is rolled
// for each target in turn, so its title stays without the count.
TEST(SpellRollCardTest, TheRollTitleNamesTargetsOrTheRollsOwnName) {
  EXPECT_EQ(SpellRollCard::rollTitle("Magic Missile", {.kind = rules::SpellRollKind::damage, .targets = 3}), "Magic Missile (×3)");
  EXPECT_EQ(SpellRollCard::rollTitle("Scorching Ray", {.kind = rules::SpellRollKind::rangedAttack, .targets = 3}), "Scorching Ray");
  // A roll with a name of its own is titled by that name after the spell's, and its two targets
  // are not mentioned.
  EXPECT_EQ(SpellRollCard::rollTitle("Phantasm", {.kind = rules::SpellRollKind::save, .targets = 2, .name = "Terror"}), "Phantasm · Terror");
  // Level 0 has a word of its own, where a slot of level 2 reads "Cast at 2nd level".
  EXPECT_EQ(SpellRollCard::levelLine(0), "Cantrip");
}

}  // namespace
}  // namespace app::characters
