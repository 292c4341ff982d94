// The right page's other lists: the resources with their pips, the features by source with the feats and
// the proficiencies, the gear by category, and the About tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_about.h"
#include "vtt_app/characters/sheet/sheet_features.h"
#include "vtt_app/characters/sheet/sheet_gear.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_resources.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

// A list in a kit window.
template <class List>
struct ListPage {
  ListPage() : kit({640, 800}, ReduceMotion::on) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    list = new List;
    column->addWidget(list);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(5);
  }
  void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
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

rules::SheetFeature featureOf(std::string name, std::string source, int level = 1) {
  return {.name = std::move(name), .source = std::move(source), .level = level, .description = "Does a thing."};
}

TEST(SheetRowKeyMakerTest, CountsEachIdFromZeroInOneBuild) {
  SheetRowKeyMaker keys(QStringLiteral("described"));
  EXPECT_EQ(keys.of("Fighter-Second Wind"), "described-Fighter-Second Wind-0");
  EXPECT_EQ(keys.of("Fighter-Second Wind"), "described-Fighter-Second Wind-1");
  EXPECT_EQ(keys.of("Fighter-Action Surge"), "described-Fighter-Action Surge-0");
}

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

TEST(SheetResourcesTest, APipSpendsThroughTheUsesAndAViewerOnlySeesThem) {
  ListPage<SheetResources> page;
  rules::CharacterSheet::Fields fields;
  fields.resources = {rules::sheet_test::resourceOf("rage", "Rage", 3), rules::sheet_test::resourceOf("ki", "Ki", 12)};
  const rules::CharacterSheet sheet = sheetOf(fields);
  std::vector<rules::CharacterUses> saved;
  page.list->setInputs(sheet, rules::CharacterUses(), [&saved](const rules::CharacterUses& uses) { saved.push_back(uses); });
  page.settle();
  EXPECT_EQ(page.text("resource-rage-count"), "3 / 3");
  EXPECT_EQ(page.list->findChild<QLabel*>("resource-recharge")->toolTip(), "long rest");
  auto* pip = page.list->findChild<BrindlePress*>("resource-rage-pip-1");
  ASSERT_NE(pip, nullptr);
  pip->press();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].resource("rage"), 1);
  // Twelve uses are a counter with its two buttons; nothing spent, nothing to get back.
  EXPECT_NE(page.list->findChild<QWidget*>("resource-ki-use"), nullptr);
  EXPECT_FALSE(page.list->findChild<BrindlePress*>("resource-ki-restore")->isEnabledPress());
  EXPECT_TRUE(page.list->targetsOf("described-resource-rage") ==
              std::vector{rules::AdjustmentTarget::resourceMax("rage")});
  testing_support::saveSnapshot(page.kit.window(), "sheet-resources");

  page.list->setInputs(sheet, saved[0], {});
  page.settle();
  EXPECT_EQ(page.text("resource-rage-count"), "2 / 3");
  EXPECT_FALSE(page.list->findChild<BrindlePress*>("resource-rage-pip-0")->isEnabledPress());
  EXPECT_EQ(page.list->findChild<QWidget*>("resource-ki-use"), nullptr);

  page.list->setInputs(sheetOf({}), rules::CharacterUses(), {});
  page.settle();
  EXPECT_EQ(page.text("resources-none"), "None yet.");
}

TEST(SheetFeaturesTest, GroupsBySourceFirstMetWithFeatsInPlaceAndCustomLast) {
  rules::CharacterSheet::Fields fields;
  rules::SheetFeature custom = featureOf("Lucky Coin", "Custom");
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
  EXPECT_NE(page.list->findChild<QWidget*>("described-Fighter-Second Wind-0"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-Fighter-Second Wind-1"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-cf1-0"), nullptr);
  EXPECT_NE(page.list->findChild<QWidget*>("described-alert-id-0"), nullptr);
  std::vector<QString> subtitles;
  for (const QLabel* label : page.list->findChildren<QLabel*>("feature-subtitle")) subtitles.push_back(label->text());
  EXPECT_EQ(subtitles, (std::vector<QString>{"Level 2"}));
  EXPECT_EQ(page.text("proficiencies-none"), "None yet.");
  testing_support::saveSnapshot(page.kit.window(), "sheet-features");
}

TEST(SheetFeaturesTest, AnEditorGetsAnEmptyCustomGroupToAddToAndProficienciesListTheirLines) {
  rules::CharacterSheet::Fields fields;
  fields.features = {featureOf("Second Wind", "Fighter")};
  fields.proficiencies = {{rules::ProficiencyCategory::armor, {"Light armor", "Shields"}},
                          {rules::ProficiencyCategory::language, {"Common"}}};
  fields.multiclassProficiencies = {"Rogue gives light armor"};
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

  page.list->setInputs({.sheet = sheetOf(fields), .name = "Wren"});
  page.settle();
  EXPECT_EQ(page.list->findChild<QWidget*>("heading-custom"), nullptr);
}

rules::SheetItem itemOf(const std::string& id, const std::string& name, const char* data, int quantity = 1,
                        bool equipped = false, bool attuned = false) {
  rules::SheetItem item{
      .carried = rules::CarriedItem::fromJson(base::Json{{"itemId", id}, {"quantity", quantity}, {"equipped", equipped},
                                                         {"attuned", attuned}, {"entryId", "row-" + id}}),
      .name = name,
      .entry = data ? std::optional(rules::sheet_test::entryOf("ITEM", id, name, data)) : std::nullopt};
  return item;
}

TEST(SheetGearTest, WearingGoldAndTheItemsByCategoryWithTheMissingLast) {
  rules::CharacterSheet::Fields fields;
  fields.shieldName = "Shield";
  fields.items = {itemOf("torch", "Torch", R"({"category": "GEAR"})", 3),
                  itemOf("gone", "Old Map", nullptr),
                  itemOf("ring", "Ring of Warmth", R"({"category": "RING", "attunement": {"required": true}})", 1, true, true),
                  itemOf("band", "Copper Band", R"({"category": "RING"})", 1, true),
                  itemOf("shield", "Shield", R"({"category": "SHIELD", "armor": {"category": "SHIELD", "base": 2}})", 1, true)};
  EXPECT_EQ(gearWearing(sheetOf(fields)), "Shield");
  fields.armorName = "Chain Mail";
  EXPECT_EQ(gearWearing(sheetOf(fields)), "Chain Mail, Shield");
  EXPECT_EQ(gearWearing(sheetOf({})), std::nullopt);

  ListPage<SheetGear> page;
  page.list->setInputs(sheetOf(fields), "Wren", 0);
  page.settle();
  EXPECT_EQ(page.list->findChild<QWidget*>("gear-gold"), nullptr);
  std::vector<QString> groups;
  for (const SheetHeading* heading : page.list->findChildren<SheetHeading*>()) groups.push_back(heading->objectName());
  EXPECT_EQ(groups, (std::vector<QString>{"", "inventory-SHIELD", "inventory-RING", "inventory-GEAR", "inventory-MISSING"}));
  const auto subtitleOf = [&page](const char* key) {
    QWidget* row = page.list->findChild<QWidget*>(key);
    return row ? row->findChild<QLabel*>("item-subtitle")->text() : QString();
  };
  EXPECT_EQ(page.list->findChild<QWidget*>("described-item-torch-Torch-0")->findChild<QLabel*>("item-title")->text(), "Torch ×3");
  EXPECT_EQ(subtitleOf("described-item-gone-Old Map-0"), "No longer in the campaign");
  EXPECT_TRUE(subtitleOf("described-item-ring-Ring of Warmth-0").endsWith(" · attuned"));
  EXPECT_TRUE(subtitleOf("described-item-band-Copper Band-0").endsWith(" · equipped"));
  EXPECT_TRUE(subtitleOf("described-item-shield-Shield-0").endsWith(" · worn"));
  testing_support::saveSnapshot(page.kit.window(), "sheet-gear");

  page.list->setInputs(sheetOf({}), "Wren", 40);
  page.settle();
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("gear-gold")->value(), "40 GP");
  EXPECT_EQ(page.text("gear-wearing"), "No armor");
  EXPECT_EQ(page.text("gear-none"), "Nothing carried yet. Items are added on the Equipment step.");
}

rules::CharacterBuild buildWith(base::Json about, std::string notes = {}) {
  base::Json build = {{"classes", base::Json::array()}, {"notes", notes}};
  if (!about.empty()) build["about"] = std::move(about);
  return rules::CharacterBuild::fromJson(build);
}

TEST(SheetAboutTest, ShowsOnlySetFieldsShortAsLinesLongAsBlocksOrPointsToTheAboutStep) {
  ListPage<SheetAbout> page;
  page.list->setBuild(buildWith(base::Json::object()));
  EXPECT_EQ(page.text("about-empty"), "Nothing written yet. Who they are goes on the About step when editing the character.");

  const auto notesOnly = sheetAboutSections(buildWith(base::Json::object(), "Owes the ferryman."));
  ASSERT_EQ(notesOnly.size(), 1u);
  EXPECT_EQ(notesOnly[0].title, "Story");
  ASSERT_EQ(notesOnly[0].fields.size(), 1u);
  EXPECT_EQ(notesOnly[0].fields[0].label, "Other notes");

  EXPECT_TRUE(isShortAboutValue(QString(60, QLatin1Char('a'))));
  EXPECT_FALSE(isShortAboutValue(QString(61, QLatin1Char('a'))));
  EXPECT_FALSE(isShortAboutValue("5 ft\n10 in"));

  page.list->setBuild(buildWith({{"alignment", std::string(60, 'a')}, {"faith", "   "}, {"height", "5 ft\n10 in"},
                                 {"backstory", std::string(61, 'b')}}));
  page.list->setBuild(buildWith({{"alignment", std::string(60, 'a')}, {"faith", "   "}, {"height", "5 ft\n10 in"},
                                 {"backstory", std::string(61, 'b')}}));
  EXPECT_NE(page.list->findChild<SheetLabelLine*>("about-alignment"), nullptr);
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("about-faith")->value(), "   ");
  EXPECT_EQ(page.list->findChild<SheetLabelLine*>("about-height"), nullptr);
  EXPECT_EQ(page.list->findChild<QWidget*>("about-height")->findChild<QLabel*>("about-text")->text(), "5 ft\n10 in");
  EXPECT_NE(page.list->findChild<QWidget*>("about-backstory")->findChild<QLabel*>("about-text"), nullptr);
  std::vector<QString> sections;
  for (const SheetHeading* heading : page.list->findChildren<SheetHeading*>()) sections.push_back(heading->spec().title);
  EXPECT_EQ(sections, (std::vector<QString>{"Identity", "Appearance", "Story"}));
  testing_support::saveSnapshot(page.kit.window(), "sheet-about");
}

}  // namespace
}  // namespace app::characters
