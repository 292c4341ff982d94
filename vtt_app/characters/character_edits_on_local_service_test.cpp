#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/companion_editing.h"
#include "vtt_app/characters/entry_editor/sheet_row_removal.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app::characters {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// The category is what lets two of these share a stack in the gift test. The owner is a parameter,
// so the entry can belong to the user whose homebrew it is added to.
Json potionJson(const char* owner) {
  return {{"id", "potion"},  {"source", "CUSTOM"},         {"kind", "ITEM"},  {"key", "potion"},
          {"name", "Potion"}, {"ownerId", owner}, {"data", {{"category", "POTION"}}}};
}

// Has no owner, so the same entry serves as homebrew in some tests and as campaign content in
// another.
Json torchJson() {
  return {{"id", "torch"}, {"source", "CUSTOM"}, {"kind", "ITEM"}, {"key", "torch"}, {"name", "Torch"}, {"data", {{"category", "GEAR"}}}};
}

rules::ContentEntry entryOf(const Json& json) { return rules::ContentEntry::fromJson(json); }

// Fields not passed stay unset and are left out of the request body, which lets a test check that
// a patch sends the name alone.
ItemPatch itemPatch(std::optional<QString> name, std::optional<int> quantity = std::nullopt,
                    std::optional<QString> notes = std::nullopt) {
  ItemPatch patch;
  patch.name = std::move(name);
  patch.quantity = quantity;
  patch.notes = std::move(notes);
  return patch;
}

// Choices are set even when the map is empty, so a patch made here always replaces the picks;
// notes are left out unless given.
FeatPatch featPatch(std::map<std::string, std::vector<std::string>> choices, std::optional<QString> notes = std::nullopt) {
  FeatPatch patch;
  patch.choices = std::move(choices);
  patch.notes = std::move(notes);
  return patch;
}

// Throws for an unknown id, so a mistyped name stops the test here instead of passing an empty
// entry on.
rules::ContentEntry sampleEntry(const char* id) {
  for (const Json& entry : testing_support::sampleContent()) {
    if (entry["id"] == id) return entryOf(entry);
  }
  throw std::logic_error("no such sample entry");
}

// Users are told apart by name, each with a provider container of their own, so one test can hold
// two clients that don't see each other's early changes.
class CharacterEditsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Starts watching before the first load is awaited and returns the controller once the list is
  // there. Calling it again for the same user and home reaches the same list, which `shown` relies
  // on in the middle of an edit.
  CharactersController& list(const QString& user, CampaignKey home = std::nullopt) {
    platform::ProviderContainer& container = signedIn(user);
    keepWatching(container, charactersProvider(home));
    await(container.read(charactersProvider(home).future()));
    return container.read(charactersProvider(home).notifier());
  }
  // A missing character is reported as a failure and replaced by an empty one, so that the
  // expectations after it can still run.
  Character shown(const QString& user, const QString& id, CampaignKey home = std::nullopt) {
    std::optional<Character> found = list(user, home).listed(id);
    EXPECT_TRUE(found);
    return found.value_or(Character());
  }
  // A character of Gail's roster with a name, made fresh.
  Character fresh(const QString& name = "Ada") { return await(list("Gail").create(name, rules::CharacterBuild())); }
  // Gail makes the campaign and Pat joins by her invite, so Gail is the GM and Pat a player. The
  // campaign is also kept in the fixture for tests that need more than its id.
  QString sharedCampaign() {
    const Campaign ash = await(signedIn("Gail").read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
    await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    _campaign = ash;
    return ash.id();
  }
  // Gives null JSON when no such request came, so a comparison fails plainly instead of reading
  // the last of an empty list.
  Json lastBody(const QByteArray& method, const QString& path) {
    const auto requests = local.service().requests(method, path);
    return requests.empty() ? Json() : requests.back().json();
  }
  // Empty until `sharedCampaign` has run; a test may read it only after that.
  std::optional<Campaign> _campaign;
};

TEST_F(CharacterEditsOnLocalService, GiftsShowAtOnceStackAndTakeTheServicesRowId) {
  local.addHomebrewEntry("dev-gail", potionJson("dev-gail"));
  const Character ada = fresh();
  CharactersController& roster = list("Gail");

  // Not awaited yet, so the next two lines see the row the controller made up by itself.
  auto first = roster.give(ada.id(), entryOf(potionJson("dev-gail")));
  ASSERT_EQ(shown("Gail", ada.id()).build().items().size(), 1u);
  const std::string shownId = *shown("Gail", ada.id()).build().items()[0].entryId();
  const GivenRow given = await(std::move(first));
  EXPECT_FALSE(given.stacked);
  // Only the item's id is sent. The row id shown so far stays on the client, which is why the
  // service's own takes its place below.
  EXPECT_EQ(lastBody("POST", "/api/characters/" + ada.id() + "/items"), Json({{"itemId", "potion"}}));
  const rules::CarriedItem row = shown("Gail", ada.id()).build().items().at(0);
  EXPECT_EQ(QString::fromStdString(*row.entryId()), given.entryId);
  // Anything that remembered the early row id would now point at nothing; the lasting one is in
  // the answer.
  EXPECT_NE(*row.entryId(), shownId);
  ASSERT_TRUE(given.item());

  // A plain stack of the same potion grows by one at once, and the service stacks it too.
  auto second = roster.give(ada.id(), entryOf(potionJson("dev-gail")));
  EXPECT_EQ(shown("Gail", ada.id()).build().items().at(0).quantity(), 2);
  const GivenRow stacked = await(std::move(second));
  EXPECT_TRUE(stacked.stacked);
  EXPECT_EQ(stacked.entryId, given.entryId);

  // A full stack shows nothing until the answer, which starts a new row.
  await(roster.patchItem(ada.id(), given.entryId, itemPatch(std::nullopt, 9999)));
  const Character full = shown("Gail", ada.id());
  auto third = roster.give(ada.id(), entryOf(potionJson("dev-gail")));
  // Compares the whole character, so a changed quantity would be noticed as well as an extra row.
  EXPECT_TRUE(shown("Gail", ada.id()).isSameAs(full));
  EXPECT_FALSE(await(std::move(third)).stacked);
  EXPECT_EQ(shown("Gail", ada.id()).build().items().size(), 2u);

  // A spell is shown prepared at once; a condition is refused before anything is sent.
  auto spell = roster.give(ada.id(), sampleEntry("fire-bolt"));
  ASSERT_EQ(shown("Gail", ada.id()).build().spells().size(), 1u);
  EXPECT_TRUE(shown("Gail", ada.id()).build().spells()[0].prepared());
  await(std::move(spell));
  // Counted after the spell's answer, so the refused gift is the only thing that could add a
  // request.
  const std::size_t sent = local.service().requests().size();
  // Caught by hand because the wording matters too; the added failure covers the case where
  // nothing is thrown.
  try {
    await(roster.give(ada.id(), sampleEntry("poisoned")));
    ADD_FAILURE() << "a condition was given";
  } catch (const base::ArgumentError& error) {
    EXPECT_STREQ(error.what(), "Only items, spells and feats are given");
  }
  EXPECT_EQ(local.service().requests().size(), sent);
}

// Checks that the list and the request part ways on blank text, and that a feat's notes and picks
// can be changed apart from each other.
TEST_F(CharacterEditsOnLocalService, RowPatchesShowTheBlankRuleAtOnceAndSendTextsAsGiven) {
  local.addHomebrewEntry("dev-gail", torchJson());
  const Character ada = fresh();
  CharactersController& roster = list("Gail");
  const QString torch = await(roster.give(ada.id(), entryOf(torchJson()))).entryId;
  // Gives the torch both a name and notes, so the next patch can show that it clears one and
  // leaves the other.
  await(roster.patchItem(ada.id(), torch, itemPatch(QString("Brand"), std::nullopt, QString("lit"))));

  auto blank = roster.patchItem(ada.id(), torch, itemPatch(QString("   ")));
  // A copy taken before the await, so it holds the early display and not the service's answer.
  const rules::CarriedItem atOnce = shown("Gail", ada.id()).build().items().at(0);
  EXPECT_EQ(atOnce.name(), std::nullopt);
  EXPECT_EQ(atOnce.notes(), "lit");
  await(std::move(blank));
  // The three spaces arrive untrimmed, and there is no notes key, since the patch didn't mention
  // them.
  EXPECT_EQ(lastBody("PATCH", "/api/characters/" + ada.id() + "/items/" + torch), Json({{"name", "   "}}));
  EXPECT_EQ(shown("Gail", ada.id()).build().items().at(0).name(), std::nullopt);

  // A feat's choices alone keep its notes and replace only what lies under its key.
  const QString drills = await(roster.give(ada.id(), sampleEntry("battle-drills"))).entryId;
  // The same key `patchFeat` builds from the row id; if the two differ, the picks are filed where
  // the controller doesn't look.
  const std::string prefix = "granted/" + drills.toStdString();
  await(roster.patchFeat(ada.id(), drills, featPatch({{prefix, {"quick-step"}}}, QString("daily"))));
  // Leaves the notes out on purpose. Of the old picks, "quick-step" must give way to "iron-guard",
  // and the deeper key counts as the second one under the prefix.
  auto choices = roster.patchFeat(ada.id(), drills,
                                  featPatch({{prefix, {"iron-guard"}}, {prefix + "/x", {"y"}}}));
  const Character patched = shown("Gail", ada.id());
  EXPECT_EQ(patched.build().grantedFeats().at(0).notes(), "daily");
  EXPECT_EQ(patched.build().choicesUnder(prefix).size(), 2u);
  EXPECT_EQ(*patched.build().choices().find(prefix), (std::vector<std::string>{"iron-guard"}));
  await(std::move(choices));

  // Removing the feat drops its picks at once; restoring it waits for the answer.
  auto removal = roster.removeRow(ada.id(), SheetRowKind::feat, drills);
  EXPECT_TRUE(shown("Gail", ada.id()).build().grantedFeats().empty());
  EXPECT_TRUE(shown("Gail", ada.id()).build().choicesUnder(prefix).empty());
  const RemovedRow removed = await(std::move(removal));
  EXPECT_EQ(removed.removed["featId"], "battle-drills");
  // Read after the removal's answer, as the state that must hold still while the restore is on its
  // way.
  const Character gone = shown("Gail", ada.id());
  auto restoring = roster.restoreRow(ada.id(), removed);
  EXPECT_TRUE(shown("Gail", ada.id()).isSameAs(gone));
  // The feat returns under its old row id, so picks filed under that id still belong to it.
  EXPECT_EQ(await(std::move(restoring)).entryId, drills);
  EXPECT_EQ(shown("Gail", ada.id()).build().grantedFeats().size(), 1u);
}

// Two clients on one campaign: Pat's list still has a torch that is gone from the service, and his
// edit must show at once, fail, and leave his list as it was.
TEST_F(CharacterEditsOnLocalService, ARowRemovedFromUnderAnotherClientIsPutBackAndWordedAsGone) {
  const QString ash = sharedCampaign();
  local.addCampaignEntry(ash, torchJson());
  CharactersController& pats = list("Pat", ash);
  const Character pip = await(pats.create("Pip", rules::CharacterBuild()));
  const QString torch = await(pats.give(pip.id(), entryOf(torchJson()))).entryId;
  // The GM takes the torch away on her own client.
  CharactersController& gails = list("Gail", ash);
  await(gails.refresh());
  await(gails.removeRow(pip.id(), SheetRowKind::item, torch));

  // Pat's client hasn't refreshed, so the torch is still here; this is the state both failed edits
  // must return to.
  const Character before = shown("Pat", pip.id(), ash);
  auto patch = pats.patchItem(pip.id(), torch, itemPatch(std::nullopt, 2));
  // The early display goes by the client's own list and can't know that the row is gone.
  EXPECT_EQ(shown("Pat", pip.id(), ash).build().items().at(0).quantity(), 2);
  // Awaits the patch and reads the code from its failure. The comparison after it needs the
  // failure to have happened, since that is what takes the early change back.
  EXPECT_EQ(problemCode(std::move(patch)), "CHARACTER_ROW_GONE");
  EXPECT_TRUE(shown("Pat", pip.id(), ash).isSameAs(before));

  KitTestWindow kit;
  auto* page = new QWidget;
  // The route takes ownership of the page, so the plain pointer is good only while the route is on
  // the stack.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // Passes the outdated character on purpose, as a page that is still open would.
  await(removeSheetRow(page, signedIn("Pat"), before, torch, SheetRowKind::item, "Torch"));
  const BrindleToast* toast = BrindleToast::current(page);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Torch isn't on Pip any more");
  EXPECT_TRUE(shown("Pat", pip.id(), ash).isSameAs(before));
}

TEST_F(CharacterEditsOnLocalService, RemovingARowToastsWithAnUndoThatRestoresIt) {
  local.addHomebrewEntry("dev-gail", torchJson());
  // Made without a name, so the toast has to fall back on "the character".
  const Character nameless = fresh("");
  CharactersController& roster = list("Gail");
  const QString torch = await(roster.give(nameless.id(), entryOf(torchJson()))).entryId;

  KitTestWindow kit;
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  await(removeSheetRow(page, signedIn("Gail"), shown("Gail", nameless.id()), torch, SheetRowKind::item, "Torch"));
  EXPECT_TRUE(shown("Gail", nameless.id()).build().items().empty());
  BrindleToast* toast = BrindleToast::current(page);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Removed Torch from the character");
  EXPECT_EQ(toast->objectName(), "sheet-row-removed");
  ASSERT_NE(toast->actionButton(), nullptr);
  EXPECT_EQ(toast->actionButton()->label(), "Undo");
  toast->actionButton()->press();
  // The press returns before the request is answered, so the test waits for the torch to come
  // back.
  ASSERT_TRUE(waitUntil([&] { return shown("Gail", nameless.id()).build().items().size() == 1; }));
  // Undo restores the same row under its old id; it isn't a new gift of a torch.
  EXPECT_EQ(QString::fromStdString(*shown("Gail", nameless.id()).build().items()[0].entryId()), torch);

  // A failing removal is the app's error sentence.
  await(removeSheetRow(page, signedIn("Gail"), shown("Gail", nameless.id()), "nowhere", SheetRowKind::spell, "Light",
                       [](const std::exception_ptr&) { return QStringLiteral("It went wrong."); }));
  EXPECT_EQ(BrindleToast::current(page)->message(), "Light isn't on the character any more");
}

// Follows custom rows and adjustments through a full round: added, hidden at once on removal, and
// put back from nothing but what the removal answered.
TEST_F(CharacterEditsOnLocalService, CustomRowsAndAdjustmentsComeBackFromWhatTheirRemovalAnswers) {
  const Character ada = fresh();
  CharactersController& roster = list("Gail");
  const AddedRow resource = await(roster.addResource(ada.id(), 3, "Luck", rules::Rest::longRest));
  ASSERT_EQ(shown("Gail", ada.id()).build().customResources().size(), 1u);
  EXPECT_EQ(QString::fromStdString(shown("Gail", ada.id()).build().customResources()[0].key()), resource.rowId);
  // Only the maximum is sent and goes from 3 to 4; the row keeps the id the service gave it.
  await(roster.patchCustom(ada.id(), SheetEditKind::resource, resource.rowId, {{"max", 4}}));
  EXPECT_EQ(shown("Gail", ada.id()).build().customResources()[0].max(), 4);

  auto removing = roster.removeCustom(ada.id(), SheetEditKind::resource, resource.rowId);
  EXPECT_TRUE(shown("Gail", ada.id()).build().customResources().empty());
  const RemovedCustomRow removed = await(std::move(removing));
  // The same row id after the restore shows that the resource itself came back and not a copy
  // under a new key.
  EXPECT_EQ(await(roster.restoreCustom(ada.id(), removed)).rowId, resource.rowId);
  EXPECT_EQ(shown("Gail", ada.id()).build().customResources().size(), 1u);

  const rules::Adjustment plusTwo = rules::Adjustment({.bonus = 2});
  await(roster.putAdjustment(ada.id(), "ac", plusTwo));
  const rules::Adjustment* stored = shown("Gail", ada.id()).build().adjustments().find("ac");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->toJson().value("byName", std::string()), "Gail");
  EXPECT_TRUE(stored->toJson().contains("at"));
  // Removal is the early half: the map is already empty before the service has answered.
  auto reset = roster.resetAdjustment(ada.id(), "ac");
  EXPECT_TRUE(shown("Gail", ada.id()).build().adjustments().empty());
  const ResetAdjustment undo = await(std::move(reset));
  EXPECT_EQ(undo.key, "ac");
  // An adjustment has no restore call of its own: the key and value from the reset's answer go in
  // as an ordinary put.
  await(roster.putAdjustment(ada.id(), undo.key, undo.removed));
  EXPECT_NE(shown("Gail", ada.id()).build().adjustments().find("ac"), nullptr);
  // No such adjustment was stored, so the early display changes nothing and the service's refusal
  // reaches the caller.
  EXPECT_EQ(problemCode(roster.resetAdjustment(ada.id(), "speed")), "CHARACTER_ROW_GONE");
}

TEST_F(CharacterEditsOnLocalService, CompanionsAndFormsGoAsTheFullPutWithCompanions) {
  const Character ada = fresh();
  CharactersController& roster = list("Gail");
  await(roster.addCompanion(ada.id(), rules::Companion("a", "wolf")));
  await(roster.addCompanion(ada.id(), rules::Companion("b", "wolf")));
  // Started together with the next one, so the second PUT has to wait for the first. Index 10 on
  // [a, b] is clamped to 2 and gives [a, b, c].
  auto appended = roster.addCompanion(ada.id(), rules::Companion("c", "wolf"), 10);
  // Index -1 is clamped to 0, so d lands in front of the rest. The order below holds only if
  // neither PUT overwrites the other.
  auto first = roster.addCompanion(ada.id(), rules::Companion("d", "wolf"), -1);
  await(std::move(appended));
  await(std::move(first));
  std::vector<std::string> ids;
  for (const rules::Companion& companion : shown("Gail", ada.id()).build().companions()) ids.push_back(companion.id());
  EXPECT_THAT(ids, testing::ElementsAre("d", "a", "b", "c"));

  await(roster.learnForm(ada.id(), "wolf"));
  // Goes in front of "wolf", which makes the order [bear, wolf].
  await(roster.learnForm(ada.id(), "bear", 0));
  const std::size_t puts = local.service().requests("PUT", "/api/characters/" + ada.id()).size();
  // Already known, so the index is ignored and the order stays, yet exactly one more PUT goes out.
  await(roster.learnForm(ada.id(), "wolf", 0));
  EXPECT_EQ(local.service().requests("PUT", "/api/characters/" + ada.id()).size(), puts + 1);
  const Json body = lastBody("PUT", "/api/characters/" + ada.id());
  EXPECT_EQ(body["build"]["knownForms"], Json({"bear", "wolf"}));
  EXPECT_EQ(body["build"]["companions"].size(), 4u);
  EXPECT_THAT(shown("Gail", ada.id()).build().knownForms(), testing::ElementsAre("bear", "wolf"));
  await(roster.forgetForm(ada.id(), "bear"));
  await(roster.repointCompanion(ada.id(), "a", "owl"));
  await(roster.removeCompanion(ada.id(), "b"));
  // Three edits in a row have left the forms as [wolf] and the companions as [d, a, c], with a now
  // an owl in its old place.
  const Character now = shown("Gail", ada.id());
  EXPECT_THAT(now.build().knownForms(), testing::ElementsAre("wolf"));
  ASSERT_EQ(now.build().companions().size(), 3u);
  EXPECT_EQ(now.build().companions()[1], rules::Companion("a", "owl"));

  // A character the list does not hold fails before anything is sent.
  const std::size_t sent = local.service().requests().size();
  EXPECT_THROW(await(roster.addCompanion("nobody", rules::Companion("x", "wolf"))), base::StateError);
  // The one request that follows goes to the roster and not to the character's own path, so no
  // write for "nobody" was sent.
  EXPECT_TRUE(waitUntil([&] { return local.service().requests().size() == sent + 1; }));
  EXPECT_EQ(local.service().requests().back().path, "/api/me/roster/characters");
}

// Covers the writes shown only when answered, then the ones whose answer must not touch the list.
TEST_F(CharacterEditsOnLocalService, PlayAndRollWritesArePutAndCopiesLeaveTheListAlone) {
  const Character ada = fresh();
  CharactersController& roster = list("Gail");
  await(roster.addCompanion(ada.id(), rules::Companion("w", "wolf")));
  await(roster.setCompanionHitPoints(ada.id(), "w", 4, 1));
  EXPECT_EQ(shown("Gail", ada.id()).uses().companions().find("w")->hp, 4);
  await(roster.summonCompanion(ada.id(), "w"));
  // Summoning again puts the companion back from 4 hit points to 11, so the earlier wound doesn't
  // carry over.
  EXPECT_EQ(shown("Gail", ada.id()).uses().companions().find("w")->hp, 11);
  await(roster.wildShape(ada.id(), "wolf"));
  EXPECT_EQ(shown("Gail", ada.id()).uses().form(), "wolf");
  await(roster.revert(ada.id()));
  EXPECT_EQ(shown("Gail", ada.id()).uses().form(), std::nullopt);
  await(roster.rollAbilityScores(ada.id()));
  ASSERT_TRUE(shown("Gail", ada.id()).build().abilityRolls());
  EXPECT_EQ(shown("Gail", ada.id()).build().abilityRolls()->values().size(), 6u);
  await(roster.clearAbilityRolls(ada.id()));
  EXPECT_FALSE(shown("Gail", ada.id()).build().abilityRolls());
  EXPECT_EQ(problemCode(roster.summonCompanion(ada.id(), "gone")), "CHARACTER_ROW_GONE");

  const QString bolt = await(roster.give(ada.id(), sampleEntry("fire-bolt"))).entryId;
  // Taken after the gift's answer; the saves and the reset that follow must leave the list equal
  // to this.
  const Character before = shown("Gail", ada.id());
  const RulesSaved saved = await(roster.saveRules(ada.id(), SheetRowKind::spell, bolt, sampleEntry("fire-bolt").data(), "My Bolt"));
  EXPECT_EQ(saved.entry.name(), "My Bolt");
  EXPECT_TRUE(saved.entry.key().starts_with("fire-bolt~"));
  // The answered character already points at the saved copy, while the list doesn't until someone
  // puts that character in.
  EXPECT_EQ(saved.character.build().spells().at(0).spellId(), saved.entry.id());
  const RulesSaved feature = await(roster.saveFeature(ada.id(), "fighter", "second-wind", "Breathe.", Json::array(), "Second Wind"));
  EXPECT_TRUE(feature.entry.key().starts_with("fighter~"));
  // The source is now the copy made by the save, so its id is passed and not "fighter".
  await(roster.resetFeature(ada.id(), QString::fromStdString(feature.entry.id()), "second-wind"));
  EXPECT_TRUE(shown("Gail", ada.id()).isSameAs(before));

  // Removing the row hands back its rules copy, and restoring brings both back.
  const RemovedRow removed = await(roster.removeRow(ada.id(), SheetRowKind::spell, bolt));
  ASSERT_TRUE(removed.copy);
  EXPECT_EQ((*removed.copy)["name"], "My Bolt");
  await(roster.restoreRow(ada.id(), removed));
  // Reads the homebrew library itself, since the restored row alone wouldn't prove that its rules
  // copy is back.
  const rules::ContentLibrary mine = await(signedIn("Gail").read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  EXPECT_NE(mine.byId(saved.entry.id()), nullptr);
}

// Adds a monster editor that opens no window, so a test can check whether, and on which entry,
// editing would have started.
class CompanionEditing : public CharacterEditsOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(monsterEditorProvider,
                               MonsterEditorOpen([this](QWidget*, platform::ProviderContainer&, ContentScope scope,
                                                        rules::ContentSummary entry) -> QCoro::Task<> {
                                 // Notes the request and finishes at once, so `editCompanion`
                                 // isn't kept waiting for an editor to close.
                                 opened.push_back({scope.isHomebrew(), entry.id()});
                                 co_return;
                               }))};
  }
  // One pair per opening, in order: whether the scope was the homebrew, and the id of the entry.
  std::vector<std::pair<bool, std::string>> opened;
};

TEST_F(CompanionEditing, AMonsterNotTheOwnersOwnIsCopiedIntoTheHomebrewFirst) {
  const Character ada = fresh();
  CharactersController& roster = list("Gail");
  await(roster.addCompanion(ada.id(), rules::Companion("w", "wolf")));
  KitTestWindow kit;
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));

  // The sample wolf isn't Gail's, so three things must follow: one copy request, the companion
  // pointed at the copy, and the editor opened on it.
  await(editCompanion(page, signedIn("Gail"), shown("Gail", ada.id()), rules::Companion("w", "wolf"), sampleEntry("wolf"),
                      CharacterHome::inRoster()));
  ASSERT_EQ(local.service().requests("POST", "/api/homebrew/content/wolf/copy").size(), 1u);
  // The copy's id is made by the service, so the test reads it from the companion and compares the
  // opened entry with that.
  const std::string copy = shown("Gail", ada.id()).build().companions().at(0).monsterId();
  EXPECT_NE(copy, "wolf");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(true, copy));

  // The owner's own monster opens at once.
  local.addHomebrewEntry("dev-gail", Json{{"id", "hound"}, {"source", "CUSTOM"}, {"kind", "MONSTER"}, {"key", "hound"},
                                          {"name", "Hound"}, {"ownerId", "dev-gail"}, {"data", Json::object()}});
  // The same entry as the one just added to the service, built by hand because `editCompanion`
  // takes the entry itself.
  const rules::ContentEntry hound = entryOf(Json{{"id", "hound"}, {"source", "CUSTOM"}, {"kind", "MONSTER"}, {"key", "hound"},
                                                 {"name", "Hound"}, {"ownerId", "dev-gail"}, {"data", Json::object()}});
  const std::size_t sent = local.service().requests().size();
  await(editCompanion(page, signedIn("Gail"), shown("Gail", ada.id()), rules::Companion("w", copy), hound,
                      CharacterHome::inRoster()));
  // Neither a copy nor a repointing was sent: an entry with the user as owner goes straight to the
  // editor.
  EXPECT_EQ(local.service().requests().size(), sent);
  EXPECT_EQ(opened.back(), std::make_pair(true, std::string("hound")));
}

TEST_F(CompanionEditing, ACampaignsMonsterGoesToTheHomebrewAndAFailedCopyChangesNothing) {
  const QString ash = sharedCampaign();
  CharactersController& table = list("Gail", ash);
  const Character gorm = await(table.create("Gorm", rules::CharacterBuild()));
  await(table.addCompanion(gorm.id(), rules::Companion("w", "wolf")));
  KitTestWindow kit;
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));

  await(editCompanion(page, signedIn("Gail"), shown("Gail", gorm.id(), ash), rules::Companion("w", "wolf"),
                      sampleEntry("wolf"), CharacterHome::inCampaign(*_campaign)));
  // The copy is asked for through the campaign, which can see the monster, but the body directs it
  // to the homebrew.
  EXPECT_EQ(lastBody("POST", "/api/campaigns/" + ash + "/content/wolf/copy"), Json({{"homebrew", true}}));
  const std::string copy = shown("Gail", gorm.id(), ash).build().companions().at(0).monsterId();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(true, copy));
  const rules::ContentLibrary mine = await(signedIn("Gail").read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  ASSERT_NE(mine.byId(copy), nullptr);
  // Having Gail as owner is what lets a later edit open the copy directly instead of copying it
  // again.
  EXPECT_EQ(mine.byId(copy)->ownerId(), "dev-gail");

  // An entry the service cannot copy: a toast, the companion as it was, no editor.
  await(editCompanion(page, signedIn("Gail"), shown("Gail", gorm.id(), ash), rules::Companion("w", copy),
                      entryOf(Json{{"id", "nothing"}, {"source", "SRD_5_2"}, {"kind", "MONSTER"}, {"key", "nothing"},
                                   {"name", "Nothing"}, {"data", Json::object()}}),
                      CharacterHome::inCampaign(*_campaign), [](const std::exception_ptr&) { return QStringLiteral("No such entry."); }));
  ASSERT_NE(BrindleToast::current(page), nullptr);
  EXPECT_EQ(BrindleToast::current(page)->message(), "No such entry.");
  EXPECT_EQ(shown("Gail", gorm.id(), ash).build().companions().at(0).monsterId(), copy);
  // Still the single opening from the first half: a failed copy stops before the editor.
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace app::characters
