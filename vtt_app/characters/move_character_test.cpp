/*
 * Tests the move and bring flows, first as plain text and row sorting, then through real dialogs
 * against a local service with the users Gail and Pat. A typical flow test starts the coroutine
 * without awaiting it, waits for a dialog's option or button by object name, clicks it, and only
 * then awaits the result. It then asks the repository where the character lives and reads the
 * toast on the page. The fixture supplies the window, the root page and the helpers for these
 * steps.
 */
#include "vtt_app/characters/move_character.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <sstream>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_derivation.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Covers the wording without a window or a service. Five names keep the first three and count the
// rest, 5 - 3 = 2, while three names are written out whole.
TEST(MoveTexts, NamesShortenLongListsAndTheConfirmationSaysWhatTheMoveDoes) {
  EXPECT_EQ(names({"A", "B", "C"}), "A, B, C");
  EXPECT_EQ(names({"A", "B", "C", "D", "E"}), "A, B, C and 2 more");

  const Campaign dusk(CampaignFields{.id = "dusk", .name = "Dusk"});
  const MovePreview everything{.tokens = 2, .brings = {"Ember Bolt"}, .copies = {"Ash Blade", "Cinder"},
                               .ruleProblems = {"Its scores were rolled."}};
  const MoveConfirmation into = moveConfirmation(everything, "Wren", dusk, "Ash");
  EXPECT_EQ(into.title, "Move Wren to Dusk?");
  EXPECT_EQ(into.lines, (std::vector<QString>{"Its 2 tokens come off Ash's scenes.", "Brings your homebrew: Ember Bolt.",
                                              "Copies into your homebrew: Ash Blade, Cinder."}));
  // Rule problems pass through unchanged and don't appear among the lines, because the dialog sets
  // them under their own heading.
  EXPECT_EQ(into.ruleProblems, everything.ruleProblems);
  EXPECT_EQ(into.confirmLabel, "Move");

  // Back to the roster nothing is brought and no table's rules apply.
  MovePreview leaving;
  leaving.tokens = 1;
  // The brought homebrew and the rule problem are filled in on purpose: with no target campaign
  // both must vanish, leaving the token line as the only one.
  leaving.brings = {"Ember Bolt"};
  leaving.ruleProblems = {"x"};
  const MoveConfirmation home = moveConfirmation(leaving, "Wren", std::nullopt, "the campaign");
  EXPECT_EQ(home.title, "Bring Wren back to your roster?");
  EXPECT_EQ(home.lines, (std::vector<QString>{"Its token comes off the campaign's scenes."}));
  EXPECT_TRUE(home.ruleProblems.empty());
  EXPECT_EQ(home.confirmLabel, "Bring back");
}

TEST(MoveTexts, BringingListsTheRosterFirstAndLeavesThisCampaignsCharactersOut) {
  const auto row = [](QString id, std::optional<QString> campaign) {
    MyCharacter made;
    made.id = std::move(id);
    made.campaignId = std::move(campaign);
    return made;
  };
  // "a" is already in ash and drops out, "b" and "d" have no campaign and form the roster group in
  // their given order, and "c" is the one from elsewhere.
  const BringRows rows =
      bringRows({row("a", "ash"), row("b", std::nullopt), row("c", "dusk"), row("d", std::nullopt)}, "ash");
  ASSERT_EQ(rows.roster.size(), 2u);
  EXPECT_EQ(rows.roster[0].id, "b");
  EXPECT_EQ(rows.roster[1].id, "d");
  ASSERT_EQ(rows.others.size(), 1u);
  EXPECT_EQ(rows.others[0].id, "c");
}

// Users of the local service, and a plain page that starts each move.
class MoveOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  MoveOnLocalService() : kit({1280, 900}, ReduceMotion::on) {
    // This first route holds the page that `page()` returns, so it has to be on the stack before
    // any test body runs.
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // A failed assertion leaves its test early and can leave a dialog open, so the routes are taken
  // off from the top until the stack can't pop any more.
  ~MoveOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // Takes the first route rather than the current one, so it still gives the hall page while a
  // dialog is on top.
  QWidget* page() { return kit.stack().routes().front()->page(); }
  // Gail's campaign of that name, with Pat as a player.
  QString campaignWithPat(const QString& name) {
    const Campaign made = await(signedIn("Gail").read(campaignRepositoryProvider)->create(name));
    const CampaignInvite invite =
        await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(made.id(), {}, {}));
    await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    return made.id();
  }
  // The campaign as that user lists it.
  Campaign listed(const QString& user, const QString& id) {
    // The list is watched before it is read, so that it isn't dropped while it loads. Invalidating
    // it then forces a reload, because a list fetched earlier would lack a campaign made since.
    keepWatching(signedIn(user), campaignsProvider);
    signedIn(user).invalidate(campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == id) return campaign;
    }
    // `ADD_FAILURE` marks the test as failed but doesn't leave the function, so a value must still
    // be returned.
    ADD_FAILURE() << "not listed";
    return Campaign(CampaignFields{});
  }
  // An empty `home` puts the character in that user's roster.
  Character make(const QString& user, CampaignKey home, const QString& name) {
    return await(signedIn(user).read(characterRepositoryProvider)->create(std::move(home), name, rules::CharacterBuild()));
  }
  // Fetches the character through the repository instead of reading one of the list providers, so
  // the tests don't depend on a list having been reloaded. An empty result means the roster.
  std::optional<QString> homeOf(const QString& user, const QString& id) {
    return await(signedIn(user).read(characterRepositoryProvider)->get(id)).campaignId();
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  template <class T = QWidget>
  T* inDialog(const QString& key) {
    // Returning null without a dialog lets tests use this directly as a condition to wait on.
    if (!dialogShown()) return nullptr;
    return kit.stack().current()->page()->findChild<T*>(key);
  }
  void click(QWidget* widget) {
    // A fatal assertion in a helper only leaves the helper. The test itself goes on, so a missing
    // widget shows up as a failure here and often as another one later.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  QString toast() {
    // No toast reads as an empty string, so tests can compare the message without checking for
    // null first.
    BrindleToast* shown = BrindleToast::current(page());
    return shown ? shown->message() : QString();
  }
  void snapshot(const QString& name) {
    // Gives the window time to finish drawing before the picture is taken.
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
};

// Runs the same move twice, without and with an `onOpen` callback. A fresh character goes from the
// roster to Dusk without a dialog, since its preview is empty.
TEST_F(MoveOnLocalService, AnEmptyPreviewMovesAtOnceAndTheToastOffersOpenOnlyWhenAsked) {
  const QString dusk = campaignWithPat("Dusk");
  for (const bool withOpen : {false, true}) {
    const Character wren = make("Pat", std::nullopt, "Wren");
    // The target's list is loaded before the move and so lacks this character. That is what makes
    // the wait at the end of the loop meaningful: the character can only turn up there through a
    // reload.
    keepWatching(signedIn("Pat"), charactersProvider(dusk));
    await(signedIn("Pat").read(charactersProvider(dusk).future()));
    std::optional<Campaign> opened;
    MoveOptions options{.to = listed("Pat", dusk)};
    if (withOpen) options.onOpen = [&](const Campaign& campaign) { opened = campaign; };
    EXPECT_TRUE(await(moveCharacter(page(), signedIn("Pat"), std::nullopt, wren.id(), wren.name(), options)));
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(homeOf("Pat", wren.id()), dusk);
    EXPECT_EQ(toast(), "Wren is in Dusk.");
    ASSERT_NE(BrindleToast::current(page()), nullptr);
    BrindleButton* open = BrindleToast::current(page())->actionButton();
    // Without a callback the toast may have no action button or a hidden one; both count as not
    // offered.
    EXPECT_EQ(open != nullptr && open->isVisible(), withOpen);
    if (withOpen) {
      click(open);
      // `opened` is filled by the callback during the click, which also shows that the action
      // passes the target campaign along.
      ASSERT_TRUE(opened);
      EXPECT_EQ(opened->id(), dusk);
    }
    // The list it joined reloads.
    ASSERT_TRUE(waitUntil([&] {
      const auto& list = signedIn("Pat").read(charactersProvider(dusk)).value();
      return list && std::any_of(list->begin(), list->end(), [&](const Character& c) { return c.id() == wren.id(); });
    }));
  }
}

// The first round cancels and the second confirms. Cancelling must leave Wren in Ash, so the
// second round starts from the same place and sees the same marks in the picker.
TEST_F(MoveOnLocalService, ThePickerMarksTheCurrentCampaignAndTableRulesAskBeforeTheMove) {
  const QString ash = campaignWithPat("Ash");
  const QString dusk = campaignWithPat("Dusk");
  const Campaign own = await(signedIn("Pat").read(campaignRepositoryProvider)->create("Pat's Keep"));
  // Dusk accepts only one method for ability scores. The character's build doesn't satisfy that,
  // so the preview has a rule problem and the confirmation opens.
  await(signedIn("Gail").read(campaignRepositoryProvider)
            ->saveTableRules(dusk, rules::TableRules().withMethods({rules::AbilityMethod::standardArray})));
  const Character wren = make("Pat", ash, "Wren");
  keepWatching(signedIn("Pat"), campaignsProvider);

  for (const bool confirmed : {false, true}) {
    // A QCoro task starts running when it is called, so the flow gets going here while the test
    // keeps the task and works the dialogs. Awaiting it at once would block on a click that never
    // comes.
    auto moving = moveCharacter(page(), signedIn("Pat"), ash, wren.id(), wren.name());
    ASSERT_TRUE(waitUntil([&] { return inDialog("move.to." + dusk) != nullptr; }));
    auto* here = inDialog<BrindleDialogOption>("move.to." + ash);
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->label(), "Ash · here now");
    // The row of the current campaign is there to be seen but can't be pressed.
    EXPECT_FALSE(here->isEnabledPress());
    EXPECT_EQ(inDialog<BrindleDialogOption>("move.to." + dusk)->label(), "Dusk · Player");
    EXPECT_EQ(inDialog<BrindleDialogOption>("move.to." + own.id())->label(), "Pat's Keep · GM");
    if (!confirmed) snapshot("move-campaign-picker");
    click(inDialog("move.to." + dusk));

    // The preview is fetched between the two dialogs, so the confirmation isn't there right after
    // the click.
    ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
    EXPECT_NE(inDialog("move.rule-problems"), nullptr);
    if (confirmed) {
      click(inDialog("move.confirm"));
    } else {
      // The cancel button has no object name, unlike the confirm button, so it is found by its
      // label.
      for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
        if (button->label() == "Cancel") click(button);
      }
    }
    EXPECT_EQ(await(std::move(moving)), confirmed);
    // The answer of the flow and the character's home have to agree: false goes with Ash and true
    // with Dusk.
    EXPECT_EQ(homeOf("Pat", wren.id()), confirmed ? dusk : ash);
  }
  EXPECT_EQ(toast(), "Wren is in Dusk.");
}

// Covers two places where the flow can fail: the preview, after the target is known, and the
// campaign list, before anything else is asked. In both the answer is false and the user is told
// by a toast.
TEST_F(MoveOnLocalService, FailuresAreOneToastAndMoveNothing) {
  const QString ash = campaignWithPat("Ash");
  const Character wren = make("Pat", std::nullopt, "Wren");
  // A campaign Pat is not in: the service refuses the preview.
  const Campaign elsewhere = await(signedIn("Gail").read(campaignRepositoryProvider)->create("Elsewhere"));
  EXPECT_FALSE(await(moveCharacter(page(), signedIn("Pat"), std::nullopt, wren.id(), wren.name(), {.to = elsewhere})));
  EXPECT_EQ(toast(), "No such campaign.");
  EXPECT_EQ(homeOf("Pat", wren.id()), std::nullopt);

  // The campaign list cannot load: said, and nothing asked.
  local.setCampaignListFault(testing_support::LocalService::Fault::refused);
  signedIn("Pat").invalidate(campaignsProvider);
  // The list is loaded even for a move to the roster, so its failure ends this flow before the
  // preview. That Wren isn't really in Ash therefore makes no difference.
  EXPECT_FALSE(await(moveCharacter(page(), signedIn("Pat"), ash, wren.id(), wren.name(), {.toRoster = true})));
  EXPECT_FALSE(toast().isEmpty());
  // The toast of the first failure could still be showing, so a message that is merely not empty
  // would prove nothing.
  EXPECT_NE(toast(), "No such campaign.");
  EXPECT_FALSE(dialogShown());
  // Counts over the whole test, so it covers both flows: neither got as far as asking the service
  // to move Wren.
  EXPECT_EQ(local.service().requests("POST", "/api/characters/" + wren.id() + "/move").size(), 0u);
}

TEST_F(MoveOnLocalService, BackToTheRosterAsksWhenThePreviewSaysSomething) {
  const QString ash = campaignWithPat("Ash");
  // A sample character uses its own copy of its class, which comes along into the campaign.
  const std::vector<Character> roster = await(signedIn("Pat").read(characterRepositoryProvider)->list(std::nullopt));
  ASSERT_FALSE(roster.empty());
  // Relies on the first sample character being one whose preview has something to say. Otherwise
  // no confirmation opens and the wait below fails.
  const Character sample = roster.front();
  auto moving = moveCharacter(page(), signedIn("Pat"), std::nullopt, sample.id(), sample.name(), {.to = listed("Pat", ash)});
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
  bool brings = false;
  // The lines have no object names and the brought homebrew needn't come first, so every label in
  // the dialog is looked at.
  for (QLabel* line : kit.stack().current()->page()->findChildren<QLabel*>()) {
    brings = brings || line->text().startsWith("Brings your homebrew: ");
  }
  EXPECT_TRUE(brings);
  click(inDialog("move.confirm"));
  ASSERT_TRUE(await(std::move(moving)));
  EXPECT_EQ(homeOf("Pat", sample.id()), ash);

  // Nothing to say on the way back: moved at once.
  EXPECT_TRUE(await(moveCharacter(page(), signedIn("Pat"), ash, sample.id(), sample.name(), {.toRoster = true})));
  EXPECT_EQ(toast(), sample.name() + " is back in your roster.");
  EXPECT_EQ(homeOf("Pat", sample.id()), std::nullopt);
}

// What the sheet shows of a character against its home's library: the class line, level, hit points,
// armour class, proficiencies, the states on and any warning.
std::string movedSheetDigest(const Character& character, const rules::ContentLibrary& library) {
  // The same steps run before and after a move, so two digests differ only when the character or
  // its library yields a different sheet.
  const rules::CharacterSheet sheet =
      deriveCharacterSheet(character.build(), character.uses(), library.forOwner(character.ownerId().toStdString()));
  const rules::CharacterSheet::Fields& fields = sheet.fields();
  std::ostringstream out;
  out << sheet.classSummary() << " · level " << fields.level << " · hp " << fields.maxHp << " · ac "
      << fields.armorClass << " · +" << fields.proficiencyBonus;
  for (const auto& [category, named] : fields.proficiencies) {
    // Categories, skills and abilities are written as bare numbers. The digests are mostly
    // compared with each other, so the numbers needn't be readable, only stable within one run.
    out << " · " << static_cast<int>(category) << ':';
    for (const std::string& name : named) out << ' ' << name;
  }
  for (const auto& [skill, proficiency] : fields.skills) out << " skill" << static_cast<int>(skill) << '=' << static_cast<int>(proficiency);
  for (const rules::Ability ability : fields.saves) out << " save" << static_cast<int>(ability);
  for (const rules::SheetState& state : fields.states) out << " · state " << state.key;
  for (const std::string& warning : fields.warnings) out << " · warning " << warning;
  return out.str();
}

// Moves both sample characters into a campaign whose library is already loaded and compares each
// sheet before and after. Class, level, hit points and the rest must come out the same although
// the sheet is now derived from another library.
TEST_F(MoveOnLocalService, BothSampleCharactersBroughtIntoACampaignKeepTheirWholeSheet) {
  const QString ash = campaignWithPat("Ash");
  platform::ProviderContainer& pat = signedIn("Pat");
  // The campaign's library is loaded before the move, as at its open table.
  keepWatching(pat, contentLibraryProvider(ash));
  await(pat.read(contentLibraryProvider(ash).future()));
  keepWatching(pat, scopeLibraryProvider(ContentScope::homebrew()));
  const rules::ContentLibrary homebrew = await(pat.read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  keepWatching(pat, yourCharactersProvider);
  // Awaits the user's list anew on each call and returns a copy of the row. A character that isn't
  // listed gives an empty row, so the expectations on its class name fail instead of the test
  // crashing.
  const auto rowOf = [&](const QString& id) {
    for (const MyCharacter& row : await(pat.read(yourCharactersProvider.future()))) {
      if (row.id == id) return row;
    }
    return MyCharacter{};
  };

  const std::vector<Character> roster = await(pat.read(characterRepositoryProvider)->list(std::nullopt));
  // The local service starts each roster with two sample characters, and the checks below tell
  // them apart by name alone: one fighter, and a wizard for the other.
  ASSERT_EQ(roster.size(), 2u);
  for (const Character& sample : roster) {
    const std::string before = movedSheetDigest(sample, homebrew);
    const bool fighter = sample.name() == "Brannoc Vell";
    EXPECT_EQ(rowOf(sample.id()).className, fighter ? "Fighter" : "Wizard") << "named, not keyed";
    if (fighter) {
      // Pins known values of the fighter's sheet. Comparing only before with after would also pass
      // if both sheets came out equally wrong.
      EXPECT_NE(before.find("Fighter 5 (Champion) · level 5 · hp 49 · ac 18"), std::string::npos) << before;
      EXPECT_NE(before.find("state heroic-stance"), std::string::npos) << before;
    }

    // The preview is asked for separately first, so the test knows whether a dialog will open.
    // Waiting for a confirmation that never comes would fail the wizard's round.
    const bool asks = !await(pat.read(characterRepositoryProvider)->movePreview(sample.id(), ash)).isEmpty();
    EXPECT_EQ(asks, fighter) << "the fighter brings its own copy of its class";
    auto moving = moveCharacter(page(), pat, std::nullopt, sample.id(), sample.name(), {.to = listed("Pat", ash)});
    if (asks) {
      ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
      click(inDialog("move.confirm"));
    }
    ASSERT_TRUE(await(std::move(moving)));

    const Character moved = await(pat.read(characterRepositoryProvider)->get(sample.id()));
    EXPECT_EQ(moved.campaignId(), ash);
    // Hit points in play are part of the character rather than of the derived sheet, so the digest
    // doesn't cover them.
    EXPECT_EQ(moved.currentHp(), sample.currentHp());
    // The library the table already held follows the move.
    std::string after;
    // The move only marks the library as outdated, and its reload takes a while. Values that are
    // still loading are skipped, and `after` keeps the last digest so that a failure can print
    // both sides. It starts out empty, which can't match `before`.
    const bool same = waitUntil([&] {
      const auto& library = pat.read(contentLibraryProvider(ash));
      if (library.value() && !library.isLoading()) after = movedSheetDigest(moved, *library.value());
      return after == before;
    });
    EXPECT_TRUE(same) << sample.name().toStdString() << "\nroster: " << before << "\nmoved:  " << after;
    pat.invalidate(yourCharactersProvider);
    const MyCharacter row = rowOf(sample.id());
    EXPECT_EQ(row.className, fighter ? "Fighter" : "Wizard");
    // The level comes from the list row, which is a different source from the sheet digest: 5 for
    // the fighter and 20 for the wizard.
    EXPECT_EQ(row.level, fighter ? 5 : 20);
  }
}

// Makes the service refuse to copy the homebrew, then allows it and repeats the move. The refusal
// must leave no trace on the character or on the campaign's library.
TEST_F(MoveOnLocalService, AMoveWhoseHomebrewCannotBeCopiedLeavesTheCharacterInTheRoster) {
  const QString ash = campaignWithPat("Ash");
  platform::ProviderContainer& pat = signedIn("Pat");
  const std::vector<Character> roster = await(pat.read(characterRepositoryProvider)->list(std::nullopt));
  // The fighter is picked by name because it is the sample that brings homebrew; for the other one
  // there would be nothing to copy.
  const auto fighter = std::find_if(roster.begin(), roster.end(), [](const Character& c) { return c.name() == "Brannoc Vell"; });
  ASSERT_NE(fighter, roster.end());
  // Counted before the attempt, so the comparison afterwards shows that no entry was left behind
  // by the failed move.
  const std::size_t entries = await(pat.read(contentRepositoryProvider)->library(ash)).entries().size();

  local.setMoveCopiesRefused(true);
  auto moving = moveCharacter(page(), pat, std::nullopt, fighter->id(), fighter->name(), {.to = listed("Pat", ash)});
  // The preview still works while copying is refused, so the confirmation opens as usual and the
  // failure comes only with the move itself.
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
  click(inDialog("move.confirm"));
  EXPECT_FALSE(await(std::move(moving)));
  EXPECT_EQ(toast(), "Your homebrew couldn't be copied into Ash, so the character stays where it was.");
  EXPECT_EQ(homeOf("Pat", fighter->id()), std::nullopt);
  EXPECT_EQ(await(pat.read(contentRepositoryProvider)->library(ash)).entries().size(), entries);

  // Once copying works again the same move goes through.
  local.setMoveCopiesRefused(false);
  auto again = moveCharacter(page(), pat, std::nullopt, fighter->id(), fighter->name(), {.to = listed("Pat", ash)});
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
  click(inDialog("move.confirm"));
  EXPECT_TRUE(await(std::move(again)));
  EXPECT_EQ(homeOf("Pat", fighter->id()), ash);
}

// Opens the confirmation directly with a made-up preview that has all four parts filled, so the
// campaign needn't exist on the service and nothing is moved.
TEST_F(MoveOnLocalService, TheConfirmationShowsEveryKindOfLine) {
  const Campaign dusk(CampaignFields{.id = "dusk", .name = "Dusk"});
  MoveConfirmation confirmation =
      moveConfirmation({.tokens = 3, .brings = {"Ember Bolt", "Frost Ward", "Ashen Hide", "Cinder"},
                        .copies = {"Glass Knife"}, .ruleProblems = {"Its scores were set by Manual, which this table doesn't allow."}},
                       "Wren", dusk, "Ash");
  auto asking = confirmMove(page(), std::move(confirmation));
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.rule-problems") != nullptr; }));
  snapshot("move-confirmation");
  // Pressing the confirm button closes the dialog with true, which completes the waiting task.
  click(inDialog("move.confirm"));
  EXPECT_TRUE(await(std::move(asking)));
}

// Pat has a character in Ash, one in Dusk and one in the roster, next to the samples. Bringing to
// Ash must offer all but the one that is already there.
TEST_F(MoveOnLocalService, BringingOffersTheRosterFirstAndMovesTheChosenOneHere) {
  const QString ash = campaignWithPat("Ash");
  const QString dusk = campaignWithPat("Dusk");
  const Character there = make("Pat", ash, "Already Here");
  const Character away = make("Pat", dusk, "Far Away");
  const Character wren = make("Pat", std::nullopt, "Wren");

  auto bringing = bringCharacter(page(), signedIn("Pat"), listed("Pat", ash));
  ASSERT_TRUE(waitUntil([&] { return inDialog("bring." + wren.id()) != nullptr; }));
  EXPECT_EQ(inDialog("bring." + there.id()), nullptr);
  std::vector<QString> order;
  // Child widgets are found in the order they were added, which is the order of the rows on
  // screen.
  for (BrindleDialogOption* option : kit.stack().current()->page()->findChildren<BrindleDialogOption*>()) {
    order.push_back(option->objectName());
  }
  ASSERT_FALSE(order.empty());
  // Only the last place is checked. The roster also holds the sample characters, so the one from
  // Dusk has to come after all of them.
  EXPECT_EQ(order.back(), "bring." + away.id());
  EXPECT_EQ(inDialog<BrindleDialogOption>("bring." + away.id())->label(), "Far Away · Dusk");
  snapshot("bring-dialog");
  click(inDialog("bring." + wren.id()));
  await(std::move(bringing));
  EXPECT_EQ(homeOf("Pat", wren.id()), ash);
  // The toast comes from `moveCharacter`, which shows that bringing ends in the same flow as
  // moving.
  EXPECT_EQ(toast(), "Wren is in Ash.");
}

TEST_F(MoveOnLocalService, WithNoOtherCharactersBringingOnlyOffersClose) {
  const QString ash = campaignWithPat("Ash");
  // A new user's roster already holds sample characters, so they are removed first to reach the
  // dialog for an empty choice.
  for (const Character& sample : await(signedIn("Pat").read(characterRepositoryProvider)->list(std::nullopt))) {
    await(signedIn("Pat").read(characterRepositoryProvider)->remove(sample));
  }
  auto bringing = bringCharacter(page(), signedIn("Pat"), listed("Pat", ash));
  ASSERT_TRUE(waitUntil([&] { return inDialog("bring.close") != nullptr; }));
  // With nothing to offer the dialog holds a sentence and one button, and no option rows.
  EXPECT_TRUE(kit.stack().current()->page()->findChildren<BrindleDialogOption*>().empty());
  bool said = false;
  for (QLabel* line : kit.stack().current()->page()->findChildren<QLabel*>()) {
    said = said || line->text() == "You have no other characters. Make one here, or in the hall.";
  }
  EXPECT_TRUE(said);
  // Closing gives no choice, so `bringCharacter` ends before it reaches `moveCharacter`.
  click(inDialog("bring.close"));
  await(std::move(bringing));
  EXPECT_FALSE(dialogShown());
}

// Follows the move from the button on an open character sheet through the picker and the
// confirmation. The sheet was opened for the roster, and it must close once the character has left
// it.
TEST_F(MoveOnLocalService, TheSheetBringsItsRosterCharacterToACampaignAndCloses) {
  const QString ash = campaignWithPat("Ash");
  keepWatching(signedIn("Pat"), campaignsProvider);
  const Character sample = await(signedIn("Pat").read(characterRepositoryProvider)->list(std::nullopt)).front();
  // Held as a `QPointer` because the route may be deleted when the sheet closes, and the test
  // still looks at it afterwards.
  QPointer<Route> route = CharacterSheetScreen::open(page(), signedIn("Pat"), CharacterHome::inRoster(), sample.id());
  ASSERT_NE(route, nullptr);
  auto* screen = qobject_cast<CharacterSheetScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return !screen->sheet()->showsPlaceholder(); }));
  auto* bring = screen->findChild<BrindleButton*>("sheet.bring");
  // The button may become visible only some time after the sheet itself has loaded, so it is
  // waited for rather than clicked straight away.
  ASSERT_TRUE(waitUntil([&] { return bring && bring->isVisible(); }));
  click(bring);
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.to." + ash) != nullptr; }));
  click(inDialog("move.to." + ash));
  // As in the roster test, the first sample character must be one that brings homebrew, or this
  // dialog never opens.
  ASSERT_TRUE(waitUntil([&] { return inDialog("move.confirm") != nullptr; }));
  click(inDialog("move.confirm"));
  // A deleted route and one that is merely inactive both count as closed.
  ASSERT_TRUE(waitUntil([&] { return !route || !route->isActive(); }));
  EXPECT_EQ(homeOf("Pat", sample.id()), ash);
}

}  // namespace
}  // namespace app::characters
