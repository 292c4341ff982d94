/*
 * Drives the character sheet through a local service standing behind real signed-in users, and
 * checks both the derived values and the widgets that show them. The first fixture signs users in,
 * lazily makes one shared campaign and hands out sheets that have left their placeholder; a second
 * fixture adds the observable table state that a docked sheet follows. Tests change a character by
 * putting it into the list provider, or a setting by its notifier, and then look at the same sheet
 * for a new derivation, kept widgets or new text. Widgets are found by object name, so those names
 * are part of what is checked here. Plain tests without a service cover the pure functions for
 * notices, tab lists and layout sizes, and snapshots are saved along the way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_dock.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_lines.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_spells.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/characters/sheet/sheet_value_edits.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/hall/characters_panel.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/title/title_views.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/feature_copies.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/rests.h"
#pragma pop_macro("slots")

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gives the object names of the tab widgets in strip order, not their visible words. The result is
// empty when the sheet has no strip, as in the compact form.
std::vector<QString> sheetTabLabels(const CharacterSheetSpread& sheet) {
  std::vector<QString> labels;
  if (SheetTabs* strip = sheet.tabStrip()) {
    for (const BrindlePress* press : strip->tabWidgets()) labels.push_back(press->objectName());
  }
  return labels;
}

// A label that is not found gives an empty string, so a comparison with expected text fails with a
// readable message instead of dereferencing null.
QString sheetLineText(const CharacterSheetSpread& sheet, const QString& key) {
  const auto* label = sheet.findChild<QLabel*>(key);
  return label ? label->text() : QString();
}

// Holds the one campaign id that all users of a test share. Each helper takes a user name, because
// the same campaign or character has to be read through that user's own sign-in to show what that
// user may see.
class SheetOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Gail's campaign "Ash", which Pat and Rue play in, as each of them lists it.
  Campaign campaignAs(const QString& user) {
    // The first call makes the campaign and lets both players in, whoever it is asked for; later
    // calls skip this and look the campaign up by its id. Each player gets an invite of their own,
    // made by Gail and accepted under the player's sign-in.
    if (_campaignId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _campaignId = ash.id();
      for (const QString& player : {QStringLiteral("Pat"), QStringLiteral("Rue")}) {
        const CampaignInvite invite =
            await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
        await(signedIn(player).read(membershipRepositoryProvider)->accept(invite.code()));
      }
    }
    // The list is watched before its future is read, and the campaign is then picked from this
    // user's own list rather than from what Gail got on creating it, so the returned object
    // carries that user's view of it.
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == _campaignId) return campaign;
    }
    throw std::runtime_error("Ash is not listed for " + user.toStdString());
  }
  // A character of Pat's in Ash.
  Character patsCharacter(const char* build) {
    // Asking for the campaign as Pat first makes sure that it exists and that Pat has joined it
    // before a character is created there.
    const Campaign ash = campaignAs("Pat");
    return await(signedIn("Pat").read(characterRepositoryProvider)->create(ash.id(), "Wren",
                                                                             rules::CharacterBuild::fromJson(base::Json::parse(build))));
  }
  // Reads the list from the repository on each call, so it shows what the service holds and not
  // what a provider has been given. In these tests index 0 is the fighter Brannoc and index 1 the
  // caster Isolde; at() throws if the roster is shorter.
  Character rosterCharacter(const QString& user, std::size_t index = 0) {
    return await(signedIn(user).read(characterRepositoryProvider)->list(std::nullopt)).at(index);
  }
  // The sheet as that user sees it, settled.
  std::unique_ptr<CharacterSheetSpread> settledSheet(const QString& user, CharacterSheetConfig config) {
    auto sheet = std::make_unique<CharacterSheetSpread>(signedIn(user), std::move(config));
    // An EXPECT and not an ASSERT, because ASSERT needs a function that returns void. After a
    // timeout the test is marked as failed but still gets the sheet, placeholder and all.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }

 private:
  QString _campaignId;
};

TEST_F(SheetOnLocalService, OnlyTheOwnerAndTheGmMayEditAndOthersGetNoActions) {
  // The known form matters to the tab list checked below: it is what gives Rue, who may not edit,
  // a Companions tab.
  const Character wren = patsCharacter(R"({"classes":[{"classId":"fighter","level":2}],"knownForms":["wolf"]})");
  struct Viewer {
    const char* name;
    bool canEdit;
  };
  for (const Viewer viewer : {Viewer{"Pat", true}, Viewer{"Gail", true}, Viewer{"Rue", false}}) {
    SCOPED_TRACE(viewer.name);
    auto sheet = settledSheet(viewer.name, {.home = CharacterHome::inCampaign(campaignAs(viewer.name)), .characterId = wren.id()});
    EXPECT_EQ(sheet->canEdit(), viewer.canEdit);
    // Scopes are looked up from a widget inside the sheet, so an ability heading serves as the
    // starting point. It has to exist, or the two null checks below would say nothing about
    // editing rights.
    const QWidget* inside = sheet->findChild<QWidget*>(QStringLiteral("heading-abilities"));
    ASSERT_NE(inside, nullptr);
    // Editing is offered through the presence of these scopes: a viewer without the right finds
    // null for both, which is how the parts of the sheet can tell that they have no edits or row
    // actions to show.
    EXPECT_EQ(SheetValueEdits::of(inside) != nullptr, viewer.canEdit);
    EXPECT_EQ(SheetRowActions::of(inside) != nullptr, viewer.canEdit);
    // A read-only viewer sees Companions only because of the known form.
    EXPECT_THAT(sheetTabLabels(*sheet), testing::ElementsAre("sheet-tab-actions", "sheet-tab-features", "sheet-tab-companions",
                                                             "sheet-tab-gear", "sheet-tab-about"));
    // The player's name is added for everyone but the player, so Gail and Rue read the longer line
    // although Gail may edit and Rue may not.
    EXPECT_EQ(sheetLineText(*sheet, "sheet-summary"),
              std::string(viewer.name) == "Pat" ? "Fighter 2" : "Fighter 2 · Played by Pat");
    EXPECT_EQ(sheet->sheet()->fields().level, 2);
  }

  // The second character has no known forms and no resources, so what an editor sees and what a
  // reader sees now differ: four tabs for Rue against five for Pat, and the empty resources
  // heading for Pat alone.
  const Character plain = patsCharacter(R"({"classes":[{"classId":"wizard","level":1}]})");
  auto readOnly = settledSheet("Rue", {.home = CharacterHome::inCampaign(campaignAs("Rue")), .characterId = plain.id()});
  EXPECT_THAT(sheetTabLabels(*readOnly),
              testing::ElementsAre("sheet-tab-actions", "sheet-tab-features", "sheet-tab-gear", "sheet-tab-about"));
  EXPECT_EQ(readOnly->findChild<QWidget*>(QStringLiteral("heading-resources")), nullptr) << "no resources, no editor";
  auto owner = settledSheet("Pat", {.home = CharacterHome::inCampaign(campaignAs("Pat")), .characterId = plain.id()});
  EXPECT_EQ(owner->tabs().size(), 5u) << "an editor always has the Companions tab";
  EXPECT_NE(owner->findChild<QWidget*>(QStringLiteral("heading-resources")), nullptr);
}

// Outside a campaign there is nobody to share with. The scope is still there, but it says no and
// carries a reason that names the character, while the owner's editing rights are untouched.
TEST_F(SheetOnLocalService, ARosterCharacterSharesNothingAndSaysWhy) {
  const Character brannoc = rosterCharacter("Gail");
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  // The share scope is found from the attacks heading, in the same way as the edit scopes: it is
  // looked up from a widget that lies inside it.
  const SheetShareScope* share = SheetShareScope::of(sheet->findChild<QWidget*>(QStringLiteral("heading-attacks")));
  ASSERT_NE(share, nullptr);
  EXPECT_FALSE(share->share().share);
  EXPECT_EQ(share->share().reason, "Bring Brannoc Vell to a campaign to share");
  EXPECT_TRUE(sheet->canEdit());
  EXPECT_EQ(sheetLineText(*sheet, "armor-class"), "18");
  ASSERT_NE(sheet->findChild<QWidget*>(QStringLiteral("attack-row-Longsword")), nullptr);
  EXPECT_EQ(sheet->findChild<RollChip*>(QStringLiteral("attack-Longsword"))->label(), "+6");
}

TEST_F(SheetOnLocalService, APlayChangeInTheListDerivesAgainAndUpdatesThePartsInPlace) {
  const Character brannoc = rosterCharacter("Gail");
  // The list provider has to be watched here too, since the test replaces a character in it by
  // hand and the sheet must follow that very list.
  keepWatching(signedIn("Gail"), charactersProvider(std::nullopt));
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  // The counter is compared with its value at this point and not with a fixed number, so the
  // derivations made while the sheet was loading do not matter.
  const int derived = sheet->derivations();
  QLabel* hitPoints = sheet->findChild<QLabel*>(QStringLiteral("hit-points"));
  ASSERT_NE(hitPoints, nullptr);
  const QString full = hitPoints->text();

  // Puts a changed copy straight into the list without asking the service. The checks that follow
  // do not wait, so the sheet has to derive and update its labels before put returns.
  signedIn("Gail").read(charactersProvider(std::nullopt).notifier()).put(brannoc.copyWith(
      {.currentHp = [] { return std::optional<int>(7); }, .tempHp = 3}));
  EXPECT_EQ(sheet->derivations(), derived + 1);
  // Compares addresses: the label found now must be the one found before the change, with new text
  // in it. Rebuilding the part would lose the label that the test still holds.
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("hit-points")), hitPoints) << "the same label";
  EXPECT_NE(hitPoints->text(), full);
  EXPECT_THAT(hitPoints->text().toStdString(), testing::StartsWith("7 / "));
  EXPECT_EQ(sheetLineText(*sheet, "temp-hp"), "+3 temp");
}

TEST_F(SheetOnLocalService, APlayChangeKeepsTheActionRowsItLeavesAsTheyWereWithTheirRowMenus) {
  const Character brannoc = rosterCharacter("Gail");
  keepWatching(signedIn("Gail"), charactersProvider(std::nullopt));
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  // Collects the widgets by the beginnings of their names, in the order findChildren gives them.
  // The comparison at the end therefore also fails if a row is added or if the order changes.
  const auto rows = [&] {
    std::vector<QWidget*> found;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
      const QString key = widget->objectName();
      // The rows, and the pressable areas and menus their descriptions are built of.
      if (key.startsWith(QStringLiteral("attack-row-")) || key.startsWith(QStringLiteral("described-resource-")) ||
          key.startsWith(QStringLiteral("sheet-row-")))
        found.push_back(widget);
    }
    return found;
  };
  const std::vector<QWidget*> before = rows();
  const std::vector<QPointer<QWidget>> held(before.begin(), before.end());
  // Guards the comparison below: with no rows found, both lists would be empty and would agree.
  ASSERT_NE(sheet->findChild<QWidget*>(QStringLiteral("attack-row-Longsword")), nullptr);
  ASSERT_NE(sheet->findChild<QWidget*>(QStringLiteral("sheet-row-attack-Longsword")), nullptr);

  // Temporary hit points touch none of the action rows, so this derivation gives the rows nothing
  // new to show.
  signedIn("Gail").read(charactersProvider(std::nullopt).notifier()).put(brannoc.copyWith({.tempHp = 4}));
  // Widgets given to deleteLater stay alive until this event is handled. Without sending it now,
  // replaced rows would still look alive through their pointers.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Held by pointers that know of deletion: a widget made again may take the freed one's address.
  EXPECT_EQ(std::ranges::count_if(held, [](const QPointer<QWidget>& widget) { return widget.isNull(); }), 0)
      << "the rows, their presses and menus are the same widgets";
  EXPECT_EQ(rows(), before);
}

TEST_F(SheetOnLocalService, ASheetRebuiltInPlacePicturesLikeOneMadeFresh) {
  const Character brannoc = rosterCharacter("Gail");
  keepWatching(signedIn("Gail"), charactersProvider(std::nullopt));
  const CharacterSheetConfig config{.home = CharacterHome::inRoster(), .characterId = brannoc.id()};
  // Deletes what was replaced and applies pending layouts before grabbing, so that neither old
  // widgets nor stale positions get into the picture.
  const auto picture = [](CharacterSheetSpread& sheet) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return sheet.grab().toImage();
  };
  // A sheet's picture once its fades are over and two grabs 30 ms apart agree. A chip made again shows
  // through a queued call and then fades in from nothing: under load two grabs can agree on a chip not
  // shown yet and then at its first, empty frame.
  const auto settledPicture = [&picture](CharacterSheetSpread& sheet) {
    // Posted events go first, because a queued call may be what starts a fade. Only then does it
    // say something that no animation under the sheet is running.
    EXPECT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents();
      const QList<QAbstractAnimation*> animations = sheet.findChildren<QAbstractAnimation*>();
      return std::ranges::none_of(animations, [](const QAbstractAnimation* animation) {
        return animation->state() == QAbstractAnimation::Running;
      });
    })) << "the sheet still moves";
    QImage last = picture(sheet);
    // Tries at most 60 times with 30 ms between, so about 1.8 seconds. If no two pictures in a row
    // agree, the last one is returned and the comparison in the test decides.
    for (int tries = 0; tries < 60; ++tries) {
      QTest::qWait(30);
      QImage next = picture(sheet);
      if (next == last) break;
      last = std::move(next);
    }
    return last;
  };
  auto kept = settledSheet("Gail", config);
  // Both sheets get the same size, since pictures of different sizes can't be equal. It is tall so
  // that much of the page lies within the picture.
  kept->resize(1400, 2400);
  kept->show();
  QTest::qWait(20);
  // A spent use makes its row again and leaves the rest.
  ASSERT_FALSE(kept->sheet()->fields().resources.empty());
  // Takes whichever resource comes first, so the test does not depend on the name of one in the
  // sample.
  const std::string used = kept->sheet()->fields().resources.front().key;
  signedIn("Gail").read(charactersProvider(std::nullopt).notifier()).put(
      brannoc.copyWith({.tempHp = 4, .uses = rules::withResourceSpent(*kept->sheet(), brannoc.uses(), used, 1)}));
  // Makes sure that the change reached the sheet before the picture is taken. Otherwise an
  // unchanged sheet might be compared.
  ASSERT_EQ(kept->character()->uses().resource(used), 1);
  const QImage rebuilt = settledPicture(*kept);
  kept->hide();
  // Made after the change, so it builds all its parts from the spent state in one go. Equal
  // pictures mean that updating in place left nothing behind and forgot nothing.
  auto fresh = settledSheet("Gail", config);
  fresh->resize(1400, 2400);
  fresh->show();
  QTest::qWait(20);
  EXPECT_TRUE(rebuilt == settledPicture(*fresh));
}

TEST_F(SheetOnLocalService, ThePlaceholderLoadsThenFailsOrSaysTheCharacterIsGone) {
  signedIn("Gail");
  {
    // No character has this id. While the list is on its way the sheet can't know that, so it must
    // show the progress bar first and say that the character is gone only once the list has come.
    CharacterSheetSpread loading(signedIn("Gail"), {.home = CharacterHome::inRoster(), .characterId = "nobody"});
    // Checked before any event loop runs in this test's scope, so the sheet is seen in its first
    // state.
    EXPECT_TRUE(loading.showsPlaceholder());
    EXPECT_FALSE(loading.findChild<QProgressBar*>(QStringLiteral("sheet-loading"))->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !loading.findChild<QLabel*>(QStringLiteral("sheet-gone"))->isHidden(); }));
    EXPECT_TRUE(loading.findChild<QProgressBar*>(QStringLiteral("sheet-loading"))->isHidden());
    EXPECT_TRUE(loading.findChild<PanelProblem*>(QStringLiteral("sheet-problem"))->isHidden());
    EXPECT_NE(loading.findChild<QWidget*>(QStringLiteral("sheet-close")), nullptr);
    loading.resize(480, 320);
    testing_support::saveSnapshot(loading, "sheet-placeholder-gone");
  }
  // The list's failure goes before the library's.
  local.service().on("GET", "/api/me/roster/characters",
                     testing_support::Reply::problem(500, "BROKEN", "The roster is broken."));
  local.service().on("GET", "/api/homebrew/content/entries",
                     testing_support::Reply::problem(500, "BROKEN", "The library is broken."));
  // Rethrowing is how the type behind an exception_ptr is reached. An ApiProblem gives its detail
  // text; anything else gives an empty string, which would not match the expected wording.
  const auto wording = [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const ApiProblem& problem) {
      return problem.detail();
    } catch (...) {
      return QString();
    }
  };
  // Uses Rue, whose roster this test has not read yet, while Gail's sheet above has already been
  // through a successful load.
  CharacterSheetSpread failed(signedIn("Rue"), {.home = CharacterHome::inRoster(), .characterId = "x", .describeError = wording});
  auto* problem = failed.findChild<PanelProblem*>(QStringLiteral("sheet-problem"));
  ASSERT_TRUE(waitUntil([&] { return !problem->isHidden(); }));
  // The wording is waited for separately from the visibility, because the two requests may fail in
  // either order and the problem could first appear with the library's text.
  ASSERT_TRUE(waitUntil([&] { return problem->text() == "The roster is broken."; }));
  EXPECT_TRUE(failed.findChild<QLabel*>(QStringLiteral("sheet-gone"))->isHidden());
  failed.resize(480, 320);
  testing_support::saveSnapshot(failed, "sheet-placeholder-failed");
}

TEST_F(SheetOnLocalService, FoldedChecksComeFirstAndCompactShowsOnlyTheActions) {
  const Character isolde = rosterCharacter("Gail", 1);
  // In the narrow form the left page becomes a tab of its own, Checks, at the front of the strip.
  // Right-page tabs therefore stand one place further along than in the wide form.
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id(), .narrow = true});
  EXPECT_THAT(sheetTabLabels(*sheet), testing::ElementsAre("sheet-tab-checks", "sheet-tab-actions", "sheet-tab-features",
                                                           "sheet-tab-companions", "sheet-tab-gear", "sheet-tab-about"));
  auto* left = sheet->findChild<QWidget*>(QStringLiteral("sheet-left-page"));
  auto* right = sheet->findChild<QWidget*>(QStringLiteral("sheet-right-page"));
  EXPECT_FALSE(left->isHidden());
  EXPECT_TRUE(right->isHidden());
  EXPECT_EQ(sheet->tabStrip()->selected(), 0);

  // Counted in the folded strip: Checks 0, Actions 1, Features 2, Companions 3, Gear 4. Choosing
  // anything but 0 turns from the left page to the right one.
  sheet->chooseTab(4);  // Gear
  EXPECT_TRUE(sheet->showsRight());
  EXPECT_EQ(sheet->shownTab(), SheetTab::gear);
  EXPECT_TRUE(left->isHidden());
  EXPECT_FALSE(right->isHidden());
  EXPECT_EQ(sheet->tabStrip()->selected(), 4);
  // The number at the end of the scroll area's name is not the place in the strip: Gear has 2
  // there, while it stands at 4 when folded and at 3 when wide.
  EXPECT_NE(sheet->findChild<QScrollArea*>(QStringLiteral("sheet-tab-") + isolde.id() + "-2"), nullptr);

  // Starts from the sheet's present configuration and changes two flags, so the same character
  // stays on the same sheet and the stored tab can survive the change.
  CharacterSheetConfig compact = sheet->configuration();
  compact.narrow = false;
  compact.compact = true;
  sheet->setConfiguration(compact);
  EXPECT_EQ(sheet->tabStrip(), nullptr);
  EXPECT_EQ(sheet->shownTab(), SheetTab::actions) << "whatever the stored tab";
  EXPECT_TRUE(left->isHidden());
  EXPECT_FALSE(right->isHidden());
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("heading-spells")), nullptr);

  // Back in the wide form both pages show and Checks is no longer a tab, so the same Gear tab is
  // now selected at 3 instead of 4.
  CharacterSheetConfig wide = compact;
  wide.compact = false;
  sheet->setConfiguration(wide);
  EXPECT_EQ(sheet->shownTab(), SheetTab::gear) << "the stored tab comes back";
  EXPECT_FALSE(left->isHidden());
  EXPECT_FALSE(right->isHidden());
  EXPECT_EQ(sheet->tabStrip()->selected(), 3);
}

TEST_F(SheetOnLocalService, EachTabKeepsItsScrollPosition) {
  const Character isolde = rosterCharacter("Gail", 1);
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  sheet->resize(900, 420);
  sheet->show();
  // One scroll area serves the tabs in turn and is renamed when the tab changes, which is why this
  // pointer stays good through the whole test while the name looked up here does not.
  auto* body = sheet->findChild<QScrollArea*>(QStringLiteral("sheet-tab-") + isolde.id() + "-0");
  ASSERT_NE(body, nullptr);
  // A scroll bar clamps its value to its range, so the layout must first give it at least 40 to
  // scroll. Otherwise setting 40 would store less and the last check would fail.
  ASSERT_TRUE(waitUntil([&] { return body->verticalScrollBar()->maximum() >= 40; }));
  body->verticalScrollBar()->setValue(40);
  sheet->chooseTab(3);  // Gear
  EXPECT_EQ(body->objectName(), QStringLiteral("sheet-tab-") + isolde.id() + "-2");
  // A tab not scrolled before starts at the top. The position is waited for, since it may be
  // applied only after the new content has been laid out.
  EXPECT_TRUE(waitUntil([&] { return body->verticalScrollBar()->value() == 0; }));
  sheet->chooseTab(0);
  EXPECT_TRUE(waitUntil([&] { return body->verticalScrollBar()->value() == 40; }));
}

TEST_F(SheetOnLocalService, TheFirstEscLeavesATextFieldAndTheSecondCloses) {
  const Character brannoc = rosterCharacter("Gail");
  // Declared before the window, so it is destroyed after it; the sheet's close callback counts
  // into this variable by reference.
  int closed = 0;
  KitTestWindow kit;
  auto owned = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id(),
                                     .onClose = [&closed] { ++closed; }});
  // Ownership passes from the unique_ptr to the window given as parent below. Keeping both would
  // delete the sheet twice.
  CharacterSheetSpread* sheet = owned.release();
  sheet->setParent(&kit.window());
  sheet->setGeometry(0, 0, 900, 700);
  // A plain text field put into the header stands for any field being edited on the sheet. Its
  // parent owns it.
  auto* field = new QLineEdit(sheet->findChild<QWidget*>(QStringLiteral("sheet-header")));
  sheet->show();
  field->show();
  field->setFocus();
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  // The key goes to the field, and the sheet takes the focus instead of closing. Having the focus,
  // the sheet gets the next Esc itself and then calls onClose once.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(sheet->hasFocus());
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
}

TEST_F(SheetOnLocalService, TheValueEditsTellTheirViewsOnlyOfAnotherUserCharacterOrLibrary) {
  const Character brannoc = rosterCharacter("Gail");
  keepWatching(signedIn("Gail"), charactersProvider(std::nullopt));
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  SheetValueEdits* edits = SheetValueEdits::of(sheet->findChild<QWidget*>(QStringLiteral("heading-abilities")));
  ASSERT_NE(edits, nullptr);
  int told = 0;
  QObject::connect(edits, &SheetScope::changed, [&told] { ++told; });
  CharacterSheetConfig turned = sheet->configuration();
  // A turn change alters the configuration but none of the three things the edits depend on, so
  // views listening to them need not refresh.
  turned.onTurn = true;
  sheet->setConfiguration(turned);
  EXPECT_EQ(told, 0) << "the same character, library and user";
  auto& list = signedIn("Gail").read(charactersProvider(std::nullopt).notifier());
  // Here the character itself is another value, so exactly one signal is due, even though the id
  // is the same.
  list.put(brannoc.copyWith({.tempHp = 4}));
  EXPECT_EQ(told, 1);
  EXPECT_EQ(edits->editing().userId, brannoc.ownerId());
  // Without its hand bonus the initiative is the worked one.
  EXPECT_EQ(edits->editing().deriveWithout("vital:initiative").fields().initiative, sheet->sheet()->fields().initiative - 1);
}

TEST_F(SheetOnLocalService, TypingExtraDamageDerivesNothingAndTheOtherRollSettingsDo) {
  const Character brannoc = rosterCharacter("Gail");
  const Character isolde = rosterCharacter("Gail", 1);
  auto& settings = signedIn("Gail").read(rollSettingsProvider(brannoc.id()).notifier());
  // Set before the sheet exists, to show that a sheet reads the stored text when it opens and not
  // only later changes.
  settings.setExtraDamage("1d4");
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  EXPECT_EQ(sheet->extraDamage(), "1d4") << "loaded when shown";
  const int derived = sheet->derivations();
  // A half-typed formula such as this one has to be kept as text without trouble, and neither step
  // of typing may cost a derivation.
  settings.setExtraDamage("1d4+");
  settings.setExtraDamage("1d4+2");
  EXPECT_EQ(sheet->derivations(), derived);
  // Four setters, each with a new value, and each derives once: mode, visibility, the extra
  // switched on and its damage type. That is the 4 added to the count below.
  settings.setMode(rules::RollMode::advantage);
  settings.setVisibility(protocol::RollVisibility::gm);
  settings.setExtra("Hex", true);
  settings.setExtraType("Hex", rules::DamageType::fire);
  EXPECT_EQ(sheet->derivations(), derived + 4);
  settings.setMode(rules::RollMode::advantage);
  EXPECT_EQ(sheet->derivations(), derived + 4) << "the same four values";

  // Another character: its own settings, its own text.
  signedIn("Gail").read(rollSettingsProvider(isolde.id()).notifier()).setExtraDamage("2");
  CharacterSheetConfig other = sheet->configuration();
  other.characterId = isolde.id();
  // The same sheet is turned to another character, so it has to drop the first one's settings and
  // follow the second one's. The text 2 can come only from Isolde's settings.
  sheet->setConfiguration(other);
  EXPECT_EQ(sheet->extraDamage(), "2");
  const int before = sheet->derivations();
  // Changes the first character's settings after the switch. A subscription left behind would show
  // up as one more derivation.
  settings.setMode(rules::RollMode::disadvantage);
  EXPECT_EQ(sheet->derivations(), before) << "the first character's settings no longer count";
}

// Guards the two sample characters that the other tests lean on: no warnings, no decision left
// open, and in each the particular features those tests and the snapshots need.
TEST_F(SheetOnLocalService, BothSamplesDeriveCompletely) {
  for (std::size_t index : {0u, 1u}) {
    const Character sample = rosterCharacter("Gail", index);
    SCOPED_TRACE(sample.name().toStdString());
    auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = sample.id()});
    const rules::CharacterSheet& derived = *sheet->sheet();
    EXPECT_THAT(derived.fields().warnings, testing::IsEmpty());
    // The decision's key is printed on failure, so that the choice missing from a sample can be
    // found.
    for (const rules::Decision& decision : derived.fields().decisions) EXPECT_TRUE(decision.isComplete()) << decision.key;
    EXPECT_EQ(derived.fields().level, index == 0 ? 5 : 20);
    EXPECT_FALSE(derived.fields().resources.empty());
  }
  // The fighter: a subclass, a given feat with its pick, its own class copy, a hand adjustment, a state on.
  auto brannoc = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = rosterCharacter("Gail", 0).id()});
  const rules::CharacterSheet& fighter = *brannoc->sheet();
  ASSERT_EQ(fighter.fields().classes.size(), 1u);
  EXPECT_TRUE(fighter.fields().classes[0].subclass.has_value());
  EXPECT_EQ(rules::featureCopies(fighter, *brannoc->library()).size(), 1u);
  EXPECT_EQ(rules::activeStates(fighter, brannoc->character()->uses()).size(), 1u);
  EXPECT_FALSE(brannoc->character()->build().adjustments().empty());
  EXPECT_FALSE(brannoc->character()->build().grantedFeats().empty());
  // The caster: several spell levels, pact slots, a rider on, a companion and a known form.
  auto isolde = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = rosterCharacter("Gail", 1).id()});
  const rules::CharacterSheet& caster = *isolde->sheet();
  EXPECT_GE(caster.fields().spellSlots.size(), 5u);
  ASSERT_TRUE(caster.fields().pactMagic.has_value());
  const auto riders = rules::activeRiders(caster, isolde->character()->uses());
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_TRUE(riders[0].on);
  EXPECT_FALSE(isolde->character()->build().companions().empty());
  EXPECT_FALSE(isolde->character()->build().knownForms().empty());
}

// Covers the fallbacks in the wording: without a player name it says "its player", and with an
// empty character name it says "the character". An unknown status, or nothing withheld at all,
// gives no notice.
TEST(SheetWithheld, NamesThePlayerOrItsPlayerOnlyForAKnownStatus) {
  EXPECT_EQ(withheldNotice(rules::HpWithheld("BLOODIED", {}), std::nullopt, "Wren"),
            "Only its player and the GM see Wren's hit points.");
  EXPECT_EQ(withheldNotice(rules::HpWithheld("DOWN", {}), QString("Pat"), ""),
            "Only Pat and the GM see the character's hit points.");
  EXPECT_EQ(withheldNotice(rules::HpWithheld("GLOWING", {}), QString("Pat"), "Wren"), std::nullopt);
  EXPECT_EQ(withheldNotice(std::nullopt, QString("Pat"), "Wren"), std::nullopt);
}

TEST(SheetTabList, ListsCompanionsOnlyWhenAskedAndShowsActionsForATabNotListed) {
  EXPECT_THAT(sheetTabs(false), testing::ElementsAre(SheetTab::actions, SheetTab::features, SheetTab::gear, SheetTab::about));
  EXPECT_THAT(sheetTabs(true), testing::ElementsAre(SheetTab::actions, SheetTab::features, SheetTab::companions,
                                                    SheetTab::gear, SheetTab::about));
  // A tab can be stored while it is not in the list, as when Companions was chosen and the sheet
  // then lost it. Actions is shown in its place, and the compact form shows Actions whatever is
  // stored.
  EXPECT_EQ(shownSheetTab(SheetTab::companions, sheetTabs(false), false), SheetTab::actions);
  EXPECT_EQ(shownSheetTab(SheetTab::gear, sheetTabs(false), false), SheetTab::gear);
  EXPECT_EQ(shownSheetTab(SheetTab::gear, sheetTabs(false), true), SheetTab::actions);
}

// Each pair of sizes lies on an edge. The room loses 48 in both directions first: 1260 leaves
// 1212, the least width with a chat, while 1259 leaves 1211 and drops it. Heights are held between
// 320 and 940, so 1080 gives 940, 600 gives 552 and 200 gives 320. Below 900 the sheet folds and
// is at most 480 wide, so 400 stays 400. Without a session even a width of 2400 gets no chat.
TEST(SheetScreenLayout, FitsTheSheetAndTheChatToTheRoom) {
  struct Case {
    QSize room;
    bool session;
    SheetScreenLayout expected;
  };
  for (const Case& c : std::vector<Case>{
           {{1211 + 48, 1080}, true, {.narrow = false, .sheetWidth = 900, .height = 940, .chat = false}},
           {{1212 + 48, 1080}, true, {.narrow = false, .sheetWidth = 900, .height = 940, .chat = true}},
           {{2400, 1080}, false, {.narrow = false, .sheetWidth = 900, .height = 940, .chat = false}},
           {{899 + 48, 600}, true, {.narrow = true, .sheetWidth = 480, .height = 552, .chat = false}},
           {{400 + 48, 200}, false, {.narrow = true, .sheetWidth = 400, .height = 320, .chat = false}},
       }) {
    EXPECT_EQ(SheetScreenLayout::of(c.room, c.session), c.expected) << c.room.width() << " × " << c.room.height();
  }
}

TEST_F(SheetOnLocalService, TheSheetPageShowsTheSheetOnTheBackdropAndClosesByEsc) {
  const Character isolde = rosterCharacter("Gail", 1);
  KitTestWindow kit({1280, 720});
  // An empty page goes underneath first, so the sheet's route has something to return to when it
  // closes.
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  Route* route = CharacterSheetScreen::open(&kit.stack(), signedIn("Gail"), CharacterHome::inRoster(), isolde.id());
  ASSERT_NE(route, nullptr);
  auto* screen = qobject_cast<CharacterSheetScreen*>(route->page());
  ASSERT_NE(screen, nullptr);
  // Waits for the panel width as well as the content, since the layout may settle after the
  // character has loaded.
  ASSERT_TRUE(waitUntil([&] { return !screen->sheet()->showsPlaceholder() && screen->sheetPanel()->width() == 900; }));
  EXPECT_FALSE(screen->sheet()->configuration().narrow);
  // The window's 720 less the 48 of margin; this lies under the upper limit of 940, so nothing is
  // cut off.
  EXPECT_EQ(screen->sheetPanel()->height(), 672);
  // At 1280 the width would be enough, as 1232 is over 1212, but a sheet opened from the roster
  // has no session to chat in.
  EXPECT_FALSE(screen->sheetLayout().chat);
  ASSERT_TRUE(waitUntil([&] { return screen->sheet()->hasFocus(); }));
  QTest::qWait(TitleSettleIn::duration + 100);
  testing_support::saveSnapshot(kit.window(), "sheet-page-isolde");

  // 800 less 48 leaves 752, which is under 900, so the open sheet has to fold in place and its
  // panel takes the folded width of 480.
  kit.window().resize(800, 600);
  ASSERT_TRUE(waitUntil([&] { return screen->sheet()->configuration().narrow; }));
  EXPECT_EQ(screen->sheetPanel()->width(), 480);
  QTest::qWait(50);
  testing_support::saveSnapshot(kit.window(), "sheet-page-folded");

  QTest::keyClick(screen->sheet(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return route->hasCompleted(); }));
}

// Both samples on the sheet page, each right-page tab in turn, spread and folded: the pictures for review.
TEST_F(SheetOnLocalService, EveryRightPageTabOfBothSamplesShowsItsBody) {
  for (std::size_t index : {0u, 1u}) {
    const Character character = rosterCharacter("Gail", index);
    const QString sample = index == 0 ? QStringLiteral("brannoc") : QStringLiteral("isolde");
    // Reduced motion and a large window keep the pictures steady and show as much of each tab as
    // possible.
    KitTestWindow kit({1920, 1080}, ReduceMotion::on);
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    Route* route = CharacterSheetScreen::open(&kit.stack(), signedIn("Gail"), CharacterHome::inRoster(), character.id());
    auto* screen = qobject_cast<CharacterSheetScreen*>(route->page());
    ASSERT_NE(screen, nullptr);
    CharacterSheetSpread* sheet = screen->sheet();
    ASSERT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    QTest::qWait(TitleSettleIn::duration + 100);
    // Companions has no entry here, so its tab is pictured without a check on its body; the lookup
    // below allows for that.
    const std::map<SheetTab, QString> bodies{{SheetTab::actions, "sheet-attacks"}, {SheetTab::features, "sheet-features"},
                                             {SheetTab::gear, "sheet-gear"}, {SheetTab::about, "sheet-about"}};
    for (std::size_t tab = 0; tab < sheet->tabs().size(); ++tab) {
      sheet->chooseTab(static_cast<int>(tab));
      QTest::qWait(30);
      const auto body = bodies.find(sheet->shownTab());
      if (body != bodies.end()) {
        EXPECT_TRUE(sheet->findChild<QWidget*>(body->second)->isVisible()) << body->second.toStdString();
      }
      testing_support::saveSnapshot(kit.window(), QStringLiteral("sheet-%1-%2").arg(sample, sheetTabLabel(sheet->shownTab()).toLower()));
    }
    if (index == 0) {
      // The sample fighter's versatile longsword rolls one- and two-handed.
      EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("sheet-damage-Longsword-1")), nullptr);
      EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("sheet-roll-bar")), nullptr);
    }
    kit.window().resize(800, 1000);
    ASSERT_TRUE(waitUntil([&] { return sheet->configuration().narrow; }));
    // Runs up to and including the number of tabs, because the folded strip has one more than
    // tabs() lists: 0 is Checks and the right-page tabs follow from 1.
    for (int tab = 0; tab <= static_cast<int>(sheet->tabs().size()); ++tab) {
      sheet->chooseTab(tab);
      QTest::qWait(30);
      testing_support::saveSnapshot(kit.window(), QStringLiteral("sheet-%1-folded-%2")
                                                      .arg(sample, tab == 0 ? QStringLiteral("checks")
                                                                            : sheetTabLabel(sheet->shownTab()).toLower()));
    }
  }
}

// The level-20 sample's spells: slots of several levels and the pact slots; a cast spends and saves the slot
// through the service and opens the roll card.
TEST_F(SheetOnLocalService, CastingASampleSpellSpendsItsSlotAndOpensTheRollCard) {
  const Character isolde = rosterCharacter("Gail", 1);
  KitTestWindow kit({1920, 1080}, ReduceMotion::on);
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  Route* route = CharacterSheetScreen::open(&kit.stack(), signedIn("Gail"), CharacterHome::inRoster(), isolde.id());
  auto* screen = qobject_cast<CharacterSheetScreen*>(route->page());
  ASSERT_NE(screen, nullptr);
  CharacterSheetSpread* sheet = screen->sheet();
  ASSERT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
  SheetSpells* spells = sheet->spells();
  ASSERT_NE(spells, nullptr);
  ASSERT_TRUE(spells->isVisible());
  // Heading and slot rows are checked by name for several levels, and pact slots have a row apart
  // from the ordinary ones.
  for (const char* key : {"pact-slots", "slots-1", "slots-3", "slots-5", "slots-9", "heading-spells"}) {
    EXPECT_NE(sheet->findChild<QWidget*>(key), nullptr) << key;
  }
  EXPECT_EQ(sheet->findChild<QWidget*>("spell-fire-bolt"), nullptr) << "an attack cantrip is listed under Attacks";
  QTest::qWait(TitleSettleIn::duration + 100);
  testing_support::saveSnapshot(*spells, "sheet-isolde-spells");
  // This number counts spent slots and not those left, which is why a cast is expected to raise it
  // by one.
  const int before = isolde.uses().spellSlots().at(3);
  ASSERT_TRUE(spells->open("fireball"));
  QTest::qWait(30);
  // The button is named after the slot level it casts with. Fireball is cast here from a level 3
  // slot, the same level whose count was read above.
  auto* cast = kit.stack().findChild<BrindleButton*>("cast-3");
  ASSERT_NE(cast, nullptr);
  QTest::qWait(400);  // the dialog has faded in
  testing_support::saveSnapshot(kit.window(), "sheet-isolde-cast-fireball");
  cast->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().findChild<SpellRollCard*>("spell-roll-card") != nullptr; }));
  // The list provider is read as soon as the card is up, without waiting, so the spent slot must
  // already be there even if the service has not answered yet.
  auto& list = signedIn("Gail").read(charactersProvider(std::nullopt).notifier());
  EXPECT_EQ(list.listed(isolde.id())->uses().spellSlots().at(3), before + 1) << "shown at once";
  // Reads the character anew from the service on each try, so this passes only once the change has
  // been stored there, and not merely in the list.
  ASSERT_TRUE(waitUntil([&] { return rosterCharacter("Gail", 1).uses().spellSlots().at(3) == before + 1; })) << "saved";
  auto* card = kit.stack().findChild<SpellRollCard*>("spell-roll-card");
  EXPECT_EQ(card->layout(), SpellRollCard::Layout::plain);
  // The route's animation has to be over before the close button is pressed, as a dialog still
  // coming in does not close.
  ASSERT_TRUE(waitUntil([&] { return Route::of(card) && !Route::of(card)->animation(); }));
  testing_support::saveSnapshot(kit.window(), "sheet-isolde-fireball-card");
  card->findChild<BrindleButton*>("spell-roll-close")->press();
  EXPECT_TRUE(waitUntil([&] { return kit.stack().findChild<SpellRollCard*>("spell-roll-card") == nullptr; }));
  // The attack list's cantrip chip opens the card too.
  auto* bolt = sheet->findChild<RollChip*>("cast-attack-fire-bolt");
  ASSERT_NE(bolt, nullptr);
  ASSERT_TRUE(bolt->isPressable());
  // The chip hands out its pressable part, and that part is what gets pressed; the chip being
  // pressable was checked first.
  bolt->press()->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().findChild<SpellRollCard*>("spell-roll-card") != nullptr; }));
  EXPECT_NE(kit.stack().findChild<QWidget*>("roll-spell-attack"), nullptr);
  // A dialog closes once it has come in.
  auto* again = kit.stack().findChild<SpellRollCard*>("spell-roll-card");
  ASSERT_TRUE(waitUntil([&] { return Route::of(again) && !Route::of(again)->animation(); }));
  again->findChild<BrindleButton*>("spell-roll-close")->press();
  EXPECT_TRUE(waitUntil([&] { return kit.stack().findChild<SpellRollCard*>("spell-roll-card") == nullptr; }));
}

TEST_F(SheetOnLocalService, AHallCharacterRowOpensItsSheetPage) {
  KitTestWindow kit({1280, 800}, ReduceMotion::on);
  // The raw pointer is kept for looking at the hall, while the route pushed below takes ownership
  // of it.
  auto* hall = new HallScreen(signedIn("Gail"));
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(hall)));
  ASSERT_TRUE(waitUntil([&] { return !hall->findChildren<CharacterRow*>().isEmpty(); }));
  CharacterRow* row = hall->findChildren<CharacterRow*>().front();
  // The id is copied before the key press, so the comparison does not need the row once another
  // page has opened on top.
  const QString id = row->character().id;
  // Opens the row from the keyboard, so this also covers a row reacting to Return and not just to
  // the mouse.
  QTest::keyClick(row, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "character-sheet"; }));
  auto* screen = qobject_cast<CharacterSheetScreen*>(kit.stack().current()->page());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->sheet()->configuration().characterId, id);
  EXPECT_TRUE(screen->sheet()->home().isRoster());
  EXPECT_TRUE(waitUntil([&] { return !screen->sheet()->showsPlaceholder(); }));
  while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
}

// Adds the table's side of a docked sheet. The four observables belong to the fixture and are
// shared with the dock, so a test plays the table by setting them.
class SheetDockTest : public SheetOnLocalService {
 protected:
  // Each call hands out the same shared observables, so two sets of fields for one character are
  // alike and a dock given the second set has no reason to build a new sheet. No width is set,
  // which means docked; tests for a floating sheet add one.
  SheetDockFields dockFields(const Character& character) {
    return {.campaign = campaignAs("Gail"),
            .characterId = character.id(),
            .turn = turn,
            .markedSource = marked,
            .deadSource = dead,
            .initiative = SheetDockInitiative{.rolled = {}, .awaited = awaited}};
  }
  // The id of the character whose turn it is, or nothing when no turn is running. The dock
  // compares it with its own character to set onTurn.
  std::shared_ptr<platform::ObservableValue<std::optional<QString>>> turn =
      std::make_shared<platform::ObservableValue<std::optional<QString>>>(std::nullopt);
  std::shared_ptr<platform::ObservableValue<std::vector<tabletop::TokenCondition>>> marked =
      std::make_shared<platform::ObservableValue<std::vector<tabletop::TokenCondition>>>(std::vector<tabletop::TokenCondition>{});
  std::shared_ptr<platform::ObservableValue<bool>> dead = std::make_shared<platform::ObservableValue<bool>>(false);
  std::shared_ptr<platform::ObservableValue<std::set<QString>>> awaited =
      std::make_shared<platform::ObservableValue<std::set<QString>>>(std::set<QString>{});
};

TEST_F(SheetDockTest, TheDockIsAsWideAsTheWindowAllowsAndFoldsWhenNarrow) {
  const Character wren = patsCharacter(R"({"classes":[{"classId":"fighter","level":3}]})");
  // The two sides of the edge: at 1499 the dock is 480 wide and folded, at 1500 it is 900 wide and
  // shows both pages.
  for (const int windowWidth : {1499, 1500}) {
    SCOPED_TRACE(windowWidth);
    KitTestWindow kit({windowWidth, 900});
    auto* dock = new CharacterSheetDock(signedIn("Gail"), dockFields(wren), &kit.window());
    const int expected = windowWidth >= 1500 ? 900 : 480;
    EXPECT_EQ(CharacterSheetDock::widthIn(dock), expected);
    auto* box = dock->findChild<QWidget*>(QStringLiteral("sheet-dock"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width(), expected);
    EXPECT_EQ(dock->sheet()->configuration().narrow, expected == 480);
    EXPECT_TRUE(dock->sheet()->configuration().showClose);
    // The dock was made as a child of the window without any layout, so the test gives it its
    // place and size itself.
    dock->setGeometry(0, 0, expected, 900);
    dock->show();
    ASSERT_TRUE(waitUntil([&] { return !dock->sheet()->showsPlaceholder(); }));
    QTest::qWait(260);
    testing_support::saveSnapshot(*dock, QStringLiteral("sheet-dock-%1").arg(expected));
  }
}

TEST_F(SheetDockTest, AFloatingSheetFoldsUnder900AndACompactOneShowsOnlyActions) {
  const Character wren = patsCharacter(R"({"classes":[{"classId":"fighter","level":3}]})");
  struct Case {
    int width;
    bool compact;
    bool narrow;
  };
  // Folding depends on the width alone: 899 folds, 900 does not. Being compact is a separate flag
  // that is passed on as it is, so a sheet 480 wide can be both.
  for (const Case c : {Case{899, false, true}, Case{900, false, false}, Case{480, true, true}}) {
    SheetDockFields fields = dockFields(wren);
    fields.width = c.width;
    fields.compact = c.compact;
    const CharacterSheetConfig config = CharacterSheetDock::configFor(fields, c.width);
    EXPECT_EQ(config.narrow, c.narrow) << c.width;
    EXPECT_EQ(config.compact, c.compact);
    EXPECT_FALSE(config.showClose) << "the floating panel has its own close";
  }
  SheetDockFields fields = dockFields(wren);
  fields.width = 480;
  fields.compact = true;
  CharacterSheetDock floating(signedIn("Gail"), fields);
  // A floating sheet's name contains the character's id, so several floating sheets can be told
  // apart.
  EXPECT_EQ(floating.sheet()->objectName(), "floating-sheet-body-" + wren.id());
  ASSERT_TRUE(waitUntil([&] { return !floating.sheet()->showsPlaceholder(); }));
  EXPECT_EQ(floating.sheet()->tabStrip(), nullptr);
  floating.resize(480, 700);
  testing_support::saveSnapshot(floating, "sheet-floating-compact");
}

// What the table changes must flow into the sheet that is already open, keeping its chosen tab.
// The sheet is replaced only when the dock is given another character.
TEST_F(SheetDockTest, TheTablesTurnMarksAndAwaitedSetRebuildTheSameSheetAndAnotherCharacterMakesANewOne) {
  const Character wren = patsCharacter(R"({"classes":[{"classId":"fighter","level":3}]})");
  const Character other = patsCharacter(R"({"classes":[{"classId":"wizard","level":1}]})");
  CharacterSheetDock dock(signedIn("Gail"), dockFields(wren));
  CharacterSheetSpread* first = dock.sheet();
  ASSERT_TRUE(waitUntil([&] { return !first->showsPlaceholder(); }));
  EXPECT_FALSE(first->configuration().onTurn);

  turn->set(wren.id());
  // Read straight after the set, with no waiting: the dock has to pass the change on within the
  // call.
  EXPECT_TRUE(first->configuration().onTurn);
  marked->set({tabletop::TokenCondition("poisoned")});
  dead->set(true);
  awaited->set({wren.id()});
  EXPECT_EQ(dock.sheet(), first);
  EXPECT_EQ(first->configuration().marked, std::vector<tabletop::TokenCondition>{tabletop::TokenCondition("poisoned")});
  // The mark arrives as a bare key. The name Poisoned checked below shows that the sheet looked it
  // up and did not just keep the key.
  ASSERT_EQ(first->conditionEffects().applied().size(), 1u) << "resolved against the campaign's library";
  EXPECT_EQ(first->conditionEffects().applied()[0].name(), "Poisoned");
  EXPECT_FALSE(first->findChild<QWidget*>(QStringLiteral("sheet-active-band"))->isHidden());
  EXPECT_TRUE(first->configuration().isDead);
  ASSERT_TRUE(first->configuration().initiative);
  // The set is handed on whole, and here it contains this very character.
  EXPECT_EQ(first->configuration().initiative->awaited, std::set<QString>{wren.id()});

  ASSERT_TRUE(first->configuration().narrow) << "docked in a narrow window";
  first->chooseTab(4);  // Checks, Actions, Features, Companions, Gear
  SheetDockFields same = dockFields(wren);
  // The fields are a new object with equal content. Both the sheet and its tab must survive this,
  // since a parent may well set the same fields again.
  dock.setFields(same);
  EXPECT_EQ(dock.sheet(), first);
  EXPECT_EQ(first->shownTab(), SheetTab::gear);
  // Another character id makes a new sheet, so the Gear tab chosen on the first one is not carried
  // over and the new one opens at Actions.
  dock.setFields(dockFields(other));
  EXPECT_NE(dock.sheet(), first);
  EXPECT_EQ(dock.sheet()->configuration().characterId, other.id());
  EXPECT_EQ(dock.sheet()->shownTab(), SheetTab::actions) << "a new sheet starts afresh";
}

}  // namespace
}  // namespace app::characters
