/*
 * Drives the item wizard's controller and pages through real widgets, then checks both the JSON in
 * the draft and the texts and fields on screen. The page tests mostly go through ItemPageHost: it
 * pushes one page onto a kit window, presses or types into a control found by object name, lets
 * the event loop run, and hands back the changed draft. Because pages replace their controls after
 * a change, a widget pointer fetched before a press may be stale, so tests look the widget up
 * again afterwards. The controller's step, gap and title rules, the kind page and the rail summary
 * are tested without the host.
 */
#include "vtt_app/content_editors/item_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/item_steps.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_rules/item_draft.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::ItemCategory;
using rules::ItemStep;

// One item page of a controller on a kit window, rebuilt after every change as the wizard does.
struct ItemPageHost {
  explicit ItemPageHost(Json data, QSize size = {760, 900}) : kit(size), controller(data, QStringLiteral("Blade")) {}

  // The callback given to the page only records the step it asks for in went, so a test can check
  // navigation without a wizard around it. The closing settle() lets the new page be laid out
  // before anything is looked up.
  void show(ItemStep step) {
    kit.stack().push(std::make_unique<BrindleRoute>(
        std::unique_ptr<QWidget>(controller.page(step, library, [this](ItemStep target) { went = target; }))));
    settle();
  }
  // Lets the pages drop the controls they replaced.
  static void settle() {
    // Running the loop handles posted layout and paint work. The null receiver in the next call
    // then covers pending deletions of all objects, so controls dropped with deleteLater() don't
    // linger into the next lookup.
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Searches the current page only and gives back null when nothing visible matches, which tests
  // use to prove that a control is absent. With several visible matches the last one wins.
  template <class Widget = QWidget>
  Widget* find(const QString& key) {
    Widget* found = nullptr;
    for (Widget* each : kit.stack().current()->page()->findChildren<Widget*>(key)) {
      // Visibility is asked relative to the page, so a replaced control that was hidden is
      // skipped, while the state of the window around the page plays no part.
      if (each->isVisibleTo(kit.stack().current()->page())) found = each;
    }
    return found;
  }
  // Calls press() on the widget itself instead of sending a mouse event, so position and overlap
  // don't matter. A failed ASSERT in a helper leaves only the helper; the test goes on with its
  // next line.
  void press(const QString& key) {
    auto* pressed = find<BrindlePress>(key);
    ASSERT_NE(pressed, nullptr) << key.toStdString();
    pressed->press();
    settle();
  }
  // Replaces a number field's text key by key; empty clears it.
  void typeNumber(const QString& key, const QString& text) {
    auto* field = find<characters::NumberField>(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    QLineEdit* line = field->lineEdit();
    // Selecting everything first makes the single Backspace remove the whole old text. The new
    // text then arrives as key presses, so it passes through the field's own input handling and
    // limits.
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(line, text);
    settle();
  }
  const Json& data() const { return controller.draft().data(); }

  KitTestWindow kit;
  ItemRulesController controller;
  rules::ContentLibrary library;
  // Empty until a page asks to go to a step.
  std::optional<ItemStep> went;
};

TEST(ItemRulesController, OffersTheGearStepOnlyForArmsAndNamesWhyNot) {
  struct Case {
    ItemCategory category;
    bool offered;
    const char* label;
    const char* note;
  };
  // One row per category: whether the gear step can be visited, its label, and the reason shown
  // when it can't. An empty note stands for no note, as the check below turns a missing one into
  // an empty string.
  const std::vector<Case> cases{
      {ItemCategory::weapon, true, "Weapon", ""},
      {ItemCategory::armor, true, "Armor", ""},
      {ItemCategory::shield, true, "Shield", ""},
      {ItemCategory::ring, false, "Weapon or armor", "Not for a ring"},
      {ItemCategory::wand, false, "Weapon or armor", "Not for a wand, rod or staff"},
      {ItemCategory::wondrous, false, "Weapon or armor", "Not for a wondrous item"},
      {ItemCategory::scroll, false, "Weapon or armor", "Not for a scroll"},
      {ItemCategory::potion, false, "Weapon or armor", "Not for a potion"},
      {ItemCategory::ammunition, false, "Weapon or armor", "Not for ammunition"},
      {ItemCategory::gear, false, "Weapon or armor", "Not for gear"},
  };
  for (const Case& each : cases) {
    const ItemRulesController controller(rules::newItemData(each.category), QString());
    const std::vector<RulesStep<ItemStep>> steps = controller.steps();
    ASSERT_EQ(steps.size(), 5U);
    // Gear is the third of the five steps, and stays in this list even for a ring, where it is
    // only marked as not offered.
    const RulesStep<ItemStep>& gear = steps[2];
    EXPECT_EQ(gear.offered, each.offered) << each.note;
    EXPECT_EQ(gear.label.toStdString(), each.label);
    EXPECT_EQ(gear.note.value_or(QString()).toStdString(), each.note);
    // offered() leaves the refused step out, so a weapon has 5 steps to walk through and a ring 4.
    EXPECT_EQ(controller.offered().size(), each.offered ? 5U : 4U);
  }
}

TEST(ItemRulesController, TitlesTheGearStepByCategory) {
  EXPECT_EQ(ItemRulesController::title(ItemStep::gear, ItemCategory::shield), QStringLiteral("How much does it add?"));
  EXPECT_EQ(ItemRulesController::title(ItemStep::gear, ItemCategory::weapon), QStringLiteral("How does it fight?"));
  EXPECT_EQ(ItemRulesController::title(ItemStep::gear, ItemCategory::armor), QStringLiteral("How does it protect?"));
  EXPECT_EQ(ItemRulesController::explainer(ItemStep::gear, ItemCategory::shield),
            QStringLiteral("What it adds to the Armor Class while it's held. Most shields add 2."));
}

TEST(ItemRulesController, GapsCarryOnlyBlockingSentencesAndTheContextIsAnItems) {
  Json data = rules::newItemData(ItemCategory::shield);
  // A shield holding medium armor data is a contradiction that yields at least one blocking gap.
  data["armor"]["category"] = "MEDIUM";
  const ItemRulesController controller(data, QString());
  const std::vector<rules::ItemGap> list = controller.itemGapList();
  const std::vector<RulesGap> gaps = controller.gaps();
  // Both lists must be parallel: the loop compares them by index, so a different length has to
  // stop the test first.
  ASSERT_EQ(gaps.size(), list.size());
  // Without this flag the loop would also pass if no gap blocked at all.
  bool blocks = false;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    EXPECT_EQ(gaps[i].blocking.has_value(), list[i].blocking.has_value());
    blocks = blocks || gaps[i].blocking.has_value();
  }
  EXPECT_TRUE(blocks);

  const ModifierContext context = ItemRulesController::modifierContext(rules::ContentLibrary());
  EXPECT_TRUE(context.forItem);
  EXPECT_EQ(context.levelLabel, QStringLiteral("Your character level"));
  EXPECT_EQ(context.fromLevelLabel, QStringLiteral("From character level"));
}

TEST(ItemKindStep, LaysThreeToARowUnder600AndOtherwiseFourFiveAndThree) {
  // The two widths sit on either side of the layout's switch at 600. Draft and step are made anew
  // for each, so nothing carries over from one width to the other.
  for (const int width : {599, 600}) {
    rules::ItemDraft draft(rules::newItemData(ItemCategory::weapon));
    ItemKindStep step({.draft = &draft});
    step.refresh();
    step.show();
    step.resize(width, 900);
    ItemPageHost::settle();
    // The expected card widths are worked out from this width, so a step that didn't take the
    // requested size would make them meaningless.
    ASSERT_EQ(step.width(), width);
    testing_support::saveSnapshot(step, QStringLiteral("item-kind-%1").arg(width));
    const auto cardWidth = [&step](const char* key) {
      return step.findChild<PickCard*>(QString::fromLatin1(key))->options().width;
    };
    if (width == 599) {
      // Three cards leave two gaps of 8, hence 16: (599 - 16) / 3 is about 194.3 for each card.
      for (const char* key : {"kind-WEAPON", "kind-POTION", "kind-TOOL"}) EXPECT_DOUBLE_EQ(cardWidth(key), (599 - 16) / 3.0);
    } else {
      // Four cards have three gaps, (600 - 24) / 4 = 144, and five have four gaps, (600 - 32) / 5
      // = 113.6. The last row holds three cards but keeps the quarter width of 144 instead of
      // stretching them.
      EXPECT_DOUBLE_EQ(cardWidth("kind-WEAPON"), (600 - 24) / 4.0);
      EXPECT_DOUBLE_EQ(cardWidth("kind-POTION"), (600 - 32) / 5.0);
      EXPECT_DOUBLE_EQ(cardWidth("kind-TOOL"), (600 - 24) / 4.0);
    }
    // No title is broken inside a word or cut at the card's foot ("Wondrous" is too wide beside the mark at 600).
    const PickCardStyle& style = PickCardStyle::standard();
    const QFontMetricsF metrics(style.title.font());
    for (const PickCard* card : step.findChildren<PickCard*>()) {
      const QRectF title = card->titleBox(card->width());
      // A word wider than the title box would have to be split, so each word is measured alone.
      for (const QString& word : card->options().title.split(' ')) {
        EXPECT_LE(metrics.horizontalAdvance(word), title.width()) << word.toStdString() << " at " << width;
      }
      EXPECT_LE(title.bottom() + style.padding, card->height()) << card->objectName().toStdString();
    }
  }
}

TEST(ItemKindStep, TappingTheSelectedKindChangesNothingAndAnotherKindMovesTheWeaponAside) {
  ItemPageHost host(rules::newItemData(ItemCategory::weapon));
  int notified = 0;
  QObject::connect(&host.controller, &RulesControllerBase::changed, [&notified] { ++notified; });
  host.show(ItemStep::kind);
  // A copy, since data() returns a reference into the draft that would show later changes too.
  const Json before = host.data();
  host.press(QStringLiteral("kind-WEAPON"));
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(host.data(), before);
  host.press(QStringLiteral("kind-RING"));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(host.controller.draft().category(), ItemCategory::ring);
  // The draft no longer carries weapon data once the item is a ring.
  EXPECT_FALSE(host.data().contains("weapon"));
  EXPECT_TRUE(host.find<PickCard>(QStringLiteral("kind-RING"))->options().selected);
}

TEST(ItemWeaponStep, AMasteryTappedTwiceLeavesNoneAndVersatileAndThrownShowTheirFields) {
  ItemPageHost host(rules::newItemData(ItemCategory::weapon));
  host.show(ItemStep::gear);
  // The host's library is empty, so there is no weapon to start from.
  EXPECT_EQ(host.find<BrindleSelect>(QStringLiteral("weapon-start-from"))->shownText(),
            QStringLiteral("None in this campaign"));
  host.press(QStringLiteral("mastery-VEX"));
  EXPECT_EQ(host.data()["weapon"]["mastery"], "VEX");
  host.press(QStringLiteral("mastery-VEX"));
  EXPECT_FALSE(host.data()["weapon"].contains("mastery"));

  EXPECT_EQ(host.find(QStringLiteral("weapon-versatile")), nullptr);
  host.press(QStringLiteral("property-VERSATILE"));
  EXPECT_NE(host.find(QStringLiteral("weapon-versatile")), nullptr);
  host.press(QStringLiteral("property-THROWN"));
  host.typeNumber(QStringLiteral("range-normal"), QStringLiteral("20"));
  // Too large on purpose: 99999 is stored as 10000, the field's upper limit.
  host.typeNumber(QStringLiteral("range-long"), QStringLiteral("99999"));
  EXPECT_EQ(host.data()["weapon"]["range"]["normal"], 20);
  EXPECT_EQ(host.data()["weapon"]["range"]["long"], 10000);
  // Clearing one field removes just its own key; the range object remains with its long value.
  // Dropping the thrown property below removes the whole object.
  host.typeNumber(QStringLiteral("range-normal"), QString());
  EXPECT_FALSE(host.data()["weapon"]["range"].contains("normal"));
  host.press(QStringLiteral("property-THROWN"));
  EXPECT_EQ(host.find(QStringLiteral("range-normal")), nullptr);
  EXPECT_FALSE(host.data()["weapon"].contains("range"));
}

TEST(ItemWeaponStep, KeepsAStoredDamageOutsideTheListAsItsLastEntry) {
  Json data = rules::newItemData(ItemCategory::weapon);
  // A value the damage list doesn't offer. It must be both selected and readable, otherwise
  // opening the page would seem to lose it.
  data["weapon"]["damage"] = "3d6";
  ItemPageHost host(data);
  host.show(ItemStep::gear);
  auto* damage = host.find<BrindleSelect>(QStringLiteral("weapon-damage"));
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->value().toString(), QStringLiteral("3d6"));
  EXPECT_EQ(damage->shownText(), QStringLiteral("3d6"));
}

TEST(ItemArmorStep, ClearingHeavyArmorsStrengthRemovesItAlsoAtZero) {
  Json data = rules::newItemData(ItemCategory::armor);
  data["armor"]["category"] = "HEAVY";
  data["armor"]["strength"] = 15;
  ItemPageHost host(data);
  host.show(ItemStep::gear);
  host.typeNumber(QStringLiteral("armor-strength"), QString());
  EXPECT_FALSE(host.data()["armor"].contains("strength"));
  // Puts a value back first, so the zero typed next has a stored key to remove.
  host.typeNumber(QStringLiteral("armor-strength"), QStringLiteral("13"));
  EXPECT_EQ(host.data()["armor"]["strength"], 13);
  host.typeNumber(QStringLiteral("armor-strength"), QStringLiteral("0"));
  EXPECT_FALSE(host.data()["armor"].contains("strength"));
  host.typeNumber(QStringLiteral("armor-base"), QStringLiteral("16"));
  // Heavy armor adds no Dexterity, so the sentence is the base number alone.
  EXPECT_EQ(host.find<QLabel>(QStringLiteral("armor-sentence"))->text(), QStringLiteral("AC 16"));
}

TEST(ItemArmorStep, AShieldWithMediumArmorDataIsFlaggedUntilMadeAShields) {
  Json data = rules::newItemData(ItemCategory::shield);
  data["armor"]["category"] = "MEDIUM";
  data["armor"]["strength"] = 13;
  ItemPageHost host(data);
  host.show(ItemStep::gear);
  auto* line = host.find<QLabel>(QStringLiteral("shield-armor-mismatch"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("Its armor data says medium armor, which a shield can't carry."));
  // The sentence follows the item's category, not the armor category in its data: still a shield's
  // bonus, although the data says medium.
  EXPECT_EQ(host.find<QLabel>(QStringLiteral("armor-sentence"))->text(), QStringLiteral("+2 to AC")) << "a shield's sentence";
  host.press(QStringLiteral("shield-armor-fix"));
  // The fix rewrites the category, drops the strength requirement and sets the stealth flag to
  // false, after which the warning is gone.
  EXPECT_EQ(host.data()["armor"]["category"], "SHIELD");
  EXPECT_FALSE(host.data()["armor"].contains("strength"));
  EXPECT_EQ(host.data()["armor"]["stealthDisadvantage"], false);
  EXPECT_EQ(host.find(QStringLiteral("shield-armor-mismatch")), nullptr);
}

TEST(ItemMagicStep, ShowsTheBonusOnlyForArmsAndAGreaterBonusSelectsNoSegment) {
  Json ring = rules::newItemData(ItemCategory::ring);
  ring["rarity"] = "RARE";
  ItemPageHost ringHost(ring);
  ringHost.show(ItemStep::magic);
  EXPECT_NE(ringHost.find(QStringLiteral("rarity-RARE")), nullptr);
  EXPECT_EQ(ringHost.find(QStringLiteral("magic-bonus")), nullptr);

  Json weapon = rules::newItemData(ItemCategory::weapon);
  // Beyond the +0 to +3 segments, so no segment may claim it, yet the sentence must still tell the
  // true value.
  weapon["bonus"] = 5;
  ItemPageHost host(weapon);
  host.show(ItemStep::magic);
  auto* bonus = host.find<BrindleSegmented>(QStringLiteral("magic-bonus"));
  ASSERT_NE(bonus, nullptr);
  EXPECT_FALSE(bonus->selected().isValid());
  EXPECT_EQ(host.find<QLabel>(QStringLiteral("bonus-sentence"))->text(), QStringLiteral("+5 to attack and damage rolls"));
  host.press(QStringLiteral("bonus-0"));
  // Choosing +0 removes the key instead of storing a zero. The item stays magic, as the bonus
  // sentence is still on the page.
  EXPECT_FALSE(host.data().contains("bonus"));
  EXPECT_EQ(host.find<QLabel>(QStringLiteral("bonus-sentence"))->text(), QStringLiteral("No bonus"));
  host.press(QStringLiteral("magic-no"));
  EXPECT_EQ(host.find(QStringLiteral("rarity-RARE")), nullptr);
}

TEST(ItemReviewStep, ListsEveryGapAndSaysWhenTheDataCannotBeShown) {
  Json data = rules::newItemData(ItemCategory::weapon);
  // A number where a word belongs makes the data unreadable as an item, so the review has no
  // overview to show.
  data["weapon"]["damageType"] = 7;
  ItemPageHost host(data);
  host.controller.setName(QString());
  host.show(ItemStep::review);
  QLabel* line = nullptr;
  // The message has no object name, so it is found by its text.
  for (QLabel* each : host.kit.stack().current()->page()->findChildren<QLabel*>()) {
    if (each->text() == QStringLiteral("It can't be shown until its data is fixed (Edit as JSON).")) line = each;
  }
  EXPECT_NE(line, nullptr);
  const std::vector<rules::ItemGap> gaps = host.controller.itemGapList();
  ASSERT_FALSE(gaps.empty());
  // Rows are named after their gap's label. Pressing one must report that gap's step through the
  // page's callback.
  host.press(QStringLiteral("review-gap-") + QString::fromStdString(gaps.front().label));
  EXPECT_EQ(host.went, gaps.front().step);
}

TEST(ItemSummary, ABlankNameIsMutedAndALongOneTakesTwoLinesWithAnEllipsis) {
  // Two spaces count as no name.
  ItemRulesController controller(rules::newItemData(ItemCategory::wondrous), QStringLiteral("  "));
  std::unique_ptr<QWidget> summary(controller.summary(rules::ContentLibrary()));
  summary->resize(160, 200);
  summary->show();
  auto* title = summary->findChild<SummaryTitle*>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Unnamed item"));
  EXPECT_EQ(title->palette().color(QPalette::WindowText), palette::secondary);

  controller.setName(QStringLiteral("The Everburning Lantern of the Last Dawn before the Long Winter"));
  // Lets the summary take in the new name before the title is read.
  QCoreApplication::processEvents();
  EXPECT_NE(title->palette().color(QPalette::WindowText), palette::secondary);
  // The title puts its own line break in the text, so the split gives the lines as shown, and each
  // must fit the label's width.
  const QStringList lines = title->text().split('\n');
  ASSERT_EQ(lines.size(), 2) << title->text().toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
  for (const QString& line : lines) EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->width());
  // A wider rail cuts it again.
  summary->resize(900, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(title->text(), QStringLiteral("The Everburning Lantern of the Last Dawn before the Long Winter"));
}

TEST(ItemReviewStep, TheChatCardIsAsHighAsItsWrappedLinesNeed) {
  Json data = rules::newItemData(ItemCategory::weapon);
  // Enough filled in to make the card's summary wrap.
  data["type"] = "Longsword";
  data["rarity"] = "RARE";
  data["attunement"] = Json{{"required", true}};
  data["weapon"]["damage"] = "1d8";
  data["weapon"]["damageType"] = "SLASHING";
  ItemPageHost host(data, {1100, 700});
  host.show(ItemStep::review);
  QWidget* card = host.find(QStringLiteral("content-card-preview"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->width(), 340);
  // Its summary takes two lines at 340 wide, and the page is far wider.
  for (const QLabel* line : card->findChildren<QLabel*>()) {
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
  }
  // Equality rules out spare room as well as cut lines.
  EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
}

}  // namespace
}  // namespace app::content_editors
