// The initiative order at the live table against the local service, the GM and two players each in their
// own container: the GM builds and runs the order from the floating panel, a player rolls and ends their own
// turn, and the hidden entry never reaches a player's state, panel or chip.
#include "vtt_app/combat/initiative_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tabletop_core/token_commit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/combat/initiative_float.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/setting_fields.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Upper bound for the waits on table and encounter state; a wait that outlasts it makes the
// surrounding assertion fail.
constexpr auto orderBound = 10s;

// Each table's asset cache in the test's own folder.
platform::Override initiativeCacheAt(const QString& root) {
  // The path is captured by value, so the resolver does not depend on the string the caller built
  // for the call.
  return platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                              co_return root;
                            }));
}

// Each test starts with three signed-in tables on one scene. SetUp returns once both players'
// tables show that scene and the GM's session lists both as online, so a test can send commands at
// once. The helpers read state afresh on each call, which is why the tests poll them through
// waitUntil instead of holding on to an earlier result.
class InitiativeAtTheTable : public ::testing::Test {
 protected:
  // The order matters: the service has to run before its url is used, the campaign has to exist
  // before an invite to it, and the players have to be moved before their tables can show the
  // scene. A fatal assertion here makes GoogleTest skip the test body but still run TearDown.
  void SetUp() override {
    ASSERT_TRUE(local.start());
    // The player and the GM get separate cache folders, so a picture the GM's table has stored
    // cannot turn up on the player's table by way of a shared folder.
    tables = std::make_unique<testing_support::TwoTables>(
        local.url(), QSize(1280, 720), std::vector<platform::Override>{initiativeCacheAt(caches.filePath(QStringLiteral("player")))},
        std::vector<platform::Override>{initiativeCacheAt(caches.filePath(QStringLiteral("gm")))});
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    // The second player, in a container of their own.
    secondContainer = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(tableFilesRememberedProvider, false)});
    platform::ProviderContainer& second = *secondContainer;
    // The provider's first value is awaited before signing in, so the sign-in does not overlap
    // with the auth state still being set up.
    await(second.read(authProvider.future()));
    await(second.read(authProvider.notifier()).signInDev(QStringLiteral("Quinn"), QStringLiteral("player2")));
    // The invite is created through the GM's container and accepted through the second player's,
    // so the membership belongs to the user signed in there. The accepted campaign is then what
    // the table is opened with.
    const CampaignInvite invite =
        await(tables->gm.read(membershipRepositoryProvider)->createInvite(tables->campaign->id(), std::nullopt, 1));
    secondCampaign = await(second.read(membershipRepositoryProvider)->accept(invite.code()));
    // The route takes ownership of this widget on the next line. The raw pointer stays usable
    // because the route on the stack keeps the widget alive, and openTable needs it as the place
    // to open from.
    auto* home = new QWidget;
    secondWindow.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    Route* route = second.read(openTableProvider)(home, second, *secondCampaign, tables->scene);
    ASSERT_NE(route, nullptr);
    secondTable = static_cast<SceneTableScreen*>(route->page());
    // Both players' tables must have a shown scene before a test looks at their panels or state.
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value() && secondTable->shownScene(); },
                          orderBound));
    // The GM's session learns of the players separately from their own tables opening, so it is
    // waited for too. The sign-in name "player2" shows up here as the user id "dev-player2", the
    // form the tests use in ownerIds.
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto& online = gm().session().online()->value();
          return online.contains("dev-player") && online.contains("dev-player2");
        },
        orderBound));
  }

  // Runs even when SetUp stopped early, so the second table may never have been opened. Sending
  // the deferred deletes by hand destroys widgets queued with deleteLater now, while the container
  // and window they may use are still members of the fixture.
  void TearDown() override {
    if (secondTable) PageStack::of(secondTable)->removeRoute(*Route::of(secondTable));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  SceneTableScreen& pat() { return *tables->playerTable; }
  SceneTableScreen& quinn() { return *secondTable; }
  std::string sceneId() const { return tables->scene->id().toStdString(); }

  // Builds a new Encounter from the session's current state on each call, or gives nullopt while
  // the scene has none. A stored result is therefore a snapshot that can be compared with a later
  // one, but a pointer taken from an unstored result dangles once the statement ends.
  std::optional<Encounter> encounterOf(SceneTableScreen& table) {
    const protocol::EncounterDto* dto = table.session().state().value().encounterOn(sceneId());
    return dto ? std::optional(Encounter::fromDto(*dto)) : std::nullopt;
  }

  // A token on the GM's table that every table sees.
  tabletop::TokenModel placed(const std::string& name, tabletop::TokenChanges changes) {
    // The token is added first and then given its name and other changes in a second commit. The
    // edit starts from the token as the scene holds it, since a TokenChange pairs the state before
    // with the state after.
    const std::optional<tabletop::TokenModel> added = gm().game().addToken();
    // EXPECT is used because GoogleTest's ASSERT macros only compile in functions that return
    // void.
    EXPECT_TRUE(added.has_value());
    const tabletop::TokenModel held = *gm().game().scene().value()->tokens().find(added->id());
    changes.name = name;
    gm().game().commitTokens(
        tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, held.copyWith(changes))}));
    // The new name is the sign that the edit has landed. The token is looked up by id on each
    // poll, so no pointer into an earlier scene value is kept.
    EXPECT_TRUE(waitUntil(
        [&] {
          const tabletop::TokenModel* now = gm().game().scene().value()->tokens().find(added->id());
          return now && now->name() == name;
        },
        orderBound));
    // Reads the token again, because the one returned by addToken has neither the name nor the
    // changes.
    return *gm().game().scene().value()->tokens().find(added->id());
  }

  // Opens the panel and polls for its body by object name. The result is null if it does not
  // appear in time, so callers assert on it before use.
  InitiativePanel* panelOf(SceneTableScreen& table) {
    table.initiative().showInitiative();
    InitiativePanel* panel = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] { return (panel = table.findChild<InitiativePanel*>(QStringLiteral("floating-initiative-body"))) != nullptr; },
        orderBound));
    return panel;
  }

  // The key is the widget's Qt object name, searched for at any depth below the given widget. The
  // result is null when no child has both that name and the type T.
  template <class T>
  T* keyed(QWidget* inside, const QString& key) {
    return inside->findChild<T*>(key);
  }

  // The assertion leaves only this helper when the widget is null: the failure is recorded, no
  // click is sent, and the calling test carries on.
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  // With no toast showing this gives an empty string, so a comparison with an expected message
  // fails or keeps polling instead of dereferencing null.
  QString toastOn(QWidget* context) {
    const BrindleToast* shown = BrindleToast::current(context);
    return shown ? shown->message() : QString();
  }

  // Members are destroyed in reverse order of declaration, so the cache folder and the service
  // outlive the tables that use them, and the second window outlives its container's contents only
  // until TearDown has removed the table. Keep this order when adding members.
  QTemporaryDir caches;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  KitTestWindow secondWindow{QSize(1280, 720)};
  // Held by pointer because its overrides need the service's url, which is available only after
  // SetUp has started the service.
  std::unique_ptr<platform::ProviderContainer> secondContainer;
  std::optional<Campaign> secondCampaign;
  // A QPointer turns null when the table is destroyed elsewhere, which keeps the check in TearDown
  // valid.
  QPointer<SceneTableScreen> secondTable;
};

TEST_F(InitiativeAtTheTable, TheGmBuildsAndRunsTheOrderAndPlayersTakeTheirOwnTurns) {
  // Wren belongs to the first player and Bram to the second, through the user ids in ownerIds.
  // Goblin has no owner or character and Lurker is visible to the GM alone, which gives the add
  // buttons one token of each sort to tell apart.
  const tabletop::TokenModel patToken = placed("Wren", {.characterId = std::string("c-wren"),
                                                          .ownerIds = std::vector<std::string>{"dev-player"}});
  const tabletop::TokenModel quinnToken = placed("Bram", {.characterId = std::string("c-bram"),
                                                            .ownerIds = std::vector<std::string>{"dev-player2"}});
  const tabletop::TokenModel goblin = placed("Goblin", {});
  const tabletop::TokenModel lurker = placed("Lurker", {.visibility = tabletop::TokenVisibility::gmOnly});

  // The start controls.
  InitiativePanel* panel = panelOf(gm());
  ASSERT_NE(panel, nullptr);
  auto* start = keyed<BrindleButton>(panel, QStringLiteral("encounter-start"));
  ASSERT_NE(start, nullptr);
  gm().game().toolContext().selection.set(tabletop::Selection::empty);  // a placed token is selected
  EXPECT_EQ(start->label(), "Start an encounter");
  // The count on the button covers the tokens selected by hand, the GM-only one included: goblin
  // and lurker give 2.
  gm().game().toolContext().selection.set(tabletop::Selection::only(goblin.id()).add(lurker.id()));
  EXPECT_EQ(start->label(), "Start with 2 selected");
  gm().game().toolContext().selection.set(tabletop::Selection::empty);
  EXPECT_EQ(keyed<BrindleButton>(panel, QStringLiteral("initiative-add-others"))->toolTip(),
            "Add every monster and NPC token shown on Crossroads");
  EXPECT_EQ(gm().initiative().chip()->width(), 0) << "no encounter: the chip takes no space";
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("initiative-start-controls"));

  // Add players starts the encounter; the monsters join; the hidden one only when selected.
  click(keyed<BrindleButton>(panel, QStringLiteral("initiative-add-players")));
  // The two entries are Wren and Bram, the tokens with a character and an owner.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) && encounterOf(gm())->entries().size() == 2; }, orderBound));
  EXPECT_TRUE(waitUntil([&] { return toastOn(panel) == "Added 2 players"; }, orderBound));
  // Adds the goblin and brings the order to three. Lurker is left out because it is visible to the
  // GM alone and is not selected.
  panel->fill(false);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entries().size() == 3; }, orderBound));
  EXPECT_TRUE(waitUntil([&] { return toastOn(panel) == "Added 1 monster or NPC"; }, orderBound));
  // Both player tokens already have entries, so there is nothing to send and the message is
  // expected at once, without a wait.
  panel->fill(true);
  EXPECT_EQ(toastOn(panel), "Everyone's already in");
  // A lair action by name, hidden from players, through the entry dialog.
  platform::detach(panel->addNamed(), "Adding", {});
  // addNamed was started detached because it cannot finish until the dialog is filled in, and this
  // test does the filling in. The dialog opens in its own time, so its name field is polled for.
  QLineEdit* name = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (name = gm().window()->findChild<QLineEdit*>(QStringLiteral("combatant-name"))) != nullptr; },
                        orderBound));
  click(gm().window()->findChild<QWidget*>(QStringLiteral("combatant-save")));
  EXPECT_NE(gm().window()->findChild<QLineEdit*>(QStringLiteral("combatant-name")), nullptr) << "a blank name does not save";
  // The spaces around the name check that it is trimmed: the entry is expected below as "Lair".
  name->setText(QStringLiteral("  Lair  "));
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("initiative-entry-dialog"));
  click(gm().window()->findChild<BrindleToggle*>(QStringLiteral("combatant-hidden")));
  click(gm().window()->findChild<QWidget*>(QStringLiteral("combatant-save")));
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entries().size() == 4; }, orderBound));
  // Copied out of the temporary Encounter because it is used to the end of the test. The entry
  // just added is the last one, and its modifier is 0 because the dialog's modifier was left
  // untouched.
  const Combatant lair = encounterOf(gm())->entries().back();
  EXPECT_EQ(lair.name, "Lair");
  EXPECT_TRUE(lair.hidden);
  EXPECT_EQ(lair.modifier, 0);

  // Before the start: "Start round 1", and no previous turn.
  auto* next = keyed<BrindleButton>(panel, QStringLiteral("encounter-next"));
  EXPECT_EQ(next->label(), "Start round 1");
  EXPECT_FALSE(keyed<QWidget>(panel, QStringLiteral("encounter-previous"))->isEnabled());
  EXPECT_EQ(gm().initiative().initiativeTitle().value(), "Initiative \u00b7 Not started");
  EXPECT_EQ(static_cast<QWidget*>(gm().initiative().chip()->label())->objectName(), "initiative-chip-label");

  // The players' panels: their own row has the roll button, the hidden entry is nowhere.
  InitiativePanel* patPanel = panelOf(pat());
  ASSERT_NE(patPanel, nullptr);
  // The GM's order has four entries and the player's three: Wren, Bram and Goblin, without the
  // hidden lair.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(pat()) && encounterOf(pat())->entries().size() == 3; }, orderBound));
  EXPECT_EQ(encounterOf(pat())->entryById(lair.id), nullptr) << "the hidden entry never reaches a player's state";
  EXPECT_EQ(patPanel->row(lair.id), nullptr);
  // Both entries are copied, since encounterOf returns a temporary. Their ids are used on the GM's
  // side as well, as an entry has the same id at each table.
  const Combatant patEntry = *encounterOf(pat())->entryForToken(patToken.id());
  const Combatant quinnEntry = *encounterOf(pat())->entryForToken(quinnToken.id());
  QWidget* roll = nullptr;
  // The row is built after the state arrives, so the button is polled for even though the entry is
  // already known.
  ASSERT_TRUE(waitUntil([&] {
    return (roll = keyed<QWidget>(patPanel, QStringLiteral("combatant-roll-") + QString::fromStdString(patEntry.id))) != nullptr;
  }, orderBound));
  EXPECT_EQ(keyed<QWidget>(patPanel, QStringLiteral("combatant-roll-") + QString::fromStdString(quinnEntry.id)), nullptr)
      << "no roll for another's entry";
  // The button exists in a player's panel but is hidden. isVisibleTo asks about visibility
  // relative to the panel, so the answer does not depend on whether the window itself is on
  // screen.
  EXPECT_FALSE(keyed<QWidget>(patPanel, QStringLiteral("encounter-next"))->isVisibleTo(patPanel))
      << "no GM controls for a player";

  // Two quick clicks make one roll.
  click(roll);
  // The entry's id is in the rolling set as soon as the click returns. The second roll below is
  // made while it is still there, which is what has to stop it from being sent.
  EXPECT_TRUE(patPanel->rolling().contains(patEntry.id));
  platform::detach(patPanel->roll(patEntry.id), "Rolling again", {});
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entryById(patEntry.id)->initiative.has_value(); }, orderBound));
  // Waits for the first roll to be over on the player's side, so that a toast from either roll
  // would be up before it is checked for.
  ASSERT_TRUE(waitUntil([&] { return patPanel->rolling().empty(); }, orderBound));
  EXPECT_FALSE(toastOn(patPanel).contains("already")) << "the second click rolled nothing";

  // The GM rolls for the NPCs (the goblin and the lair) and sets Bram's by hand.
  panel->rollNpcs();
  // One Encounter is taken per poll, so both entries are judged from the same state. The lair has
  // no token and is found by entry id, the goblin by its token.
  ASSERT_TRUE(waitUntil([&] {
    const Encounter now = *encounterOf(gm());
    return now.entryById(lair.id)->initiative && now.entryForToken(goblin.id())->initiative;
  }, orderBound));
  auto* bramField = keyed<SettingFieldOf<std::optional<int>>>(
      panel, QStringLiteral("combatant-initiative-") + QString::fromStdString(quinnEntry.id));
  ASSERT_NE(bramField, nullptr);
  // Setting the text commits nothing; apply does. 101 is one past the upper limit, so it is
  // refused in the field itself, while -100 is exactly the lower limit and has to be accepted and
  // clear the refusal.
  bramField->setText(QStringLiteral("101"));
  bramField->apply();
  EXPECT_FALSE(encounterOf(gm())->entryById(quinnEntry.id)->initiative) << "101 is not committed";
  EXPECT_EQ(bramField->refusal(), QStringLiteral("Enter a whole number from -100 to 100.")) << "and the field says why";
  bramField->setText(QStringLiteral("-100"));
  bramField->apply();
  EXPECT_EQ(bramField->refusal(), QString());
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entryById(quinnEntry.id)->initiative == -100; }, orderBound));

  // The turn moves; Pat ends their own turn; Quinn is refused another's.
  panel->next();
  // The first call to next starts round 1 instead of passing a turn, which is why the button's
  // label changes only afterwards.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->started(); }, orderBound));
  EXPECT_TRUE(waitUntil([&] { return next->label() == "Next turn"; }, orderBound));
  // The rolls decide who goes first, so the turn is passed until it is Wren's. With four entries
  // at most three passes are needed, and six leaves room. Each pass waits for the encounter to
  // change, or the next call would start from a state that is already out of date.
  for (int step = 0; step < 6 && encounterOf(gm())->activeEntryId() != patEntry.id; ++step) {
    const Encounter before = *encounterOf(gm());
    panel->next();
    ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != before; }, orderBound));
  }
  // The loop also ends when its steps run out, so the result has to be asserted. The player's
  // table gets the change on its own and is waited for separately.
  ASSERT_EQ(encounterOf(gm())->activeEntryId(), patEntry.id);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(pat())->activeEntryId() == patEntry.id; }, orderBound));
  EXPECT_EQ(initiativeChipLabel(*pat().initiative().initiativeTitle().state()),
            QStringLiteral("Round %1 \u00b7 Wren").arg(encounterOf(gm())->round()));
  // The command goes straight through Quinn's session and not through a panel, so the refusal does
  // not rest on a button being hidden from players.
  const CommandOutcome refused = await(EncounterCommands(quinn().container().read(campaignSessionProvider(quinn().campaign().id())),
                                                         sceneId())
                                           .next(*encounterOf(quinn())));
  ASSERT_TRUE(std::holds_alternative<CommandRejected>(refused));
  EXPECT_EQ(std::get<CommandRejected>(refused).problem.code(), "FORBIDDEN");
  QWidget* endTurn = nullptr;
  // The button can exist without being shown, so the wait asks for both; it becomes visible once
  // the panel knows the turn is Wren's.
  ASSERT_TRUE(waitUntil([&] {
    endTurn = keyed<QWidget>(patPanel, QStringLiteral("encounter-end-turn"));
    return endTurn && endTurn->isVisibleTo(patPanel);
  }, orderBound));
  testing_support::saveSnapshot(tables->playerWindow.window(), QStringLiteral("initiative-player-turn"));
  click(endTurn);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->activeEntryId() != patEntry.id; }, orderBound));

  // The hidden entry's turn: a player's chip names no one.
  for (int step = 0; step < 6 && encounterOf(gm())->activeEntryId() != lair.id; ++step) {
    const Encounter before = *encounterOf(gm());
    panel->next();
    ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != before; }, orderBound));
  }
  ASSERT_EQ(encounterOf(gm())->activeEntryId(), lair.id);
  // A player's state does carry the active entry's id, though the entry itself is absent. That is
  // how the chip knows the round but has no name to show: in round 1 it reads "Round 1" for Quinn
  // and "Round 1 · Lair" for the GM.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(quinn())->activeEntryId() == lair.id; }, orderBound));
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("initiative-gm-order"));
  const InitiativeState seen = *quinn().initiative().initiativeTitle().state();
  EXPECT_EQ(seen.activeName, std::nullopt);
  EXPECT_EQ(initiativeChipLabel(seen), QStringLiteral("Round %1").arg(seen.round));
  EXPECT_EQ(initiativeChipLabel(*gm().initiative().initiativeTitle().state()),
            QStringLiteral("Round %1 \u00b7 Lair").arg(seen.round));
}

TEST_F(InitiativeAtTheTable, ARowsPortraitReadsItsTokensPictureFromTheCampaignsAssets) {
  const QString file = caches.filePath(QStringLiteral("goblin.png"));
  ASSERT_TRUE(testing_support::writeTestFile(
      file, testing_support::encodedImage(testing_support::filledImage(96, 96, QColor(90, 140, 60)), "PNG")));
  const QString campaignId = tables->campaign->id();
  // The upload uses the GM's repositories and returns the asset's id, which the goblin's token
  // then refers to. The ogre gets no image, to show the fallback beside it.
  SceneUploads uploads(campaignId, tables->gm.read(assetRepositoryProvider), tables->gm.read(httpClientProvider),
                       tables->gm.read(campaignAssetsProvider(campaignId)));
  const QString picture = await(uploads.uploadTokenImage(file));
  const tabletop::TokenModel goblin = placed("Goblin", {.imageAssetId = picture.toStdString()});
  const tabletop::TokenModel ogre = placed("Ogre", {});

  InitiativePanel* panel = panelOf(gm());
  ASSERT_NE(panel, nullptr);
  panel->fill(false);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) && encounterOf(gm())->entries().size() == 2; }, orderBound));
  // Stored in a local so that the pointers returned by entryForToken stay valid while the ids are
  // copied out.
  const Encounter encounter = *encounterOf(gm());
  const std::string goblinEntry = encounter.entryForToken(goblin.id())->id;
  const std::string ogreEntry = encounter.entryForToken(ogre.id())->id;
  Portrait* goblinFace = nullptr;
  // The portrait exists before its picture has loaded, so both are waited for. It is looked up
  // anew on each poll in case the row has been replaced meanwhile.
  ASSERT_TRUE(waitUntil([&] {
    goblinFace = panel->findChild<Portrait*>(QStringLiteral("combatant-portrait-") + QString::fromStdString(goblinEntry));
    return goblinFace && goblinFace->hasPicture();
  }, orderBound)) << "the picture arrives through the campaign's assets";
  EXPECT_EQ(goblinFace->spec().campaignId, std::optional<QString>(campaignId));
  auto* ogreFace = panel->findChild<Portrait*>(QStringLiteral("combatant-portrait-") + QString::fromStdString(ogreEntry));
  ASSERT_NE(ogreFace, nullptr);
  EXPECT_EQ(ogreFace->shows(), Portrait::Shows::letter) << "no picture: the name's letter";

  // The player's table reads the same picture into its own cache.
  InitiativePanel* patPanel = panelOf(pat());
  ASSERT_NE(patPanel, nullptr);
  // The entry id taken from the GM's table finds the same row here. The player's cache folder is
  // separate, so the picture has to be fetched for this table.
  ASSERT_TRUE(waitUntil([&] {
    auto* face = patPanel->findChild<Portrait*>(QStringLiteral("combatant-portrait-") + QString::fromStdString(goblinEntry));
    return face && face->hasPicture();
  }, orderBound));
  testing_support::saveSnapshot(*panel, QStringLiteral("initiative-row-pictures"));
}

// Every text a window shows: labels, buttons' and chips' labels, tooltips and accessible names.
std::vector<QString> initiativeTextsShown(QWidget& window) {
  std::vector<QString> texts;
  // findChildren searches at any depth but leaves out the window itself.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // isVisible is false when any ancestor is hidden, so texts inside closed panels are not
    // collected.
    if (!widget->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) texts.push_back(label->text());
    if (auto* button = qobject_cast<BrindleButton*>(widget)) texts.push_back(button->label());
    if (auto* chip = qobject_cast<BrindleChip*>(widget)) texts.push_back(chip->label());
    texts.push_back(widget->toolTip());
    texts.push_back(widget->accessibleName());
  }
  return texts;
}

// Covers the other way into the order: a GM-only token picked up with a selection. Both panels are
// open before the entry is added, so the player's panel lives through the whole sequence that must
// not reveal it.
TEST_F(InitiativeAtTheTable, ABoxSelectedHiddenTokenJoinsHiddenAndNoPlayerLearnsOfItsEntryOrItsTurn) {
  const tabletop::TokenModel patToken = placed("Wren", {.characterId = std::string("c-wren"),
                                                          .ownerIds = std::vector<std::string>{"dev-player"}});
  const tabletop::TokenModel goblin = placed("Goblin", {});
  const tabletop::TokenModel ambusher = placed("Ambusher", {.visibility = tabletop::TokenVisibility::gmOnly});
  InitiativePanel* panel = panelOf(gm());
  ASSERT_NE(panel, nullptr);
  InitiativePanel* patPanel = panelOf(pat());
  ASSERT_NE(patPanel, nullptr);

  // The GM selects every token and adds them with "Add to initiative".
  gm().game().toolContext().selection.set(tabletop::Selection::only(patToken.id()).add(goblin.id()).add(ambusher.id()));
  gm().initiative().addSelectedToInitiative();
  // Three entries, Ambusher among them: a selected GM-only token is added, unlike with
  // fill(false), and its entry is marked hidden because of the token's visibility.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) && encounterOf(gm())->entries().size() == 3; }, orderBound));
  const Combatant hidden = *encounterOf(gm())->entryForToken(ambusher.id());
  EXPECT_TRUE(hidden.hidden) << "a token the players cannot see starts hidden from them";
  EXPECT_FALSE(encounterOf(gm())->entryForToken(goblin.id())->hidden);
  ASSERT_TRUE(waitUntil([&] { return panel->row(hidden.id) != nullptr; }, orderBound)) << "the GM sees it";
  EXPECT_NE(keyed<QWidget>(panel, QStringLiteral("combatant-hidden-") + QString::fromStdString(hidden.id)), nullptr);

  // The NPCs roll, the round starts and the turn moves on to the hidden entry.
  panel->rollNpcs();
  // Only the NPCs have rolled. Wren has no initiative yet, and the round is expected to start all
  // the same.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entryById(hidden.id)->initiative.has_value(); }, orderBound));
  panel->next();
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->started(); }, orderBound));
  // With three entries at most two passes reach the hidden one, so four steps are enough. The
  // assertion after the loop catches the case where they are not.
  for (int step = 0; step < 4 && encounterOf(gm())->activeEntryId() != hidden.id; ++step) {
    const Encounter before = *encounterOf(gm());
    panel->next();
    ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != before; }, orderBound));
  }
  ASSERT_EQ(encounterOf(gm())->activeEntryId(), hidden.id);
  const std::int64_t round = encounterOf(gm())->round();
  EXPECT_EQ(initiativeChipLabel(*gm().initiative().initiativeTitle().state()),
            QStringLiteral("Round %1 \u00b7 Ambusher").arg(round));

  // The player: the round goes on with no name, and the entry is nowhere.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(pat()) && encounterOf(pat())->activeEntryId() == hidden.id; }, orderBound));
  EXPECT_EQ(encounterOf(pat())->entries().size(), 2u);
  EXPECT_EQ(encounterOf(pat())->entryForToken(ambusher.id()), nullptr) << "the service sent no hidden entry";
  EXPECT_EQ(patPanel->row(hidden.id), nullptr);
  const InitiativeState seen = *pat().initiative().initiativeTitle().state();
  EXPECT_EQ(seen.activeName, std::nullopt);
  EXPECT_EQ(initiativeChipLabel(seen), QStringLiteral("Round %1").arg(round));
  // The text for screen readers is built separately from the label, so it has to leave out the
  // name as well.
  EXPECT_EQ(initiativeChipSpoken(seen), QStringLiteral("Initiative order, round %1").arg(round));
  EXPECT_FALSE(keyed<QWidget>(patPanel, QStringLiteral("encounter-end-turn"))->isVisibleTo(patPanel)) << "no turn band";
  // Lets pending widget updates run, so that the snapshot and the text search see the window as it
  // is after the turn changed.
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(tables->playerWindow.window(), QStringLiteral("initiative-player-hidden-turn"));
  for (const QString& text : initiativeTextsShown(tables->playerWindow.window())) {
    EXPECT_FALSE(text.contains(QStringLiteral("Ambusher"))) << text.toStdString();
  }
}

TEST_F(InitiativeAtTheTable, AnInitiativeOnlyEventLeavesTheChipAloneAndTheTypedFieldKeepsItsText) {
  const tabletop::TokenModel goblin = placed("Goblin", {});
  const tabletop::TokenModel ogre = placed("Ogre", {});
  InitiativePanel* panel = panelOf(gm());
  ASSERT_NE(panel, nullptr);
  panel->fill(false);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) && encounterOf(gm())->entries().size() == 2; }, orderBound));
  InitiativeChip* chip = gm().initiative().chip();
  ASSERT_TRUE(waitUntil([&] { return chip->width() > 0; }, orderBound));
  EXPECT_EQ(static_cast<QWidget*>(chip->chip())->objectName(), "initiative-chip");
  // Counted after the chip has taken up space for the new encounter, so a later difference can
  // come only from what happens next.
  const int rebuilds = chip->rebuilds();
  const Combatant ogreEntry = *encounterOf(gm())->entryForToken(ogre.id());
  const Combatant goblinEntry = *encounterOf(gm())->entryForToken(goblin.id());
  auto* typing = keyed<SettingFieldOf<std::optional<int>>>(
      panel, QStringLiteral("combatant-initiative-") + QString::fromStdString(goblinEntry.id));
  ASSERT_NE(typing, nullptr);
  typing->setFocus();
  // The text is typed but not applied, so it exists nowhere but in this widget and would be lost
  // if the row were rebuilt or refilled.
  typing->setText(QStringLiteral("1"));
  // Changes the ogre's initiative alone. The encounter has not started, so nothing the chip shows
  // depends on that number.
  await(EncounterCommands(gm().container().read(campaignSessionProvider(gm().campaign().id())), sceneId())
            .setInitiative({{ogreEntry.id, 12}}));
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entryById(ogreEntry.id)->initiative == 12; }, orderBound));
  EXPECT_EQ(chip->rebuilds(), rebuilds) << "the chip's state is equal: not rebuilt";
  // Comparing pointers shows that the row still holds the very same field, and not a new one with
  // the same text.
  EXPECT_EQ(panel->row(goblinEntry.id)->findChild<SettingFieldOf<std::optional<int>>*>(), typing) << "kept in place";
  EXPECT_EQ(typing->text(), "1") << "an event about another entry does not reset a field being typed";

  // The panel's title and the chip when not started; the dot only while the panel is closed.
  EXPECT_EQ(gm().initiative().title().value(), "Initiative \u00b7 Not started");
  EXPECT_EQ(initiativeChipLabel(*gm().initiative().initiativeTitle().state()), "Not started");
  // With the panel closed the nudge shows the dot; opening the panel again has to hide it.
  gm().initiative().tuckInitiative();
  gm().initiative().nudge().set(true);
  EXPECT_TRUE(chip->dot()->isVisibleTo(chip));
  gm().initiative().showInitiative();
  EXPECT_FALSE(chip->dot()->isVisibleTo(chip)) << "the open panel hides the dot";

  // Narrow windows show the icon alone.
  tables->gmWindow.window().resize(1099, 720);
  ASSERT_TRUE(waitUntil([&] { return chip->iconOnly(); }, orderBound));
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("initiative-chip-icon-only"));
  EXPECT_FALSE(chip->label()->isVisibleTo(chip));
  tables->gmWindow.window().resize(1100, 720);
  ASSERT_TRUE(waitUntil([&] { return !chip->iconOnly(); }, orderBound));
  EXPECT_LE(chip->label()->width(), InitiativeChip::labelWidth);
}

}  // namespace
}  // namespace app
