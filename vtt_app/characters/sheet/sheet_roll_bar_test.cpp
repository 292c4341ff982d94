// The roll bar over the real roll settings of one character: mode, visibility, the modifiers' count and
// popover with its attack extras and their damage type menus, and the compact switch.
#include "vtt_app/characters/sheet/sheet_roll_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

using rules::DamageType;

// Offers two damage types, so it gets a type menu while it is on. Radiant stands first and is
// therefore the type used until another is stored.
rules::AttackExtra smiteExtra() {
  return rules::AttackExtra("Divine Smite", "Paladin", "On a hit", 0, 0, std::nullopt,
                            {rules::DamagePart("2d8", DamageType::radiant)}, {DamageType::radiant, DamageType::necrotic});
}

// The last argument, the choices, is empty: `pickedExtraType` has no type to give and the chip
// never gets a type menu.
rules::AttackExtra rageExtra() {
  return rules::AttackExtra("Rage", "Barbarian", "While Raging", 0, 2, std::nullopt, {}, {});
}

// A bar in a window, fed by one character's settings as the sheet feeds it.
struct RollBarPage {
  // Closes the loop the sheet closes in use: a press in the bar calls an action, the action
  // changes the notifier, the provider tells `show`, and `show` hands the bar its new state. The
  // bar and `settings()` are therefore checked against the same source, and a break anywhere in
  // the loop shows up in the tests.
  explicit RollBarPage(std::vector<std::pair<QString, rules::AttackExtra>> extras = {})
      : kit({640, 480}, ReduceMotion::on), extrasOnOffer(std::move(extras)) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    RollSettingsNotifier& n = notifier();
    bar = new SheetRollBar(container.read(rollSettingsProvider("c1")).extraDamage(),
                           {.setMode = [&n](rules::RollMode mode) { n.setMode(mode); },
                            .setVisibility = [&n](protocol::RollVisibility visibility) { n.setVisibility(visibility); },
                            .setExtra = [&n](const QString& name, bool on) { n.setExtra(name, on); },
                            .setExtraType = [&n](const QString& name, DamageType type) { n.setExtraType(name, type); },
                            .setExtraDamage = [&n](const QString& text) { n.setExtraDamage(text); }});
    column->addWidget(bar);
    // The route takes ownership of the page, and with it the bar, which the layout has made the
    // page's child. `bar` is only a borrowed pointer from here on.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Captures `this` and reads `extrasOnOffer` at each call, so the page object must stay where
    // it was built while the subscription lives.
    const auto show = [this](const RollSettings& settings) {
      bar->setState({.mode = settings.mode(), .visibility = settings.visibility(), .enabled = settings.extras(),
                     .types = settings.extraTypes(), .extras = extrasOnOffer});
    };
    watching = container.listen(rollSettingsProvider("c1"), show);
    // Gives the bar its first state directly, without waiting for a settings change.
    show(settings());
    QTest::qWait(5);
  }
  RollSettingsNotifier& notifier() { return container.read(rollSettingsProvider("c1").notifier()); }
  const RollSettings& settings() { return container.read(rollSettingsProvider("c1")); }
  void openModifiers() {
    bar->modifiersButton()->press();
    QTest::qWait(20);
  }
  QWidget* panel() { return bar->modifiersPopover().content(); }
  template <class W>
  W* inPanel(const QString& key) {
    // What a rebuild replaced goes first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null when no child of that name and type is left, which the tests use to prove that a menu
    // is absent. Without the flush above, a widget waiting for deletion would still be found by
    // its name. A rebuild can end the life of a chip found earlier, so the tests look chips up
    // again for each press.
    return panel()->findChild<W*>(key);
  }
  // Turns a key into the entry's position, because the open list is picked from by index. A key
  // that matches nothing picks nothing, and the expectation after the call then fails.
  void pick(BrindleMenuAnchor& menu, const QString& key) {
    menu.open();
    QTest::qWait(20);
    for (std::size_t i = 0; i < menu.entries().size(); ++i) {
      if (brindleMenuItemOf(menu.entries()[i])->key == key) menu.list()->pickShown(i);
    }
    QTest::qWait(20);
  }

  // The order of these members matters, as they are destroyed from the last to the first. The
  // subscription goes first, so no state reaches a bar that is going away; the container goes
  // last, as the bar's actions hold a reference to its notifier.
  platform::ProviderContainer container;
  KitTestWindow kit;
  std::vector<std::pair<QString, rules::AttackExtra>> extrasOnOffer;
  SheetRollBar* bar = nullptr;
  platform::Subscription watching;
};

TEST(SheetRollBarExtras, KeepTheFirstPlaceOfANameAndItsLastExtraAndPickAStoredTypeOnlyAmongTheChoices) {
  rules::SheetAttack sword;
  sword.extras = {smiteExtra(), rageExtra()};
  rules::SheetAttack axe;
  const rules::AttackExtra laterSmite("Divine Smite", "Oath", "On a hit", 0, 0, std::nullopt,
                                      {rules::DamagePart("3d8", DamageType::radiant)}, {});
  axe.extras = {laterSmite};
  // The sword gives Divine Smite and Rage, the axe a later Divine Smite. The result has two
  // entries, not three: Divine Smite stays first but holds the axe's 3d8 extra, and Rage follows.
  const auto extras = sheetAttackExtras({sword, axe});
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].first, "Divine Smite");
  EXPECT_EQ(extras[0].second, laterSmite);
  EXPECT_EQ(extras[1].first, "Rage");

  EXPECT_EQ(pickedExtraType(rageExtra(), {}), std::nullopt);
  EXPECT_EQ(pickedExtraType(smiteExtra(), {}), DamageType::radiant);
  EXPECT_EQ(pickedExtraType(smiteExtra(), {{"Divine Smite", DamageType::necrotic}}), DamageType::necrotic);
  // Fire is stored but is not among radiant and necrotic, so the pick falls back to the first
  // choice, radiant.
  EXPECT_EQ(pickedExtraType(smiteExtra(), {{"Divine Smite", DamageType::fire}}), DamageType::radiant);
}

TEST(SheetRollBarTest, ChoosingTheSelectedModeAgainKeepsItAndTheVisibilityMenuSetsWhoSees) {
  RollBarPage page;
  EXPECT_EQ(page.bar->modeSwitch()->objectName(), "roll-mode");
  // Segment 0 is Normal, the mode a new character starts with here, so this press is already one
  // on the selected segment.
  page.bar->modeSwitch()->segmentWidgets()[0]->press();
  EXPECT_EQ(page.settings().mode(), rules::RollMode::normal);
  page.bar->modeSwitch()->segmentWidgets()[1]->press();
  EXPECT_EQ(page.settings().mode(), rules::RollMode::advantage);
  page.bar->modeSwitch()->segmentWidgets()[1]->press();
  EXPECT_EQ(page.settings().mode(), rules::RollMode::advantage);
  // The switch's own selection is read last, to show that it agrees with the settings after the
  // repeated press.
  EXPECT_EQ(page.bar->modeSwitch()->selected().toInt(), static_cast<int>(rules::RollMode::advantage));

  EXPECT_EQ(page.bar->visibilityButton()->toolTip(), "Who sees the rolls: Everyone sees the roll");
  std::vector<QString> keys;
  for (const BrindleMenuEntry& entry : page.bar->visibilityMenu().entries()) keys.push_back(brindleMenuItemOf(entry)->key);
  EXPECT_EQ(keys, (std::vector<QString>{"roll-visibility-public", "roll-visibility-gm", "roll-visibility-self"}));
  page.pick(page.bar->visibilityMenu(), "roll-visibility-gm");
  EXPECT_EQ(page.settings().visibility(), protocol::RollVisibility::gm);
  EXPECT_EQ(page.bar->visibilityButton()->toolTip(), "Who sees the rolls: Only you and the GMs see it");
  EXPECT_TRUE(page.bar->visibilityMenu().itemHeight() == 36);
}

TEST(SheetRollBarTest, TheCountCountsEnabledExtrasAndANonBlankExtraDamageTextKeptAsTyped) {
  RollBarPage page({{"Rage", rageExtra()}});
  auto* badge = page.bar->findChild<QLabel*>("roll-modifiers-count");
  EXPECT_TRUE(badge->isHidden());
  page.openModifiers();
  QLineEdit* field = page.inPanel<QLineEdit>("extra-damage");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->placeholderText(), "1d6, +2");
  // Three spaces are a text but a blank one, so they add nothing to the count and the badge stays
  // hidden.
  QTest::keyClicks(field, "   ");
  EXPECT_TRUE(badge->isHidden());
  // Removes the spaces first, so the field holds exactly "+2" for the next check.
  field->clear();
  QTest::keyClicks(field, "+2");
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "1");
  // Not dice: kept as typed; the rolls refuse it.
  field->setText("lots");
  EXPECT_EQ(page.settings().extraDamage(), "lots");
  page.inPanel<BrindleChip>("extra-Rage")->press();
  // One for the text "lots", which counts although it is no dice, and one for Rage.
  EXPECT_EQ(badge->text(), "2");
  EXPECT_EQ(page.settings().extras(), (std::set<QString>{"Rage"}));
}

TEST(SheetRollBarTest, AnExtrasTypeMenuShowsOnlyWhileItIsOnWithChoicesAndKeepsItsPickedType) {
  RollBarPage page({{"Divine Smite", smiteExtra()}, {"Rage", rageExtra()}});
  page.openModifiers();
  // No type is stored yet, so the label joins the 2d8 of the extra's damage part with its first
  // choice, radiant.
  EXPECT_EQ(page.inPanel<BrindleChip>("extra-Divine Smite")->label(), "Divine Smite +2d8 radiant");
  EXPECT_EQ(page.inPanel<BrindleChip>("extra-Rage")->toolTip().isEmpty(), false);
  EXPECT_EQ(page.inPanel<QWidget>("extra-type-Divine Smite"), nullptr);
  // One type on offer: no menu, even while on.
  page.inPanel<BrindleChip>("extra-Rage")->press();
  EXPECT_EQ(page.inPanel<QWidget>("extra-type-Rage"), nullptr);

  page.inPanel<BrindleChip>("extra-Divine Smite")->press();
  auto* menu = page.inPanel<SheetExtraTypeMenu>("extra-type-Divine Smite");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->toolTip(), "Divine Smite damage type");
  // Lets the popover take its new size after the type menu has appeared; the next check compares
  // heights and needs the finished layout.
  QTest::qWait(20);
  EXPECT_GT(page.bar->modifiersPopover().surface()->child()->height(), page.inPanel<QWidget>("roll-modifiers-extras")->geometry().bottom());
  menu->menu().open();
  QTest::qWait(20);
  std::vector<QString> keys;
  for (const BrindleMenuEntry& entry : menu->menu().entries()) keys.push_back(brindleMenuItemOf(entry)->key);
  EXPECT_EQ(keys, (std::vector<QString>{"extra-type-Divine Smite-RADIANT", "extra-type-Divine Smite-NECROTIC"}));
  testing_support::saveSnapshot(page.kit.window(), "sheet-roll-modifiers-type-menu");
  // Position 1 is necrotic, the second of the extra's choices, as the keys above show.
  menu->menu().list()->pickShown(1);
  QTest::qWait(20);
  EXPECT_EQ(page.settings().extraTypes().at("Divine Smite"), DamageType::necrotic);
  EXPECT_EQ(page.inPanel<BrindleChip>("extra-Divine Smite")->label(), "Divine Smite +2d8 necrotic");

  // Off hides the menu; on again shows the type picked before.
  page.inPanel<BrindleChip>("extra-Divine Smite")->press();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.inPanel<QWidget>("extra-type-Divine Smite"), nullptr);
  page.inPanel<BrindleChip>("extra-Divine Smite")->press();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(page.inPanel<SheetExtraTypeMenu>("extra-type-Divine Smite"), nullptr);
  // Switching the extra off leaves its stored type in the settings, so the newly built menu starts
  // from necrotic and not from the first choice.
  EXPECT_EQ(page.inPanel<SheetExtraTypeMenu>("extra-type-Divine Smite")->picked(), DamageType::necrotic);
}

TEST(SheetRollBarTest, WithoutExtrasThePopoverHoldsOnlyTheField) {
  RollBarPage page;
  testing_support::saveSnapshot(page.kit.window(), "sheet-roll-bar");
  page.openModifiers();
  EXPECT_NE(page.inPanel<QLineEdit>("extra-damage"), nullptr);
  // The box for the extras exists even with none on offer; it is hidden, not missing.
  EXPECT_TRUE(page.inPanel<QWidget>("roll-modifiers-extras")->isHidden());
  EXPECT_TRUE(page.panel()->findChildren<BrindleChip*>().empty());
}

TEST(SheetSegmentedTest, ATapCallsBackAlsoForTheSelectedOption) {
  std::vector<QVariant> told;
  SheetSegmented modes({{0, "Normal"}, {1, "Advantage"}, {2, "Disadvantage"}}, 0,
                       [&told](const QVariant& value) { told.push_back(value); });
  // Option 0 is selected from the start, yet its press is reported like the one on option 2, so
  // `told` ends as 0, 2.
  modes.optionWidgets()[0]->press();
  modes.optionWidgets()[2]->press();
  EXPECT_EQ(told, (std::vector<QVariant>{0, 2}));
  // The widget was never shown or put in a layout, so the height of 28 has to come from the class
  // itself.
  EXPECT_EQ(modes.height(), 28);
}

}  // namespace
}  // namespace app::characters
