/*
 * Drives the sheet's play actions through its own buttons, menus and dialogs against a local
 * service, and checks the requests that service received as well as what the sheet shows. The
 * fixture opens a sheet in a test window and reads the state saves back from the request log; the
 * free helpers find dialog buttons and menu entries. Since the actions are asynchronous, tests
 * poll with waitUntil for what should happen and wait a fixed time where nothing should. Two
 * groups need no service: the hit point arithmetic, and the header's texts and visible parts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_header.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/route.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/rests.h"
#pragma pop_macro("slots")

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The button labelled `label` in the dialog shown over `window`, or null.
BrindleButton* playDialogButton(QWidget& window, const QString& label) {
  // The visibility test passes over a closed dialog's button that has not been deleted yet, and
  // the window test passes over buttons in another top-level window.
  for (BrindleButton* button : window.findChildren<BrindleButton*>()) {
    if (button->label() == label && button->isVisible() && button->window() == &window) return button;
  }
  return nullptr;
}

QString playDialogTitle(QWidget& window) {
  // An empty title means that there is no dialog or that it has no title label, so a comparison
  // fails instead of crashing.
  const BrindleDialog* dialog = window.findChild<BrindleDialog*>();
  return dialog && dialog->titleLabel() ? dialog->titleLabel()->text() : QString();
}

// Opens the header's "More" and picks the entry with that value.
void chooseMore(BrindleMenuButton& more, const QString& value) {
  more.open();
  // The list may not exist right after open(), so it is waited for. ASSERT needs a function
  // returning void, and a failure here ends this helper but not the test that called it.
  ASSERT_TRUE(waitUntil([&] { return more.menu().list() != nullptr; }));
  const std::vector<BrindleMenuEntry>& entries = more.menu().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (const BrindleMenuItem* item = brindleMenuItemOf(entries[i]); item && item->value == QVariant(value)) {
      // The index counts all entries, including those that are not items and are skipped by the
      // null test, so it is passed on as it is.
      more.menu().list()->pickShown(i);
      return;
    }
  }
  FAIL() << "no entry " << value.toStdString();
}

// Keeps the window and the campaign of one test. Gail is the GM of the campaign, Pat and Rue are
// its players; roster characters are Gail's.
class SheetPlayOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Makes the campaign on the first call and reuses it after that, so several users can be asked
  // about the same one in a test. The result is read from the given user's own list, not from
  // Gail's copy.
  Campaign campaignAs(const QString& user) {
    if (_campaignId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _campaignId = ash.id();
      for (const QString& player : {QStringLiteral("Pat"), QStringLiteral("Rue")}) {
        // Each player joins with an invite of their own: Gail creates it and the player accepts
        // its code.
        const CampaignInvite invite =
            await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
        await(signedIn(player).read(membershipRepositoryProvider)->accept(invite.code()));
      }
    }
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == _campaignId) return campaign;
    }
    // ASSERT cannot be used in a function that returns a value, so a missing campaign throws,
    // which GoogleTest reports as a failure.
    throw std::runtime_error("Ash is not listed");
  }
  // The tests rely on the order of this list: 0 is Brannoc Vell, 1 is Isolde Marrow. An index past
  // the end throws.
  Character rosterCharacter(std::size_t index) {
    return await(signedIn("Gail").read(characterRepositoryProvider)->list(std::nullopt)).at(index);
  }
  // The sheet, shown in a kit window (so that toasts and dialogs have an overlay and a page stack).
  CharacterSheetSpread* shownSheet(const QString& user, CharacterSheetConfig config, QSize size = {1400, 900}) {
    // A second call replaces the window and destroys the one before with its sheet, so a sheet
    // pointer from an earlier call must not be used afterwards.
    _kit = std::make_unique<KitTestWindow>(size);
    auto* home = new QWidget;
    // Kept because toasts are looked up from the page; the route owns it.
    _page = home;
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    auto* sheet = new CharacterSheetSpread(signedIn(user), std::move(config), home);
    sheet->setGeometry(0, 0, size.width(), size.height());
    sheet->show();
    // The sheet starts on its placeholder while the character loads. Callers get it after the
    // wait, so they can read sheet() and character() at once.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }
  QWidget& window() { return _kit->window(); }
  // The bodies of this character's state saves in the order the service received them, so [0] is
  // the first. The path is matched with the slash before the id, so an id that merely ends in the
  // same characters does not count.
  std::vector<base::Json> statePuts(const Character& character) {
    std::vector<base::Json> bodies;
    for (const auto& request : local.service().requests()) {
      if (request.method == "PUT" && request.path.endsWith(QStringLiteral("/") + character.id() + QStringLiteral("/state")))
        bodies.push_back(request.json());
    }
    return bodies;
  }
  std::size_t privateRolls() { return local.service().requests("POST", "/api/rolls").size(); }
  // Dereferences the sheet's character, so it must not be called while the placeholder shows.
  const Character& shown(const CharacterSheetSpread& sheet) { return *sheet.character(); }
  // Takes the user's way: a click on the edit button, the amount typed into the panel of the
  // popover, then the change. A failed ASSERT leaves the helper early, and the checks after the
  // call then fail too.
  void changeHp(CharacterSheetSpread& sheet, HpChange change, int amount) {
    QTest::mouseClick(sheet.findChild<QWidget*>(QStringLiteral("hp-edit")), Qt::LeftButton);
    BrindlePopover* popover = sheet.findChild<SheetVitals*>()->hitPointPopover();
    ASSERT_TRUE(waitUntil([&] { return popover->isOpen(); }));
    auto* panel = qobject_cast<HpPanel*>(popover->content());
    ASSERT_NE(panel, nullptr);
    panel->field()->setText(QString::number(amount));
    panel->apply(change);
  }
  QString toastText() {
    const BrindleToast* toast = BrindleToast::current(_page);
    return toast ? toast->message() : QString();
  }

  std::unique_ptr<KitTestWindow> _kit;
  QWidget* _page = nullptr;

 private:
  QString _campaignId;
};

TEST(SheetPlayHitPoints, TemporaryHitPointsAbsorbFirstAndTheMaximumIsStoredAsNone) {
  struct Case {
    // In the order maximum, current, temporary: {40, 31, 5} is 31 of 40 with 5 temporary.
    rules::HitPoints before;
    HpChange change;
    int amount;
    std::optional<int> current;
    int temp;
  };
  // Damage 8 on 31 with 5 temporary: the 5 go first, the other 3 leave 28. Damage 50 on 3 with 2
  // stops at 0. Healing 5 on 39 of 40 reaches the maximum and is stored as none, as is healing at
  // full. Temporary 7 over 4 gives 7, not 11.
  for (const Case& c : {Case{{40, 31, 5}, HpChange::damage, 8, 28, 0},
                        Case{{40, 3, 2}, HpChange::damage, 50, 0, 0},
                        Case{{40, 39, 0}, HpChange::heal, 5, std::nullopt, 0},
                        Case{{40, 40, 0}, HpChange::heal, 1, std::nullopt, 0},
                        Case{{40, 20, 4}, HpChange::temp, 7, 20, 7}}) {
    SCOPED_TRACE(c.before.toString());
    // The character starts with 12 and 1, values that no case expects, so a field left unwritten
    // would fail.
    const Character stored = withStoredHitPoints(
        Character::fromJson(base::Json{{"id", "c1"}, {"ownerId", "u"}, {"name", "Ada"}, {"build", base::Json::object()},
                                       {"currentHp", 12}, {"tempHp", 1}, {"uses", base::Json::object()},
                                       {"createdAt", "2026-01-01T00:00:00Z"}, {"updatedAt", "2026-01-01T00:00:00Z"}}),
        changedHitPoints(c.before, c.change, c.amount));
    EXPECT_EQ(stored.currentHp(), c.current);
    EXPECT_EQ(stored.tempHp(), c.temp);
  }
}

TEST_F(SheetPlayOnLocalService, HitPointChangesAreStoredAsThePlayStateAndShowAtOnce) {
  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  const int max = sheet->sheet()->fields().maxHp;
  // The numbers below build on these two, so the test stops here if the sample character is
  // different.
  ASSERT_EQ(brannoc.currentHp(), 31);
  ASSERT_EQ(brannoc.tempHp(), 5);

  changeHp(*sheet, HpChange::damage, 8);
  // Shown before the answer: the temporary hit points took the first five.
  EXPECT_EQ(shown(*sheet).tempHp(), 0);
  // Of the 8 damage 5 went to the temporary hit points and 3 to the current ones: 31 - 3 = 28.
  // There is no wait before these checks, which shows that the sheet does not hold the change back
  // for the answer.
  EXPECT_EQ(shown(*sheet).currentHp(), 28);
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 1; }));
  EXPECT_EQ(statePuts(brannoc)[0]["currentHp"], 28);
  EXPECT_EQ(statePuts(brannoc)[0]["tempHp"], 0);
  base::Json uses = brannoc.uses().toJson();
  // The saved body is expected without these two keys when only hit points change, so they are
  // taken out of the character's uses before the comparison.
  uses.erase("companions");
  uses.erase("form");
  EXPECT_EQ(statePuts(brannoc)[0]["uses"], uses) << "hit points leave the uses alone";

  // Far more than is missing, so healing stops at the maximum and null is sent in place of a
  // number.
  changeHp(*sheet, HpChange::heal, 999);
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 2; }));
  EXPECT_TRUE(statePuts(brannoc)[1]["currentHp"].is_null()) << "full is stored as none, of " << max;
  ASSERT_TRUE(waitUntil([&] { return !shown(*sheet).currentHp().has_value(); }));
  // A single arg() fills both places, since QString replaces each occurrence of the same marker.
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("hit-points"))->text(), QStringLiteral("%1 / %1").arg(max));
}

TEST_F(SheetPlayOnLocalService, ARefusedStatePutPutsTheCharacterBackWithOneToast) {
  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  // Gone from the service under the sheet: the state PUT is refused.
  await(signedIn("Gail").read(characterRepositoryProvider)->remove(brannoc));
  changeHp(*sheet, HpChange::damage, 3);
  // The 3 damage fit into the 5 temporary hit points: 2 remain and the current 31 are not touched.
  EXPECT_EQ(shown(*sheet).tempHp(), 2) << "shown at once";
  // The toast marks that the refusal has arrived; only then is the old character expected back.
  ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_FALSE(toastText().isEmpty());
  EXPECT_EQ(shown(*sheet).tempHp(), 5) << "put back";
  EXPECT_EQ(shown(*sheet).currentHp(), 31);
}

TEST_F(SheetPlayOnLocalService, ALongRestAsksThenStoresEverythingBackAndEndsTheForm) {
  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  // The expected uses come straight from the rules, computed from the same sheet and uses before
  // anything is pressed.
  const rules::CharacterUses rested = rules::afterLongRest(*sheet->sheet(), brannoc.uses());

  sheet->findChild<BrindleButton*>(QStringLiteral("hp-long-rest"))->press();
  ASSERT_TRUE(waitUntil([&] { return playDialogButton(window(), "Rest") != nullptr; }));
  EXPECT_EQ(playDialogTitle(window()), "Long rest?");
  EXPECT_NE(window().findChild<QLabel*>(), nullptr);
  bool asked = false;
  // The question is looked for among all labels of the window by its full text, which also proves
  // that the character's name was put in.
  for (const QLabel* label : window().findChildren<QLabel*>()) {
    asked = asked || label->text() == "Brannoc Vell regains all hit points, hit dice, spell slots and resources, and "
                                      "loses temporary hit points.";
  }
  EXPECT_TRUE(asked);
  testing_support::saveSnapshot(window(), "sheet-long-rest-question");
  playDialogButton(window(), "Cancel")->press();
  // A save that should not happen cannot be waited for, so the test gives it 100 ms to turn up.
  QTest::qWait(100);
  EXPECT_TRUE(statePuts(brannoc).empty()) << "cancelled: nothing changes";

  sheet->findChild<BrindleButton*>(QStringLiteral("hp-long-rest"))->press();
  ASSERT_TRUE(waitUntil([&] { return playDialogButton(window(), "Rest") != nullptr; }));
  playDialogButton(window(), "Rest")->press();
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 1; }));
  const base::Json body = statePuts(brannoc)[0];
  EXPECT_TRUE(body["currentHp"].is_null());
  EXPECT_EQ(body["tempHp"], 0);
  // The key has to be there and hold null. Asking contains first keeps a body without the key from
  // passing as one that ends the form.
  EXPECT_TRUE(body["uses"].contains("form") && body["uses"]["form"].is_null()) << "a long rest ends wild shape";
  base::Json sentUses = body["uses"];
  // `form` was checked on its own above and is dropped from both sides; `companions` is dropped
  // from the expected uses alone, as the saved body has no such key.
  sentUses.erase("form");
  base::Json restedUses = rested.toJson();
  restedUses.erase("form");
  restedUses.erase("companions");
  EXPECT_EQ(sentUses, restedUses);
}

// Rests twice on the same sheet: first with no die chosen, then with one. The counts of saves and
// rolls add up over both, so the second rest expects two saves but one roll.
TEST_F(SheetPlayOnLocalService, AShortRestRollsTheChosenHitDiceAndSavesOnlyWithTheRoll) {
  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  const rules::HitDiceCounts left = rules::hitDiceLeft(*sheet->sheet(), brannoc.uses());
  ASSERT_FALSE(left.empty());
  // Any size would do; the first one listed is used for the die spent further down.
  const int size = left.begin()->first;

  // Nothing chosen: no roll, and the short-rest uses come back with the hit points as they were.
  sheet->findChild<BrindleButton*>(QStringLiteral("hp-short-rest"))->press();
  ASSERT_TRUE(waitUntil([&] { return playDialogButton(window(), "Rest") != nullptr; }));
  testing_support::saveSnapshot(window(), "sheet-short-rest-dialog");
  playDialogButton(window(), "Rest")->press();
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 1; }));
  EXPECT_EQ(privateRolls(), 0u);
  EXPECT_EQ(statePuts(brannoc)[0]["currentHp"], 31);
  EXPECT_EQ(statePuts(brannoc)[0]["tempHp"], 5) << "a short rest keeps the temporary hit points";
  // A new updatedAt shows that the saved character has come back from the service, so the second
  // rest starts from it and not from the early copy.
  ASSERT_TRUE(waitUntil([&] { return shown(*sheet).updatedAt() != brannoc.updatedAt(); }));

  // One die: rolled as "Short rest: Hit Dice", then healed by its total and the die spent.
  const Character before = shown(*sheet);
  // A size with no entry has had no die spent, so it counts as 0.
  const int spentBefore = before.uses().hitDice().contains(size) ? before.uses().hitDice().at(size) : 0;
  // The dialog of the first rest may still exist after it closed, so only a visible one counts as
  // open.
  const auto openDialog = [&]() -> ShortRestDialog* {
    for (ShortRestDialog* dialog : window().findChildren<ShortRestDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
  sheet->findChild<BrindleButton*>(QStringLiteral("hp-short-rest"))->press();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  openDialog()->more(size);
  playDialogButton(window(), "Rest")->press();
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 2; }));
  EXPECT_EQ(privateRolls(), 1u);
  EXPECT_THAT(toastText().toStdString(), testing::StartsWith("Short rest: Hit Dice: "));
  const base::Json body = statePuts(brannoc)[1];
  // One more than before, which also shows that the rest itself did not reset the count. JSON
  // object keys are strings, hence to_string.
  EXPECT_EQ(body["uses"]["hitDice"][std::to_string(size)], spentBefore + 1);
  // The roll is random, so no exact value is expected: either the healing reached the maximum and
  // null was sent, or the current hit points rose above the 31 from before.
  EXPECT_TRUE(body["currentHp"].is_null() || body["currentHp"].get<int>() > 31);
}

TEST_F(SheetPlayOnLocalService, InitiativeRollsOnceAtATimeAndGoesToTheTablesHook) {
  const Character brannoc = rosterCharacter(0);
  // Collects what the hook is given: character id, total and bonus. It is declared before the
  // sheet is shown because the hook refers to it.
  std::vector<std::tuple<QString, int, int>> handed;
  CharacterSheetSpread* sheet = shownSheet(
      "Gail", {.home = CharacterHome::inRoster(),
               .characterId = brannoc.id(),
               .initiative = SheetInitiative{.rolled = [&handed](const QString& id, int total, int bonus) {
                                               handed.emplace_back(id, total, bonus);
                                             },
                                             .awaited = {brannoc.id()}}});
  const int bonus = sheet->sheet()->fields().initiative;
  RollChip* chip = sheet->findChild<RollChip*>(QStringLiteral("initiative"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->tooltip(), "Roll initiative for the encounter");
  // The first press() returns the chip's press control, the second one presses it. The flag is
  // already set when it returns, as rollInitiative sets it before it first waits.
  chip->press()->press();
  EXPECT_TRUE(sheet->rollingInitiative());
  // While the first roll is under way the chip takes no press, and a second start does nothing.
  EXPECT_EQ(chip->press(), nullptr);
  // Starts the action directly, past the chip that is blocked, so that the check inside
  // rollInitiative is tested as well.
  platform::detach(SheetPlay::rollInitiative(sheet, brannoc, *sheet->sheet()), "a second roll", {});
  ASSERT_TRUE(waitUntil([&] { return !sheet->rollingInitiative(); }));
  // Leaves time for a second roll to arrive before the count of one is checked.
  QTest::qWait(100);
  EXPECT_EQ(privateRolls(), 1u);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(std::get<0>(handed[0]), brannoc.id());
  EXPECT_EQ(std::get<2>(handed[0]), bonus);
  const base::Json rolled = local.service().requests("POST", "/api/rolls")[0].json();
  // to_string writes the minus itself, so only a bonus of 0 or more needs the plus: 3 gives
  // "1d20+3", -1 gives "1d20-1".
  EXPECT_EQ(rolled["expression"], "1d20" + (bonus >= 0 ? "+" + std::to_string(bonus) : std::to_string(bonus)));
  EXPECT_NE(chip->press(), nullptr);
}

TEST_F(SheetPlayOnLocalService, SpendingAUseSavesTheUsesThroughTheState) {
  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  BrindlePress* pip = nullptr;
  for (BrindlePress* press : sheet->findChildren<BrindlePress*>()) {
    // Looks for the first pip of a resource by its object name. With several resources the last
    // match is kept; the test needs just one of them.
    if (press->objectName().startsWith(QStringLiteral("resource-")) && press->objectName().endsWith(QStringLiteral("-pip-0")))
      pip = press;
  }
  ASSERT_NE(pip, nullptr);
  pip->press();
  ASSERT_TRUE(waitUntil([&] { return statePuts(brannoc).size() == 1; }));
  EXPECT_NE(statePuts(brannoc)[0]["uses"], brannoc.uses().toJson());
  // A state save carries the hit points along with the uses, and spending a use must send them
  // unchanged.
  EXPECT_EQ(statePuts(brannoc)[0]["currentHp"], 31);
}

TEST_F(SheetPlayOnLocalService, DeletingAsksThenDeletesAndClosesTheSheet) {
  const Character isolde = rosterCharacter(1);
  // Counts the calls of onClose, so the test sees both that the sheet closes and that it does so
  // once.
  int closed = 0;
  CharacterSheetSpread* sheet = shownSheet(
      "Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id(), .onClose = [&closed] { ++closed; }});
  BrindleMenuButton* more = sheet->findChild<BrindleMenuButton*>(QStringLiteral("sheet-more"));
  ASSERT_NE(more, nullptr);
  const std::size_t before = local.characterCount();
  chooseMore(*more, QStringLiteral("delete"));
  ASSERT_TRUE(waitUntil([&] { return playDialogButton(window(), "Delete") != nullptr; }));
  EXPECT_EQ(playDialogTitle(window()), "Delete Isolde Marrow?");
  playDialogButton(window(), "Cancel")->press();
  // After Cancel the count of characters has to be the same; the wait gives a wrong delete time to
  // reach the service.
  QTest::qWait(100);
  EXPECT_EQ(local.characterCount(), before);
  chooseMore(*more, QStringLiteral("delete"));
  ASSERT_TRUE(waitUntil([&] { return playDialogButton(window(), "Delete") != nullptr; }));
  playDialogButton(window(), "Delete")->press();
  // The sheet closes only after the delete has succeeded, so by now the service must hold one
  // character less.
  ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
  EXPECT_EQ(local.characterCount(), before - 1);
}

TEST(SheetHeaderTexts, TheSubtitleTheMoreMenuAndTheClearRollsQuestion) {
  rules::CharacterSheet::Fields none;
  // A sheet from default fields has no class, which is the case in which the subtitle says so
  // instead of listing classes.
  const rules::CharacterSheet classless(none);
  EXPECT_EQ(sheetSubtitle(classless, std::nullopt, true), "No class yet");
  EXPECT_EQ(sheetSubtitle(classless, QStringLiteral("Pat"), false), "No class yet · Played by Pat");
  EXPECT_EQ(sheetSubtitle(classless, QStringLiteral("Pat"), true), "No class yet") << "never names the viewer";

  // Reduces the menu to the values of its entries, in order. Each entry is dereferenced as an
  // item, so this fits menus without separators only.
  const auto values = [](const SheetMoreFacts& facts) {
    std::vector<QString> listed;
    for (const BrindleMenuEntry& entry : sheetMoreEntries(facts)) listed.push_back(brindleMenuItemOf(entry)->value.toString());
    return listed;
  };
  // With all facts true each entry shows. The cases after it turn one fact off at a time and name
  // the entry that has to go.
  EXPECT_THAT(values({.campaign = true, .viewerOwns = true, .viewerIsGm = true, .rolledHere = true, .canMove = true}),
              testing::ElementsAre("roster", "clear-rolls", "delete"));
  EXPECT_THAT(values({.campaign = true, .viewerOwns = false, .viewerIsGm = true, .rolledHere = true, .canMove = true}),
              testing::ElementsAre("clear-rolls", "delete"))
      << "no Back to roster for a GM on a player's character";
  EXPECT_THAT(values({.campaign = true, .viewerOwns = true, .viewerIsGm = false, .rolledHere = true, .canMove = true}),
              testing::ElementsAre("roster", "delete"))
      << "no Clear rolls for an owner who is not GM";
  EXPECT_THAT(values({.campaign = true, .viewerOwns = true, .viewerIsGm = true, .rolledHere = false}),
              testing::ElementsAre("delete"))
      << "nothing rolled here, and no move while moving cannot be offered";
  // Outside a campaign the roster entry is missing although the character can be moved, because it
  // is in the roster already.
  EXPECT_THAT(values({.campaign = false, .viewerOwns = true, .canMove = true}), testing::ElementsAre("delete"));

  EXPECT_EQ(clearRollsTexts("Wren", QStringLiteral("Pat")).title, "Clear Wren's rolled scores?");
  EXPECT_EQ(clearRollsTexts("Wren", QStringLiteral("Pat")).text, "Pat rolls again. Wren's scores stay until then.");
  EXPECT_EQ(clearRollsTexts("", std::nullopt).title, "Clear this character's rolled scores?");
  EXPECT_EQ(clearRollsTexts("", std::nullopt).text, "Its player rolls again. Its scores stay until then.");
}

// What of the header shows, by key.
std::vector<QString> shownHeaderParts(const QWidget& header) {
  // The result follows the order of this list and not that of the layout, so expectations have to
  // name the parts in this order.
  std::vector<QString> shown;
  for (const char* key : {"sheet-summary", "ai-mark", "sheet-roster-notice", "creature-dead", "sheet-warnings", "sheet.bring",
                          "place-token", "level-up", "sheet-edit-character", "sheet-more", "sheet-pop-out", "sheet-close"}) {
    for (const QWidget* part : header.findChildren<QWidget*>(QString::fromLatin1(key))) {
      // isVisibleTo asks whether the part would show if the header did, so the header itself need
      // not be on screen. The break lists a key once even when several widgets share the name.
      if (part->isVisibleTo(&header)) {
        shown.push_back(QString::fromLatin1(key));
        break;
      }
    }
  }
  return shown;
}

TEST(SheetHeaderView, ACompactHeaderShowsTheNameTheDeadBannerAndTheButtonsAlone) {
  KitTestWindow kit({700, 300});
  auto* header = new SheetHeader;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(header)));
  // Does nothing when called; it is there because a button shows only for an action that is set.
  const auto act = [] {};
  SheetHeaderInput input{.name = "Brannoc Vell", .subtitle = "Human · Fighter 5", .aiGenerated = true, .roster = true,
                         .dead = true, .warnings = {"Pick a fighting style"},
                         .actions = {.bring = act, .placeToken = act, .levelUp = act, .editCharacter = act,
                                     .more = sheetMoreEntries({}), .popOut = act, .close = act, .fix = act}};
  header->update(input);
  EXPECT_THAT(shownHeaderParts(*header),
              testing::ElementsAre("sheet-summary", "ai-mark", "sheet-roster-notice", "creature-dead", "sheet-warnings",
                                   "sheet.bring", "place-token", "level-up", "sheet-edit-character", "sheet-more",
                                   "sheet-pop-out", "sheet-close"));
  // The size of the name in the full header, compared with the 20 pixels of the compact one below.
  EXPECT_EQ(header->nameLabel()->font().pixelSize(), 26);
  input.compact = true;
  input.folded = true;
  header->update(input);
  EXPECT_THAT(shownHeaderParts(*header),
              testing::ElementsAre("creature-dead", "sheet.bring", "place-token", "level-up", "sheet-edit-character",
                                   "sheet-more", "sheet-pop-out", "sheet-close"));
  EXPECT_EQ(header->nameLabel()->font().pixelSize(), 20);
  // 40 pixels are too narrow for "Brannoc Vell", so a name that wrapped would ask for more height
  // than a single line.
  EXPECT_EQ(header->nameLabel()->heightForWidth(40), header->nameLabel()->fontMetrics().lineSpacing()) << "one line";
  // A read-only viewer's header: only what is not an action of an editor.
  header->update({.name = "Brannoc Vell", .subtitle = "Human · Fighter 5", .roster = true, .actions = {.bring = act}});
  EXPECT_THAT(shownHeaderParts(*header), testing::ElementsAre("sheet-summary", "sheet-roster-notice", "sheet.bring"));
}

TEST_F(SheetPlayOnLocalService, TheHeaderNamesThePlayerForTheGmAndGivesAReadOnlyViewerNoActions) {
  const Campaign ash = campaignAs("Gail");
  const Character wren = await(signedIn("Pat").read(characterRepositoryProvider)
                                   ->create(ash.id(), "Wren",
                                            rules::CharacterBuild::fromJson(base::Json::parse(
                                                R"({"classes":[{"classId":"fighter","level":2}]})"))));
  // What one user sees: the whole subtitle, and the parts that follow the summary, the warnings
  // and the place-token button.
  struct Viewer {
    const char* name;
    QString subtitle;
    std::vector<QString> parts;
  };
  // Pat owns the character and is not told who plays it. Gail may edit as GM and sees the player's
  // name. Rue, another player, gets the name too but no button except close.
  for (const Viewer& viewer :
       {Viewer{"Pat", "Fighter 2", {"level-up", "sheet-edit-character", "sheet-more", "sheet-close"}},
        Viewer{"Gail", "Fighter 2 · Played by Pat", {"level-up", "sheet-edit-character", "sheet-more", "sheet-close"}},
        Viewer{"Rue", "Fighter 2 · Played by Pat", {"sheet-close"}}}) {
    SCOPED_TRACE(viewer.name);
    CharacterSheetSpread* sheet = shownSheet(viewer.name, {.home = CharacterHome::inCampaign(campaignAs(viewer.name)),
                                                           .characterId = wren.id(),
                                                           .onPlaceToken = [] {}});
    // The subtitle can be completed after the sheet has loaded, so its final text is waited for; a
    // timeout prints what was there instead.
    ASSERT_TRUE(waitUntil([&] { return sheet->header()->subtitle()->text() == viewer.subtitle; }))
        << sheet->header()->subtitle()->text().toStdString();
    // The open fighter choices warn everyone; only editors get level-up and the builder.
    std::vector<QString> expected{QStringLiteral("sheet-summary"), QStringLiteral("sheet-warnings")};
    // onPlaceToken is given to all three viewers, so its button depends on canEdit here. It goes
    // in before the viewer's own parts to keep the order of shownHeaderParts.
    if (sheet->canEdit()) expected.push_back(QStringLiteral("place-token"));
    expected.insert(expected.end(), viewer.parts.begin(), viewer.parts.end());
    const std::vector<QString> parts = shownHeaderParts(*sheet->header());
    // Joined into one string on each side, so that a failure prints the two lists of keys in full.
    EXPECT_EQ(QStringList(parts.begin(), parts.end()).join(' ').toStdString(),
              QStringList(expected.begin(), expected.end()).join(' ').toStdString());
  }
}

TEST_F(SheetPlayOnLocalService, PicturesOfTheHeaderTheMoreMenuAndTheClearRollsQuestion) {
  for (std::size_t index : {std::size_t{0}, std::size_t{1}}) {
    const Character sample = rosterCharacter(index);
    const QString name = index == 0 ? QStringLiteral("brannoc") : QStringLiteral("isolde");
    CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = sample.id()});
    EXPECT_EQ(sheet->header()->nameLabel()->text(), sample.name());
    testing_support::saveSnapshot(*sheet->header(), QStringLiteral("sheet-header-") + name + QStringLiteral("-wide"));
    // Each call to shownSheet destroys the sheet before it, so the pointer is set anew for the
    // folded and the compact picture.
    sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = sample.id(), .narrow = true}, {480, 900});
    testing_support::saveSnapshot(*sheet->header(), QStringLiteral("sheet-header-") + name + QStringLiteral("-folded"));
    int expanded = 0;
    // Only Isolde, at index 1, is marked dead, so the compact pictures show the header both with
    // and without the banner.
    sheet = shownSheet("Gail",
                       {.home = CharacterHome::inRoster(), .characterId = sample.id(), .onExpand = [&expanded] { ++expanded; },
                        .showClose = false, .narrow = true, .compact = true, .isDead = index == 1},
                       {420, 700});
    EXPECT_FALSE(sheet->header()->subtitle()->isVisible());
    testing_support::saveSnapshot(*sheet->header(), QStringLiteral("sheet-header-") + name + QStringLiteral("-compact"));
  }

  const Character brannoc = rosterCharacter(0);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  BrindleMenuButton* more = sheet->findChild<BrindleMenuButton*>(QStringLiteral("sheet-more"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->toolTip(), "More");
  more->open();
  ASSERT_TRUE(waitUntil([&] { return more->menu().list() != nullptr; }));
  // Gives the menu time to settle before the picture is taken.
  QTest::qWait(200);
  testing_support::saveSnapshot(window(), "sheet-more-menu");
  more->menu().close();

  // Calls the action itself instead of choosing it from the menu, so the question can be pictured
  // for a roster character and with a player's name passed in.
  platform::detach(SheetPlay::clearRolls(sheet, brannoc, QStringLiteral("Pat")), "clearing rolls", {});
  ASSERT_TRUE(waitUntil([&] { return window().findChild<QWidget*>(QStringLiteral("clear-rolls-dialog")) != nullptr; }));
  EXPECT_EQ(playDialogTitle(window()), "Clear Brannoc Vell's rolled scores?");
  EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("clear-rolls-text"))->text(),
            "Pat rolls again. Brannoc Vell's scores stay until then.");
  QTest::qWait(200);
  testing_support::saveSnapshot(window(), "sheet-clear-rolls-dialog");
  window().findChild<BrindleButton*>(QStringLiteral("clear-rolls-cancel"))->press();
  QTest::qWait(100);
  // The request log must hold no delete for this character's rolls, since clearRolls returns
  // before it reaches the repository.
  EXPECT_TRUE(local.service().requests("DELETE", "/api/characters/" + brannoc.id() + "/ability-rolls").empty())
      << "cancelled: nothing cleared";
}

}  // namespace
}  // namespace app::characters
