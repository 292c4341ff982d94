/*
 * Runs the Companions tab, the active band and the companion picker of a real character sheet
 * against a local service, with a signed-in container for each user. The fixture puts a sheet into
 * a test window and waits for its data; the tests then call the actions or press widgets. They
 * check three places: the sheet's own character, the toasts, and what the service stored or was
 * sent. Actions that open a picker are detached, because they end only after the test has picked
 * or cancelled; the others are awaited. Writes started by a press have nothing to await, so the
 * tests poll for their effect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/assets/portrait_pictures.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/active_band.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/companion_actions.h"
#include "vtt_app/characters/sheet/companion_picker.h"
#include "vtt_app/characters/sheet/companions_tab.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/portrait.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The resolver keeps its own copy of the path, so it stays usable after the caller's string, often
// a temporary, is gone.
DirectoryAssetSource::RootResolver companionCacheAt(const QString& root) {
  return [root]() -> QCoro::Task<QString> { co_return root; };
}

// Holds one window and at most one campaign per test. Gail owns the roster samples and runs the
// campaign; Pat and Rue join it as players. The window is replaced by each `shownSheet`, while the
// campaign stays for the whole test.
class CompanionsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Each user's asset cache in a folder of the test's own.
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(assetCacheRootProvider, companionCacheAt(_cacheRoot.path())),
            platform::override(portraitBytesProvider, portraitBytesFromAssets())};
  }
  // Gives the campaign as `user` lists it. The first call creates it as Gail and lets Pat and Rue
  // accept one shared invite; later calls find `_campaignId` set and just read the list. So
  // `ashAs("Pat")` followed by `ashAs("Rue")` speaks of one campaign, seen by two members.
  Campaign ashAs(const QString& user) {
    if (_campaignId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _campaignId = ash.id();
      const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
      for (const QString& player : {QStringLiteral("Pat"), QStringLiteral("Rue")})
        await(signedIn(player).read(membershipRepositoryProvider)->accept(invite.code()));
    }
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == _campaignId) return campaign;
    }
    // A throw, because gtest's ASSERT macros need a function that returns void.
    throw std::runtime_error("Ash is not listed");
  }
  // Gail's roster sample: Brannoc (a state on), Isolde (a rider on, the wolf as companion and known form).
  Character gailsSample(std::size_t index) {
    // Read from the repository on each call, so it gives the stored state of that moment. `at`
    // throws when the roster is shorter than expected.
    return await(signedIn("Gail").read(characterRepositoryProvider)->list(std::nullopt)).at(index);
  }
  // Builds a new window, a page in its stack and a sheet on that page. A second call replaces
  // `_kit` and `_page`, so finish with the earlier sheet before calling again.
  CharacterSheetSpread* shownSheet(const QString& user, CharacterSheetConfig config, QSize size = {1400, 900}) {
    _kit = std::make_unique<KitTestWindow>(size);
    auto* home = new QWidget;
    _page = home;
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    auto* sheet = new CharacterSheetSpread(signedIn(user), std::move(config), home);
    sheet->setGeometry(0, 0, size.width(), size.height());
    sheet->show();
    // Callers dereference `character()` and `library()` straight away, so the sheet has to be past
    // its placeholder before it is returned.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }
  // Finds the tab by kind, since its position depends on the sheet. A folded sheet counts one more
  // tab in front: position 2 in `tabs()` is chosen as 2 when unfolded and as 3 when folded. The
  // ASSERT leaves this helper alone, not the calling test.
  void chooseCompanions(CharacterSheetSpread& sheet) {
    const auto& tabs = sheet.tabs();
    const auto tab = std::find(tabs.begin(), tabs.end(), SheetTab::companions);
    ASSERT_NE(tab, tabs.end());
    sheet.chooseTab(static_cast<int>(tab - tabs.begin()) + (sheet.configuration().folded() ? 1 : 0));
  }
  // Looks from the page of the last `shownSheet`, so a toast of an earlier window is not found.
  // The result may be null.
  const BrindleToast* toast() { return BrindleToast::current(_page); }
  // Takes the ids in build order from the character the sheet holds, so it can show both a change
  // and the place where it happened.
  std::vector<std::string> companionIds(const CharacterSheetSpread& sheet) {
    std::vector<std::string> ids;
    for (const rules::Companion& companion : sheet.character()->build().companions()) ids.push_back(companion.id());
    return ids;
  }

  // The picker the sheet opened last, once it shows.
  CompanionPicker* openedPicker() {
    // A picker that was closed may still be among the window's children, hence the test for
    // visibility. Null after the wait runs out; callers assert on it.
    CompanionPicker* picker = nullptr;
    waitUntil([&] {
      for (CompanionPicker* each : _kit->window().findChildren<CompanionPicker*>()) {
        if (each->isVisible()) picker = each;
      }
      return picker != nullptr;
    });
    return picker;
  }

  // Declared before `_kit` and so destroyed after it: the window goes first, then the folder is
  // deleted from disk.
  QTemporaryDir _cacheRoot;
  std::unique_ptr<KitTestWindow> _kit;
  // Not owned here: the route in the window's stack took the page over.
  QWidget* _page = nullptr;

 private:
  // Empty until `ashAs` has created the campaign, which is also how `ashAs` knows whether to do
  // so.
  QString _campaignId;
};

// Covers the whole path for the samples: the band's chips, the rows of the tab, the folded layout,
// and a rider ended from its chip.
TEST_F(CompanionsOnLocalService, TheSamplesShowTheirBandAndTheirCompanionsTab) {
  CharacterSheetSpread* brannoc = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = gailsSample(0).id()});
  EXPECT_NE(brannoc->findChild<ActiveChip*>("active-state-heroic-stance"), nullptr);
  QTest::qWait(300);  // laid out, and the chips faded in
  testing_support::saveSnapshot(*brannoc, "sheet-band-brannoc");

  CharacterSheetSpread* isolde = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = gailsSample(1).id()});
  auto* hex = isolde->findChild<ActiveChip*>("active-rider-hex");
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->label(), "Hex · on target · +1d6 necrotic");
  chooseCompanions(*isolde);
  EXPECT_NE(isolde->findChild<QWidget*>("companion-row-familiar"), nullptr);
  EXPECT_NE(isolde->findChild<QWidget*>("known-form-row-wolf"), nullptr);
  EXPECT_EQ(isolde->findChild<QLabel*>("companion-familiar-subline")->text(), "CR 1/4 · Medium beast");
  QTest::qWait(300);
  testing_support::saveSnapshot(*isolde, "sheet-companions-isolde");
  // Starts from the sheet's present configuration so that the home and the character stay the same
  // and just the width class changes.
  CharacterSheetConfig folded = isolde->configuration();
  folded.narrow = true;
  isolde->setConfiguration(folded);
  isolde->resize(480, 900);
  QTest::qWait(300);
  testing_support::saveSnapshot(*isolde, "sheet-companions-isolde-folded");

  // Ending the rider from its chip (built again for the folded band) saves the play state without it.
  hex = isolde->findChild<ActiveChip*>("active-rider-hex");
  ASSERT_NE(hex, nullptr);
  hex->deleteMark()->press();
  ASSERT_TRUE(waitUntil([&] { return isolde->findChild<ActiveChip*>("active-rider-hex") == nullptr; }));
  // Read back through the repository, so the check is on what the service stored and not on what
  // the sheet shows.
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(gailsSample(1).id()));
  EXPECT_TRUE(stored.uses().riders().empty());
}

// Wren's build is an empty object, so the band has nothing to list. For Rue, who may not edit, it
// is then hidden; for Pat, who made the character, it stays and says so. The button for conditions
// appears once the configuration carries condition marks.
TEST_F(CompanionsOnLocalService, AReadOnlyViewerSeesNoEmptyBandAndAnEditorAtTheTableGetsCondition) {
  const Character wren = await(signedIn("Pat").read(characterRepositoryProvider)
                                   ->create(ashAs("Pat").id(), "Wren", rules::CharacterBuild::fromJson(base::Json::object())));
  CharacterSheetSpread* rue = shownSheet("Rue", {.home = CharacterHome::inCampaign(ashAs("Rue")), .characterId = wren.id()});
  EXPECT_TRUE(rue->findChild<QWidget*>("sheet-active-band")->isHidden());

  // The `clear` callback holds this list by reference, so chips may be pressed only while the test
  // body runs.
  std::vector<std::string> cleared;
  auto marks = std::make_shared<SheetConditionMarks>();
  // Answers with the same token for whichever character is asked about.
  marks->tokenOf = [](const std::string&) { return std::optional<std::string>("t1"); };
  marks->clear = [&cleared](const std::string& characterId, const std::string& key) { cleared.push_back(characterId + "/" + key); };
  CharacterSheetSpread* pat = shownSheet("Pat", {.home = CharacterHome::inCampaign(ashAs("Pat")), .characterId = wren.id()});
  EXPECT_FALSE(pat->findChild<QWidget*>("sheet-active-band")->isHidden());
  EXPECT_NE(pat->findChild<QLabel*>("active-nothing"), nullptr);
  EXPECT_EQ(pat->findChild<QWidget*>("active-add-condition"), nullptr);
  // The sheet already shown is given a new configuration, which proves that the button and the
  // chips follow it without a new sheet.
  CharacterSheetConfig atTable = pat->configuration();
  atTable.conditionMarks = marks;
  atTable.marked = {tabletop::TokenCondition("poisoned")};
  pat->setConfiguration(atTable);
  EXPECT_NE(pat->findChild<QWidget*>("active-add-condition"), nullptr);
  auto* poisoned = pat->findChild<ActiveChip*>("active-condition-poisoned");
  ASSERT_NE(poisoned, nullptr);
  poisoned->deleteMark()->press();
  // Ending a condition goes through the callback with the character's id and the condition's key.
  EXPECT_THAT(cleared, testing::ElementsAre(wren.id().toStdString() + "/poisoned"));
}

// Two companions are needed to see the order: with one, an undo that appends would look the same
// as one that restores the place. The ids go from familiar, second to second, and back to
// familiar, second.
TEST_F(CompanionsOnLocalService, RemovingACompanionOffersAnUndoThatPutsItBackInItsPlace) {
  const Character isolde = gailsSample(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  CharactersController& list = signedIn("Gail").read(charactersProvider(std::nullopt).notifier());
  await(list.addCompanion(isolde.id(), rules::Companion("second", "wolf")));
  ASSERT_TRUE(waitUntil([&] { return companionIds(*sheet).size() == 2; }));
  // Built after the second companion has arrived, from the sheet's own character, so `rows[0]` is
  // the familiar.
  const std::vector<CompanionRow> rows = companionRows(*sheet->character(), *sheet->library(), {}, false);
  await(SheetCompanionActions::act(sheet, *sheet->character(), rows[0], CompanionAction::remove));
  EXPECT_THAT(companionIds(*sheet), testing::ElementsAre("second"));
  ASSERT_NE(toast(), nullptr);
  EXPECT_EQ(toast()->message(), "Removed Wolf");
  // The press starts a write that hands back no task, so the result is polled for. The removal
  // above was awaited and its effect could be checked at once.
  toast()->actionButton()->press();
  ASSERT_TRUE(waitUntil([&] { return companionIds(*sheet).size() == 2; }));
  EXPECT_THAT(companionIds(*sheet), testing::ElementsAre("familiar", "second"));
}

// Makes the undo's write fail by removing the character first, and expects a new toast in place of
// the one that offered the undo.
TEST_F(CompanionsOnLocalService, AFailedUndoIsShownRatherThanLostWithoutAWord) {
  const Character isolde = gailsSample(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  const std::vector<CompanionRow> rows = companionRows(*sheet->character(), *sheet->library(), {}, false);
  await(SheetCompanionActions::act(sheet, *sheet->character(), rows[0], CompanionAction::remove));
  ASSERT_NE(toast(), nullptr);
  BrindleButton* undo = toast()->actionButton();
  // The character is gone from the service behind the sheet's back: the undo's write fails.
  await(signedIn("Gail").read(characterRepositoryProvider)->remove(*sheet->character()));
  undo->press();
  ASSERT_TRUE(waitUntil([&] { return toast() && toast()->message() != "Removed Wolf"; }));
  // The wording is left open, since it comes from the failure; the test asks just that something
  // is said.
  EXPECT_FALSE(toast()->message().isEmpty());
}

// The service is sent a number while the companion is hurt and null once it is full. The wolf
// falls from 11 to 4 with 7 damage; healing 20 would give 24, is held to 11, and so goes out as
// null.
TEST_F(CompanionsOnLocalService, HealingACompanionToItsMaximumSendsNoHitPoints) {
  const Character isolde = gailsSample(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  // A row is a copy made from the character as it was, so it is built anew for each use. The
  // healing has to start from the 4 left by the damage.
  const auto row = [&] { return companionRows(*sheet->character(), *sheet->library(), {}, false).at(0); };
  await(SheetCompanionActions::changeHitPoints(sheet, *sheet->character(), row(), HpChange::damage, 7));
  EXPECT_EQ(row().hp(), 4);
  EXPECT_TRUE(row().hurt());
  await(SheetCompanionActions::changeHitPoints(sheet, *sheet->character(), row(), HpChange::heal, 20));
  const auto puts = local.service().requests("PUT", "/api/characters/" + isolde.id() + "/companions/familiar/hit-points");
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].json()["hp"], 4);
  EXPECT_TRUE(puts[1].json()["hp"].is_null()) << "back to full";
  EXPECT_FALSE(row().hurt());
}

// Goes through both pickers in one window: the first adds a hawk by typing and Enter, the second
// offers beasts as forms and is cancelled without a change.
TEST_F(CompanionsOnLocalService, ThePickersAddACompanionAndOfferOnlyBeastsAsFormsWithTheirReasons) {
  const Character isolde = gailsSample(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  const QPointer<CharacterSheetSpread> guard = sheet;
  // Detached, because `add` does not finish until its picker closes, and the keys that close it
  // are sent further down.
  platform::detach(SheetCompanionActions::add(guard, *sheet->character()), "adding", {});
  CompanionPicker* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = _kit->window().findChild<CompanionPicker*>()) != nullptr; }));
  QTest::keyClicks(picker->searchField(), "hawk");
  // The search puts the highlight on the first match, so Enter picks the hawk without an arrow
  // key.
  QTest::keyClick(picker->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return companionIds(*sheet).size() == 2 && sheet->shownTab() == SheetTab::companions; }))
      << "the new row is flashed on the Companions tab";
  EXPECT_EQ(sheet->character()->build().companions()[1].monsterId(), "hawk");

  // A druid of level 2 learns beasts up to CR 1/4 that do not fly; the wolf is known already.
  platform::detach(SheetCompanionActions::learnForm(guard, *sheet->character(), sheet->sheet()->fields().formRules, false),
                   "learning", {});
  // The picker used for adding may still exist, so the new one is told apart by being visible with
  // three rows, the beasts of the sample library.
  ASSERT_TRUE(waitUntil([&] {
    for (CompanionPicker* each : _kit->window().findChildren<CompanionPicker*>()) {
      if (each->isVisible() && each->shown().size() == 3) picker = each;
    }
    return picker && picker->shown().size() == 3;
  }));
  std::vector<std::string> reasons;
  // A row without a reason becomes an empty string, so a failed comparison still prints all three
  // rows.
  for (int row = 0; row < 3; ++row) reasons.push_back(picker->reasonOf(row).value_or(QString()).toStdString());
  EXPECT_THAT(reasons, testing::ElementsAre("Over CR 1/4", "No flying forms", "Known"));
  // Climbs from the picker to the dialog around it, which holds the Cancel button. The picker's
  // own name ends in "-body" and does not match.
  QWidget* dialog = picker;
  while (dialog && dialog->objectName() != "companion-picker") dialog = dialog->parentWidget();
  ASSERT_NE(dialog, nullptr);
  testing_support::saveSnapshot(*dialog, "companion-picker-forms");
  // Row 0, "Over CR 1/4", is highlighted and refused. Events are processed afterwards so that a
  // wrongly closed dialog would show before the check.
  QTest::keyClick(picker->searchField(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(picker->isVisible()) << "a refused row is not picked";
  dialog->findChild<BrindleButton*>("companion-picker-cancel")->press();
  // Passes whether the closed picker is hidden or already deleted, since `none_of` holds for an
  // empty list.
  ASSERT_TRUE(waitUntil([&] {
    const auto pickers = _kit->window().findChildren<CompanionPicker*>();
    return std::none_of(pickers.begin(), pickers.end(), [](CompanionPicker* each) { return each->isVisible(); });
  }));
  EXPECT_EQ(sheet->character()->build().knownForms().size(), 1u);
}

// Moss Sprite is in Pat's homebrew and not in the campaign's library, so finding it shows that the
// two are merged, that the source filter parts them, and that the row can name it after it was
// added.
TEST_F(CompanionsOnLocalService, TheCompanionPickerOffersTheViewersOwnHomebrewBesideTheCampaignsLibrary) {
  const Character wren = await(signedIn("Pat").read(characterRepositoryProvider)
                                   ->create(ashAs("Pat").id(), "Wren", rules::CharacterBuild::fromJson(base::Json::object())));
  CharacterSheetSpread* sheet = shownSheet("Pat", {.home = CharacterHome::inCampaign(ashAs("Pat")), .characterId = wren.id()});
  chooseCompanions(*sheet);
  // A picker keeps the entries it was made with, so the homebrew should be loaded before `add`
  // collects them.
  ASSERT_TRUE(waitUntil([&] { return viewerHomebrewLibrary(signedIn("Pat")) != nullptr; })) << "loaded with the tab";
  platform::detach(SheetCompanionActions::add(sheet, *sheet->character()), "adding", {});
  CompanionPicker* picker = openedPicker();
  ASSERT_NE(picker, nullptr);
  const auto shownNames = [picker] {
    std::vector<std::string> names;
    // `shown()` holds indices into all entries, not names or entries, hence the step through
    // `entryAt`.
    for (const std::size_t index : picker->shown()) names.push_back(picker->entryAt(index).name());
    return names;
  };
  EXPECT_THAT(shownNames(), testing::Contains("Moss Sprite"));
  picker->setSource(CompanionSource::srd);
  EXPECT_THAT(shownNames(), testing::Not(testing::Contains("Moss Sprite")));
  EXPECT_THAT(shownNames(), testing::Contains("Wolf"));
  picker->setSource(CompanionSource::homebrew);
  // An ASSERT, because the next check reads the first shown row.
  ASSERT_THAT(shownNames(), testing::ElementsAre("Moss Sprite"));
  EXPECT_EQ(sourceChipText(picker->entryAt(picker->shown()[0])), "Homebrew · Pat");
  QTest::keyClick(picker->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return sheet->character()->build().companions().size() == 1; }));
  // The campaign's library lacks the owner's own monster: the row finds it in the owner's homebrew.
  const std::string id = sheet->character()->build().companions()[0].id();
  // The id is made while adding and is not known beforehand, so the label's name is put together
  // from the stored companion.
  auto* name = sheet->findChild<QLabel*>(QString::fromStdString("companion-" + id + "-name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Moss Sprite");
}

// Follows a picture from upload to portrait: the file becomes an asset, the monster names it by
// `imageId`, and the companion names the monster.
TEST_F(CompanionsOnLocalService, ACompanionsPortraitShowsItsMonstersPictureOnceRead) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // Uploaded through a cache of its own, so that the sheet's portrait has to fetch the picture from the service.
  QTemporaryDir uploadRoot;
  const QString file = uploadRoot.filePath("fox.png");
  ASSERT_TRUE(testing_support::writeTestFile(file, testing_support::encodedImage(testing_support::filledImage(40, 40, Qt::red), "PNG")));
  const std::shared_ptr<const AssetRepository> assets = gail.read(homebrewAssetRepositoryProvider);
  SceneUploads uploads(QString(), assets, gail.read(httpClientProvider),
                       std::make_shared<RemoteAssetSource>(companionCacheAt(uploadRoot.filePath("cache")), QString(),
                                                           gail.read(httpClientProvider), assets));
  const QString assetId = await(uploads.uploadTokenImage(file));
  // Put straight into the service before the sheet is made. The `imageId` is what ties this
  // monster to the uploaded picture.
  local.addHomebrewEntry(*signedInUserId(gail),
                         {{"id", "ember-fox"}, {"ownerId", signedInUserId(gail)->toStdString()}, {"source", "CUSTOM"},
                          {"kind", "MONSTER"}, {"key", "ember-fox"}, {"name", "Ember Fox"},
                          {"data", {{"type", "Fey"}, {"challengeRating", "1/4"}, {"hitPoints", 9},
                                    {"imageId", assetId.toStdString()}}}});
  const Character isolde = gailsSample(1);
  CharacterSheetSpread* sheet = shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  await(gail.read(charactersProvider(std::nullopt).notifier()).addCompanion(isolde.id(), rules::Companion("fox", "ember-fox")));
  chooseCompanions(*sheet);
  Portrait* fox = nullptr;
  // The portrait is looked up on each pass, as its row and its picture can arrive at different
  // times.
  ASSERT_TRUE(waitUntil([&] {
    fox = sheet->findChild<Portrait*>("companion-portrait-fox");
    return fox && fox->hasPicture();
  }));
  // At least one request for the asset's files proves that the picture came from the service and
  // not from the cache used for uploading.
  EXPECT_GE(local.service().requests("GET", "/api/homebrew/assets/" + assetId + "/files").size(), 1u);
  EXPECT_FALSE(sheet->findChild<Portrait*>("companion-portrait-familiar")->hasPicture()) << "no picture: the initials";
}

// Isolde starts with the familiar, so the nine added in the loop bring her to ten and the next one
// is refused.
TEST_F(CompanionsOnLocalService, TheServiceHoldsACharacterToTenCompanions) {
  const Character isolde = gailsSample(1);
  shownSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id()});
  CharactersController& list = signedIn("Gail").read(charactersProvider(std::nullopt).notifier());
  for (int i = 1; i < 10; ++i) await(list.addCompanion(isolde.id(), rules::Companion("c" + std::to_string(i), "wolf")));
  // The refusal comes out of `await` as an exception, which is why the whole call sits inside the
  // macro.
  EXPECT_THROW(await(list.addCompanion(isolde.id(), rules::Companion("eleventh", "wolf"))), std::exception);
}

}  // namespace
}  // namespace app::characters
