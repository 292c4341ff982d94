/*
 * Exercises the number menus, the value editor and the list of changes on whole character sheets,
 * backed by a local service with signed-in users. The fixture sets up the campaign, shows a sheet
 * in a test window and finds menus by the object name they get when attached. A typical test acts
 * through input events or menu calls, waits for the request to reach the service, then compares
 * the sheet with what was sent. Saves and popovers finish in the event loop, so their results are
 * polled for and not read at once. The last test checks the wording functions alone, without a
 * service.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QUrl>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_changes_line.h"
#include "vtt_app/characters/sheet/sheet_header.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/sheet_value_writes.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/characters/sheet/value_editor.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Asks for the actions of this moment and leaves the menu closed.
QStringList valueActionLabels(const SheetValueMenu& menu) {
  QStringList labels;
  for (const SheetValueAction& action : menu.actions()) labels << action.label;
  return labels;
}

// Gives null until the button is showing, so it can be polled. Comparing the top-level window
// leaves out buttons with the same label in windows of their own.
BrindleButton* valueDialogButton(QWidget& window, const QString& label) {
  for (BrindleButton* button : window.findChildren<BrindleButton*>()) {
    if (button->label() == label && button->isVisible() && button->window() == &window) return button;
  }
  return nullptr;
}

template <class W>
W* inPopover(BrindlePopover* popover, const QString& key) {
  // Looks the key up anew at each call, which matters when the popover exchanges its content. The
  // content widget itself is not matched, only what lies inside it.
  return popover && popover->content() ? popover->content()->findChild<W*>(key) : nullptr;
}

class ValueMenuOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The first call lets Gail create the campaign and Pat join it; later calls reuse it by id. Gail
  // is therefore its GM and Pat a player, whichever user is asked for.
  Campaign ashAs(const QString& user) {
    if (_campaignId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _campaignId = ash.id();
      const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
      await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    }
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == _campaignId) return campaign;
    }
    // Reached for a user who has not joined; Rue, for example, has to accept an invite of her own
    // first.
    throw std::runtime_error("Ash is not listed");
  }
  // Relies on the order of Gail's sample characters outside a campaign: the first is Brannoc, and
  // the spellcasting test takes the second.
  Character brannoc() { return await(signedIn("Gail").read(characterRepositoryProvider)->list(std::nullopt)).at(0); }
  CharacterSheetSpread* shownSheet(const QString& user, CharacterSheetConfig config) {
    // Replaces the window of an earlier call and destroys the sheet in it, so pointers from before
    // a second call must not be used after it.
    _kit = std::make_unique<KitTestWindow>(QSize(1400, 900));
    auto* home = new QWidget;
    // The route owns `home` from here; the raw pointer stays good for as long as the window does.
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    auto* sheet = new CharacterSheetSpread(signedIn(user), std::move(config), home);
    sheet->setGeometry(0, 0, 1400, 900);
    sheet->show();
    // The sheet loads asynchronously; before the placeholder goes, the number menus and the
    // derived sheet cannot be relied on.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }
  QWidget& window() { return _kit->window(); }
  // Collects from every request since the service started, so counts add up over a test. A DELETE
  // is stood for by an empty value, and only its number says anything.
  std::vector<base::Json> bodies(const char* method, const QString& ending) {
    std::vector<base::Json> found;
    for (const auto& request : local.service().requests()) {
      // Decoded first because the adjustment keys contain a colon, which may arrive as %3A.
      // Matching the ending makes the same check fit a character inside or outside a campaign.
      const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
      if (request.method == method && path.endsWith(ending)) found.push_back(request.method == "DELETE" ? base::Json() : request.json());
    }
    return found;
  }
  SheetValueMenu* menuOf(QWidget& sheet, const QString& key) {
    // Takes the key of the menu's first target, since that is the one in the object name; an
    // attack row is found by its ":toHit" key and not by its damage.
    return sheet.findChild<SheetValueMenu*>(QStringLiteral("sheet-value-") + key);
  }
  // Opens the editor of the menu's target `index` and gives it once shown.
  ValueEditor* openEditor(SheetValueMenu& menu, std::size_t index = 0) {
    // The popover opens from a timer of zero length, so it is not open yet when this call returns.
    menu.openEditor(index);
    EXPECT_TRUE(waitUntil([&] { return menu.popover() && menu.popover()->isOpen(); }));
    return menu.popover() ? qobject_cast<ValueEditor*>(menu.popover()->content()) : nullptr;
  }

 private:
  std::unique_ptr<KitTestWindow> _kit;
  QString _campaignId;
};

// Follows one edit from the menu to the stored value and back to the sheet, then looks at the
// extra fields that skills and resources bring.
TEST_F(ValueMenuOnLocalService, AnEditorChangesAScoreInThePopoverAndTheNumberLightsUp) {
  const Character hero = brannoc();
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  SheetValueMenu* strength = menuOf(*sheet, "ability:STR");
  ASSERT_NE(strength, nullptr);
  // With one target the entry needs no name, and without a stored adjustment there is no reset.
  EXPECT_EQ(valueActionLabels(*strength), QStringList{"Edit…"});
  SheetValueMenu* initiative = menuOf(*sheet, "vital:initiative");
  ASSERT_NE(initiative, nullptr);
  EXPECT_EQ(valueActionLabels(*initiative), (QStringList{"Edit…", "Reset"})) << "the sample's stored bonus";
  // The hit-point area passes its presses on: the menu is over it, the hit-point popover still opens.
  SheetValueMenu* maxHp = menuOf(*sheet, "vital:maxHp");
  ASSERT_NE(maxHp, nullptr);
  EXPECT_EQ(valueActionLabels(*maxHp), QStringList{"Edit…"});
  ASSERT_NE(sheet->findChild<SheetVitals*>()->hitPointPopover(), nullptr);
  // Clicks the number as a user would, with the left button, which the menu's filter does not
  // handle.
  QTest::mouseClick(maxHp->number(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(waitUntil([&] { return sheet->findChild<SheetVitals*>()->hitPointPopover()->isOpen(); }));
  EXPECT_FALSE(maxHp->anchor()->isOpen());
  sheet->findChild<SheetVitals*>()->hitPointPopover()->close();
  // A right click opens the menu; the editor is made only when it is asked for.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), strength->number()->mapToGlobal(QPoint(4, 4)));
  // Sent straight to the number, where the menu's event filter receives it before the widget does.
  QApplication::sendEvent(strength->number(), &click);
  EXPECT_TRUE(strength->anchor()->isOpen());
  EXPECT_EQ(strength->popover(), nullptr);
  strength->anchor()->close();

  // Read before the edit, as every later expectation is relative to it and not to a fixed score.
  const int before = sheet->sheet()->fields().scores.at(rules::Ability::strength);
  ValueEditor* editor = openEditor(*strength);
  ASSERT_NE(editor, nullptr);
  // With nothing stored the editor starts as a bonus of 0, so the result equals the present score
  // and there is nothing to save.
  EXPECT_EQ(editor->draft().mode, ValueChangeMode::bonus);
  EXPECT_EQ(editor->field()->text(), "0");
  EXPECT_EQ(editor->findChild<QLabel*>("value-editor-result")->text(), QStringLiteral("= %1").arg(before));
  EXPECT_FALSE(editor->findChild<BrindleButton*>("value-editor-save")->isEnabledPress());
  editor->field()->selectAll();
  // Typing gives +1 and the Up key steps it to +2, which is why 2 is stored and the score rises by
  // 2.
  QTest::keyClicks(editor->field(), "+1");
  QTest::keyClick(editor->field(), Qt::Key_Up);
  EXPECT_EQ(editor->field()->text(), "+2");
  testing_support::saveSnapshot(*editor, "value-editor-score");
  QTest::keyClick(editor->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !bodies("PUT", "/adjustments/ability:STR").empty(); }));
  // The bonus is what gets stored, not the finished score; the sheet adds it when it derives the
  // value.
  EXPECT_EQ(bodies("PUT", "/adjustments/ability:STR").front(), base::Json::parse(R"({"bonus":2})"));
  ASSERT_TRUE(waitUntil([&] { return sheet->sheet()->fields().scores.at(rules::Ability::strength) == before + 2; }));
  EXPECT_TRUE(waitUntil([&] { return !strength->popover() || !strength->popover()->isOpen(); })) << "saving closes it";
  // Checked as soon as the popover has closed, because the glow lasts only 600 ms.
  EXPECT_TRUE(strength->isFlashing());
  EXPECT_EQ(sheet->findChild<QLabel*>("score-STR")->text(), QString::number(before + 2));
  // The stored adjustment now adds the reset entry, without the menu having been attached again by
  // the test.
  EXPECT_EQ(valueActionLabels(*strength), (QStringList{"Edit…", "Reset"}));

  // A skill offers its proficiency, a resource when it comes back.
  SheetValueMenu* stealth = menuOf(*sheet, "skill:stealth");
  ASSERT_NE(stealth, nullptr);
  ValueEditor* skill = openEditor(*stealth);
  ASSERT_NE(skill, nullptr);
  EXPECT_NE(skill->findChild<QWidget*>("value-editor-proficiency-expertise"), nullptr);
  testing_support::saveSnapshot(*skill, "value-editor-proficiency");
  stealth->popover()->close();
  // Guards the `front()` below, which is undefined on an empty list.
  ASSERT_FALSE(sheet->sheet()->fields().resources.empty());
  const rules::SheetResource& resource = sheet->sheet()->fields().resources.front();
  // The key is put together from the resource's own key, in the form "resource:<key>:max".
  SheetValueMenu* uses = menuOf(*sheet, QStringLiteral("resource:") + QString::fromStdString(resource.key) + ":max");
  ASSERT_NE(uses, nullptr);
  ValueEditor* recharge = openEditor(*uses);
  ASSERT_NE(recharge, nullptr);
  EXPECT_NE(recharge->findChild<QWidget*>("value-editor-recharge"), nullptr);
  testing_support::saveSnapshot(*recharge, "value-editor-recharge");
}

// Sends three touch presses to the same chip: a tap, a drag and a long hold. Only the first may
// roll, and only the last may open the menu.
TEST_F(ValueMenuOnLocalService, ALongTouchPressOpensTheMenuWhileATapOrADragStaysTheNumbers) {
  const Character hero = brannoc();
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  SheetValueMenu* strength = menuOf(*sheet, "ability:STR");
  ASSERT_NE(strength, nullptr);
  // The check chip inside the score rolls on a tap: the press goes to it through the menu.
  auto* chip = sheet->findChild<QWidget*>("check-STR");
  ASSERT_NE(chip, nullptr);
  QWidget* press = chip->findChild<BrindlePress*>();
  ASSERT_NE(press, nullptr);
  // Static, so that the device is registered once and remains valid for later events.
  static QPointingDevice* touch = QTest::createTouchDevice();
  const QPoint at = press->rect().center();
  // Taken from the platform, as the menu does, so the waits fit whatever time is configured; 200
  // ms are added as a margin.
  const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
  // Counts all rolls so far. The figure is 1 after the tap and must still be 1 at the end.
  const auto rolls = [&] { return bodies("POST", "/rolls").size(); };

  // Each sequence is sent when its temporary object is destroyed at the end of the statement, so
  // press and release arrive as separate events.
  QTest::touchEvent(press, touch).press(0, at, press);
  QTest::touchEvent(press, touch).release(0, at, press);
  ASSERT_TRUE(waitUntil([&] { return rolls() == 1; })) << "a tap rolls the check";
  // Waits beyond the hold time, since a timer left running by the tap would open the menu only
  // then.
  QTest::qWait(hold + 200);
  EXPECT_FALSE(strength->anchor()->isOpen());

  QTest::touchEvent(press, touch).press(0, at, press);
  // 40 pixels to the side lies beyond the usual drag distance, so the hold is given up before its
  // time is reached.
  QTest::touchEvent(press, touch).move(0, at + QPoint(40, 0), press);
  QTest::qWait(hold + 200);
  EXPECT_FALSE(strength->anchor()->isOpen()) << "a finger that moves away is a drag";
  QTest::touchEvent(press, touch).release(0, at + QPoint(40, 0), press);

  QTest::touchEvent(press, touch).press(0, at, press);
  ASSERT_TRUE(waitUntil([&] { return strength->anchor()->isOpen(); })) << "held still, the menu opens";
  QTest::touchEvent(press, touch).release(0, at, press);
  // Leaves time for a late tap to reach the service before the rolls are counted.
  QTest::qWait(200);
  EXPECT_TRUE(strength->anchor()->isOpen());
  EXPECT_EQ(rolls(), 1u) << "the release after the menu opened does not tap the chip";
  strength->anchor()->close();
}

// Covers numbers with more than one target, where each entry has to carry a name, and values the
// character does not have yet.
TEST_F(ValueMenuOnLocalService, RowsAndSensesCarrySeveralTargetsAndAReadOnlyViewerGetsNone) {
  const Campaign ash = ashAs("Pat");
  // The equipped longsword is what gives the fighter an attack with both an id and damage.
  const Character wren = await(signedIn("Pat").read(characterRepositoryProvider)->create(
      ash.id(), "Wren",
      rules::CharacterBuild::fromJson(base::Json::parse(
          R"({"classes":[{"classId":"fighter","level":1}],"items":[{"itemId":"longsword","equipped":true}]})"))));
  CharacterSheetSpread* owner = shownSheet("Pat", {.home = CharacterHome::inCampaign(ash), .characterId = wren.id()});
  // Points into the owner's derived sheet and keeps the last match; it is used only to build the
  // key below, while that sheet is still shown.
  const rules::SheetAttack* sword = nullptr;
  for (const rules::SheetAttack& attack : owner->sheet()->fields().attacks) {
    if (!attack.damage.empty() && !attack.id.empty()) sword = &attack;
  }
  ASSERT_NE(sword, nullptr);
  SheetValueMenu* row = menuOf(*owner, QStringLiteral("attack:") + QString::fromStdString(sword->id) + QStringLiteral(":toHit"));
  ASSERT_NE(row, nullptr);
  // Two targets make two named edits. A new character has no adjustments, so no reset follows
  // them.
  EXPECT_EQ(valueActionLabels(*row), (QStringList{"Edit to hit…", "Edit damage…"}));
  SheetValueMenu* resistances = menuOf(*owner, "resistances");
  ASSERT_NE(resistances, nullptr);
  const std::vector<SheetValueAction> offered = resistances->actions();
  // Each target gives one edit entry and nothing is adjusted, so five entries stand for five
  // targets.
  ASSERT_EQ(offered.size(), 5u);
  EXPECT_EQ(offered[0].label, "Edit resistances…");
  EXPECT_EQ(offered[1].label, "Add Darkvision…");
  EXPECT_EQ(offered[1].icon, icons::add);
  // With several targets the key ends in the target's own key, which keeps the entries apart.
  EXPECT_EQ(offered[1].key, "sheet-value-menu-edit-sense:darkvision");
  ValueEditor* toHit = openEditor(*row, 0);
  ASSERT_NE(toHit, nullptr);
  EXPECT_NE(toHit->findChild<QWidget*>("value-editor-ability-auto"), nullptr);
  testing_support::saveSnapshot(*toHit, "value-editor-to-hit");
  // Opening the second editor deletes the first one's popover, so `toHit` is dangling after this
  // call.
  ValueEditor* damage = openEditor(*row, 1);
  ASSERT_NE(damage, nullptr);
  EXPECT_NE(damage->findChild<QLineEdit*>("value-editor-dice"), nullptr);
  testing_support::saveSnapshot(*damage, "value-editor-damage");
  // Dice that are not dice keep the result on the base dice and stop the save.
  const QString baseResult = damage->findChild<QLabel*>("value-editor-result")->text();
  auto* dice = damage->findChild<QLineEdit*>("value-editor-dice");
  dice->selectAll();
  // The text is no dice expression, so the problem line explains the form and the last valid
  // result stays in view.
  QTest::keyClicks(dice, "lots");
  EXPECT_EQ(damage->findChild<QLabel*>("value-editor-problem")->text(), "Dice are such as 1d8 or 2d6+1d4");
  EXPECT_EQ(damage->findChild<QLabel*>("value-editor-result")->text(), baseResult);
  EXPECT_FALSE(damage->findChild<BrindleButton*>("value-editor-save")->isEnabledPress());
  row->popover()->close();
  row->openMenu();
  // The list is waited for, so that the snapshot of the window includes the open menu.
  ASSERT_TRUE(waitUntil([&] { return row->anchor()->list() != nullptr; }));
  testing_support::saveSnapshot(window(), "value-menu-several-targets");
  row->anchor()->close();
  ValueEditor* chips = openEditor(*resistances);
  ASSERT_NE(chips, nullptr);
  EXPECT_NE(chips->findChild<QWidget*>("value-editor-resistance-FIRE"), nullptr);
  testing_support::saveSnapshot(*chips, "value-editor-resistances");

  // Shows the same character to Gail in a new window; the owner's sheet and its menus are gone
  // from here on.
  CharacterSheetSpread* gm = shownSheet("Gail", {.home = CharacterHome::inCampaign(ashAs("Gail")), .characterId = wren.id()});
  EXPECT_FALSE(valueActionLabels(*menuOf(*gm, "ability:STR")).isEmpty()) << "the GM may change it";

}

// The heading of the spells carries two targets for each caster, the save DC and the spell attack.
TEST_F(ValueMenuOnLocalService, TheSpellsHeadingCarriesTheCastersDcAndAttack) {
  const Character isolde = await(signedIn("Gail").read(characterRepositoryProvider)->list(std::nullopt)).at(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  const auto& casters = sheet->sheet()->fields().spellcasting;
  ASSERT_FALSE(casters.empty());
  // The menu bears the name of its first target, the first caster's DC; a caster without a source
  // id goes by "other".
  SheetValueMenu* heading =
      menuOf(*sheet, QStringLiteral("spell:") + QString::fromStdString(casters.front().sourceId.value_or("other")) + ":dc");
  ASSERT_NE(heading, nullptr);
  // With several casters each entry names its caster.
  const QString first = casters.size() > 1 ? QString::fromStdString(casters.front().name) + QLatin1Char(' ') : QString();
  const QStringList labels = valueActionLabels(*heading);
  // Two casters, for example, would give four entries; a reset among them would break the count.
  ASSERT_EQ(labels.size(), static_cast<qsizetype>(2 * casters.size()));
  // Only the first caster's pair is compared; its name appears only if there is another caster to
  // tell it from.
  EXPECT_EQ(labels.mid(0, 2), (QStringList{"Edit " + first + "save DC…", "Edit " + first + "spell attack…"}));
  ValueEditor* dc = openEditor(*heading, 0);
  ASSERT_NE(dc, nullptr);
  // The breakdown begins with the fixed 8 of the save DC, followed by the proficiency bonus.
  EXPECT_THAT(dc->findChild<QLabel*>("value-editor-breakdown")->text().toStdString(), testing::StartsWith("8 · Proficiency +"));
  testing_support::saveSnapshot(*dc, "value-editor-spell-dc");
}

// A member who neither owns the character nor runs the campaign sees the sheet without any way to
// change it.
TEST_F(ValueMenuOnLocalService, AReadOnlySheetOpensNothingOnARightClick) {
  const Campaign ash = ashAs("Pat");
  const Character wren = await(signedIn("Pat").read(characterRepositoryProvider)->create(
      ash.id(), "Wren", rules::CharacterBuild::fromJson(base::Json::parse(R"({"classes":[{"classId":"wizard","level":1}]})"))));
  // Rue plays in Ash too, but Wren is not hers.
  const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
  await(signedIn("Rue").read(membershipRepositoryProvider)->accept(invite.code()));
  keepWatching(signedIn("Rue"), campaignsProvider);
  // Left empty if the campaign is not in Rue's list, which the assertion below reports before the
  // value is used.
  std::optional<Campaign> rueAsh;
  for (const Campaign& campaign : await(signedIn("Rue").read(campaignsProvider.future()))) {
    if (campaign.id() == ash.id()) rueAsh = campaign;
  }
  ASSERT_TRUE(rueAsh.has_value());
  CharacterSheetSpread* sheet = shownSheet("Rue", {.home = CharacterHome::inCampaign(*rueAsh), .characterId = wren.id()});
  SheetValueMenu* strength = menuOf(*sheet, "ability:STR");
  // The menu object exists on a read-only sheet too; what is missing is its actions, and with them
  // the reaction to a right click.
  ASSERT_NE(strength, nullptr);
  // Noted first, to show that the right click leaves the number as it was.
  const QString score = sheet->findChild<QLabel*>("score-STR")->text();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), strength->number()->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(strength->number(), &click);
  EXPECT_FALSE(strength->anchor()->isOpen());
  EXPECT_TRUE(strength->actions().empty());
  EXPECT_EQ(sheet->findChild<QLabel*>("score-STR")->text(), score);
}

// First a reset and its undo, then a save that the service refuses.
TEST_F(ValueMenuOnLocalService, AResetToastsWithUndoAndAFailedSaveKeepsTheEditorOpen) {
  const Character hero = brannoc();
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  SheetValueMenu* initiative = menuOf(*sheet, "vital:initiative");
  ASSERT_NE(initiative, nullptr);
  // Includes the stored bonus of 1, so the value must be one lower after the reset and back at
  // this figure after the undo.
  const int shown = sheet->sheet()->fields().initiative;
  initiative->reset(0);
  ASSERT_TRUE(waitUntil([&] { return !bodies("DELETE", "/adjustments/vital:initiative").empty(); }));
  // Compared without waiting for a reload: the sheet already shows the value without the bonus
  // when the request has arrived.
  EXPECT_EQ(sheet->sheet()->fields().initiative, shown - 1) << "shown at once";
  BrindleToast* toast = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (toast = BrindleToast::current(sheet)) != nullptr; }));
  EXPECT_EQ(toast->message(), "Reset Initiative");
  EXPECT_EQ(toast->objectName(), "value-reset-toast");
  ASSERT_NE(toast->actionButton(), nullptr);
  // Undo writes the removed adjustment back as it was, so the body holds the same bonus of 1.
  toast->actionButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !bodies("PUT", "/adjustments/vital:initiative").empty(); }));
  EXPECT_EQ(bodies("PUT", "/adjustments/vital:initiative").front(), base::Json::parse(R"({"bonus":1})"));
  ASSERT_TRUE(waitUntil([&] { return sheet->sheet()->fields().initiative == shown; }));

  // The character is gone on the service: the save fails, and the editor stays with its input and the reason.
  SheetValueMenu* speed = menuOf(*sheet, "vital:speed");
  ASSERT_NE(speed, nullptr);
  ValueEditor* editor = openEditor(*speed);
  ASSERT_NE(editor, nullptr);
  // Removed through the repository while the editor is open, so the next save is addressed to a
  // character that no longer exists.
  await(signedIn("Gail").read(characterRepositoryProvider)->remove(hero));
  editor->field()->selectAll();
  QTest::keyClicks(editor->field(), "+5");
  QTest::keyClick(editor->field(), Qt::Key_Return);
  QLabel* problem = editor->findChild<QLabel*>("value-editor-problem");
  ASSERT_TRUE(waitUntil([&] { return !problem->text().isEmpty(); }));
  EXPECT_TRUE(speed->popover() && speed->popover()->isOpen());
  EXPECT_EQ(editor->field()->text(), "+5");
  // The button stays off after the failure, although the Enter key still sends the save again.
  EXPECT_FALSE(editor->findChild<BrindleButton*>("value-editor-save")->isEnabledPress());
  // Counted after the first failure, so the last check needs exactly one further request, however
  // many went before.
  const std::size_t tries = bodies("PUT", "/adjustments/vital:speed").size();
  QTest::keyClick(editor->field(), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return bodies("PUT", "/adjustments/vital:speed").size() == tries + 1; })) << "Enter tries again";
}

// The three changes differ in kind: the sample's initiative bonus, its copied class feature, and a
// key with no value behind it.
TEST_F(ValueMenuOnLocalService, TheChangesLineListsEveryChangeAndResetsThemAllWithOneUndo) {
  const Character hero = brannoc();
  // A key that names nothing on the sheet any more.
  await(signedIn("Gail").read(characterRepositoryProvider)->putAdjustment(std::nullopt, hero.id(), "bogus",
                                                                          rules::Adjustment({.bonus = 1})));
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  SheetChangesLine* line = sheet->findChild<SheetChangesLine*>("changes-line");
  ASSERT_NE(line, nullptr);
  const std::vector<rules::FeatureCopy> copies = rules::featureCopies(*sheet->sheet(), *sheet->library());
  ASSERT_EQ(copies.size(), 1u) << "the sample's own class copy";
  EXPECT_TRUE(line->isVisible());
  // Initiative, the unknown key and the one copy make 3.
  EXPECT_EQ(line->findChild<QLabel*>("changes-line-text")->text(), "3 changed by hand");
  line->togglePopover();
  ASSERT_TRUE(waitUntil([&] { return line->popover() && line->popover()->isOpen(); }));
  BrindlePopover* popover = line->popover();
  // Rows of copies use the prefix "copy-" and the entry's id, where adjustments use their key
  // directly.
  const QString copyRow = QStringLiteral("copy-") + QString::fromStdString(copies.front().entry().id());
  EXPECT_NE(inPopover<QWidget>(popover, "changes-row-" + copyRow), nullptr);
  EXPECT_NE(inPopover<QWidget>(popover, "changes-reset-" + copyRow), nullptr);
  EXPECT_EQ(inPopover<QLabel>(popover, "changes-title-bogus")->text(), "bogus");
  EXPECT_THAT(inPopover<QLabel>(popover, "changes-what-bogus")->text().toStdString(), testing::StartsWith("No longer on the sheet · you, today"));
  // A key without a value on the sheet has nothing to edit, but it can still be reset to get rid
  // of it.
  EXPECT_EQ(inPopover<QWidget>(popover, "changes-edit-bogus"), nullptr);
  EXPECT_NE(inPopover<QWidget>(popover, "changes-reset-bogus"), nullptr);
  EXPECT_THAT(inPopover<QLabel>(popover, "changes-what-vital:initiative")->text().toStdString(), testing::HasSubstr(" → "));
  testing_support::saveSnapshot(*popover->content(), "changes-list");
  // Edit opens the editor in place of the list.
  inPopover<BrindleButton>(popover, "changes-edit-vital:initiative")->press();
  // The popover stays the same and only its content changes, so earlier pointers into the list are
  // not used again.
  ASSERT_TRUE(waitUntil([&] { return inPopover<ValueEditor>(popover, "value-editor") != nullptr; }));
  testing_support::saveSnapshot(*popover->content(), "changes-list-editor");
  inPopover<BrindleButton>(popover, "value-editor-cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return inPopover<QWidget>(popover, "changes-reset-all") != nullptr; }));

  inPopover<BrindleButton>(popover, "changes-reset-all")->press();
  BrindleButton* confirm = nullptr;
  // The question appears as a dialog in the window and not in the popover, hence the search by
  // label there.
  ASSERT_TRUE(waitUntil([&] { return (confirm = valueDialogButton(window(), "Reset all")) != nullptr; }));
  const BrindleDialog* dialog = window().findChild<BrindleDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Reset all 3 changes to Brannoc Vell?");
  confirm->press();
  BrindleToast* toast = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (toast = BrindleToast::current(sheet)) && toast->message().startsWith("Reset 3"); }));
  EXPECT_EQ(toast->message(), "Reset 3 changes");
  EXPECT_EQ(bodies("DELETE", "/adjustments/vital:initiative").size(), 1u);
  EXPECT_EQ(bodies("DELETE", "/adjustments/bogus").size(), 1u);
  // With no change left the line has nothing to list and hides itself.
  ASSERT_TRUE(waitUntil([&] { return line->isHidden(); }));
  toast->actionButton()->press();
  // A single undo brings back all three, the copy included, and the count returns to 3.
  ASSERT_TRUE(waitUntil([&] { return line->isVisible() && line->count() == 3; }));
  // The undo may store each adjustment once only.
  EXPECT_EQ(bodies("PUT", "/adjustments/vital:initiative").size(), 1u);
}

// No keys and a single copy: the toast then gives the copy's name in place of a number.
TEST_F(ValueMenuOnLocalService, ResettingOneCopyAloneNamesTheCopy) {
  const Character hero = brannoc();
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  const std::vector<rules::FeatureCopy> copies = rules::featureCopies(*sheet->sheet(), *sheet->library());
  ASSERT_EQ(copies.size(), 1u);
  // Started without waiting for its end; the test watches for the toast to learn that the reset is
  // through.
  platform::detach(SheetValueWrites::resetAll({.container = &signedIn("Gail"), .campaignId = std::nullopt, .characterId = hero.id()},
                                              sheet, {}, copies),
                   "resetting", platform::defaultFailureSink());
  BrindleToast* toast = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (toast = BrindleToast::current(sheet)) != nullptr; }));
  EXPECT_EQ(toast->message(), QStringLiteral("Reset ") + QString::fromStdString(copies.front().entry().name()));
  EXPECT_EQ(toast->objectName(), "value-reset-toast");
  ASSERT_NE(toast->actionButton(), nullptr);
}

// The order of the two keys matters: the first is stored and succeeds, the second has no
// adjustment and stops the run.
TEST_F(ValueMenuOnLocalService, AResetOfSeveralThatFailsPartWayTellsHowFarItGotAndUndoesOnlyThat) {
  const Character hero = brannoc();
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = hero.id()});
  // The second key is stored nowhere: its reset is refused, and the first stays reset.
  platform::detach(SheetValueWrites::resetAll({.container = &signedIn("Gail"), .campaignId = std::nullopt, .characterId = hero.id()},
                                              sheet, {"vital:initiative", "vital:speed"}, {}),
                   "resetting", platform::defaultFailureSink());
  BrindleToast* toast = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (toast = BrindleToast::current(sheet)) != nullptr; }));
  // One of two went through; the reason after the colon comes from the failure and is left open
  // here.
  EXPECT_THAT(toast->message().toStdString(), testing::StartsWith("Reset 1 change of 2: "));
  ASSERT_NE(toast->actionButton(), nullptr);
  toast->actionButton()->press();
  ASSERT_TRUE(waitUntil([&] { return bodies("PUT", "/adjustments/vital:initiative").size() == 1; }));
  // Undo restores only what was really removed, so nothing may be written for the key that was
  // refused.
  EXPECT_TRUE(bodies("PUT", "/adjustments/vital:speed").empty());
}

// A change without a character name falls back to "this character", and one change alone is not
// called "all".
TEST(SheetChangesTexts, TheResetAllQuestionNamesTheCharacterAndWhereCopiesGoBack) {
  EXPECT_EQ(resetAllQuestion(1, "", {}).title, "Reset the change to this character?");
  EXPECT_EQ(resetAllQuestion(3, "Ada", {}).title, "Reset all 3 changes to Ada?");
  EXPECT_EQ(resetAllQuestion(3, "Ada", {}).message, "Each goes back to what the rules work out.");
  const rules::ContentEntry copy = rules::ContentEntry::fromJson(
      base::Json::parse(R"({"id":"c1","key":"drills~1","name":"Battle Drills","kind":"FEAT","source":"CUSTOM","data":{"category":"GENERAL"}})"));
  // The second argument of the copy decides the wording: without an entry it goes back to the
  // SRD's, with one to the library's.
  EXPECT_EQ(resetAllQuestion(2, "Ada", {rules::FeatureCopy(copy, std::nullopt, {"a"})}).message,
            "Each goes back to what the rules work out. Copies go back to the SRD's.");
  EXPECT_EQ(resetAllQuestion(2, "Ada", {rules::FeatureCopy(copy, copy, {"a"})}).message,
            "Each goes back to what the rules work out. Copies go back to the library's.");
  // The arguments are the resets done, those asked for, a name and a failure. The name is used
  // when the one reset succeeded; with a failure the count takes its place, as in "1 change of 2".
  EXPECT_EQ(SheetValueWrites::resetAllText(2, 3, std::nullopt, QStringLiteral("It's gone.")), "Reset 2 changes of 3: It's gone.");
  EXPECT_EQ(SheetValueWrites::resetAllText(1, 1, QStringLiteral("Fighter"), std::nullopt), "Reset Fighter");
  EXPECT_EQ(SheetValueWrites::resetAllText(1, 2, QStringLiteral("Fighter"), QStringLiteral("No.")), "Reset 1 change of 2: No.");
}

}  // namespace
}  // namespace app::characters
