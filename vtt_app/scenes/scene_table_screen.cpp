/*
 * Builds the table page of one campaign and keeps it in step with the campaign's live session. The
 * constructor makes the scene store, the game, the token link and the sync adapters in that order,
 * and then the page over them. Edits the user commits in the game go out mostly through TableUndo,
 * and scene changes pass through switchTo(), which saves the old scene's settings before it
 * replaces the store. Players' tables trail the GM's active scene through a queue of follow()
 * calls. Work that waits keeps its own copy of the `_alive` flag and checks it before it touches
 * the page again.
 */
#include "vtt_app/scenes/scene_table_screen.h"


#include "base/uuid.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/seen_map_source.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/new_scenes.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/sync/domain_sync.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/scenes/sync/spawn_sync.h"
#include "vtt_app/scenes/sync/transient_sync.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/scenes/table/table_condition_marks.h"
#include "vtt_app/scenes/table/token_placement.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_notices.h"
#include "vtt_app/scenes/table_palette.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/scenes/test_player_tables.h"
#include "vtt_app/scenes/table_undo/table_undo.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/spawn/spawn_tool.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/page_stack.h"

namespace app {

namespace {

// Reduces a scene to its id so that two can be compared: two missing scenes count as equal, which
// lets switchTo() and followNow() stop early when there is no scene on either side.
std::optional<QString> sceneIdOf(const std::optional<SceneInfo>& scene) {
  return scene ? std::optional<QString>(scene->id()) : std::nullopt;
}

// Empty when nobody is signed in. The constructor reads it once, so the table keeps the id it
// opened with.
std::optional<std::string> tableUserId(platform::ProviderContainer& container) {
  const std::optional<QString> id = signedInUserId(container);
  return id ? std::optional<std::string>(id->toStdString()) : std::nullopt;
}

std::function<std::string()> uuidSource() {
  return [] { return base::newUuid(); };
}

// The members the guide can view the table as: those who are not GMs.
std::vector<PrepPlayer> prepPlayersAmong(const std::vector<CampaignMember>& members) {
  std::vector<PrepPlayer> players;
  for (const CampaignMember& member : members) {
    if (member.role() != CampaignRole::gm) players.push_back({member.userId(), member.displayName()});
  }
  return players;
}

// TableUndo::place's outcome as the placement's pending outcome; nothing sent counts as lost.
QCoro::Task<CommandOutcome> placedOutcome(QCoro::Task<std::optional<CommandOutcome>> placing) {
  std::optional<CommandOutcome> outcome = co_await std::move(placing);
  co_return outcome ? *outcome : CommandOutcome(CommandLost{});
}

}  // namespace

const platform::Provider<OpenTable> openTableProvider{[](platform::Ref&) {
  return OpenTable([](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign,
                      std::optional<SceneInfo> scene) {
    return SceneTableScreen::open(context, container, campaign, std::move(scene));
  });
}};

// Finds the scene the campaign says its players are on. The result is empty when the campaign has
// no active scene, when the list fails to load, or when the list does not hold that id. The
// campaign is taken by value because it must last across the wait.
QCoro::Task<std::optional<SceneInfo>> playersSceneOf(platform::ProviderContainer& container, Campaign campaign) {
  if (!campaign.activeSceneId()) co_return std::nullopt;
  const QString id = campaign.id();
  const QString active = *campaign.activeSceneId();
  // Keeps the list loaded while it is awaited.
  platform::Subscription holding =
      container.listen(scenesProvider(id), [](const platform::AsyncValue<std::vector<SceneInfo>>&) {});
  std::optional<SceneInfo> found;
  try {
    const std::vector<SceneInfo> scenes = co_await container.read(scenesProvider(id).future());
    for (const SceneInfo& scene : scenes) {
      if (scene.id() == active) {
        found = scene;
        break;
      }
    }
  } catch (...) {
    // A list that cannot be loaded counts as no scene, so the caller gets an empty result and no
    // exception.
    found.reset();
  }
  holding.cancel();
  co_return found;
}

// Pushes a new table onto the page stack around `context`. The result is null when the widget
// stands in no stack, and then no screen is constructed, so no session is asked for either.
Route* SceneTableScreen::open(QWidget* context, platform::ProviderContainer& container, Campaign campaign,
                              std::optional<SceneInfo> scene) {
  PageStack* stack = PageStack::of(context);
  if (stack == nullptr) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(
      std::make_unique<SceneTableScreen>(container, std::move(campaign), std::move(scene)),
      RouteSettings{QStringLiteral("table"), {}}, BrindleTransition::descend));
}

SceneTableScreen::SceneTableScreen(platform::ProviderContainer& container, Campaign campaign,
                                   std::optional<SceneInfo> scene, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaign(std::move(campaign)),
      _startScene(std::move(scene)),
      _userId(tableUserId(container)),
      _following(std::make_shared<platform::Completion<>>()) {
  // follow() waits for the completion before it, so the first link of that chain has to be settled
  // already; otherwise the first follow would wait forever.
  _following->settle();
  const QString campaignId = _campaign.id();
  const bool gm = isGm();
  // The session, the members and the scene list live while the table is open.
  _subscriptions.push_back(container.listen(campaignSessionProvider(campaignId),
                                            [](const std::shared_ptr<CampaignSession>&) {}));
  _session = container.read(campaignSessionProvider(campaignId));
  _notices = std::make_unique<TableNotices>(*this);
  _libraryRequest = std::make_unique<LibraryRequest>();

  // The game.
  _store = std::make_shared<SceneStore>();
  // The opening scene goes in before the game and the adapters are built, so they are constructed
  // over a store that already holds it.
  if (_startScene) _store->set(_startScene->toModel());
  // A test player's table shares the GM's support folder: it keeps its table settings in memory.
  auto settings = std::make_shared<TableSettings>(
      TableSettingsOptions{.remember = container.read(tableFilesRememberedProvider) && !testPlayer()});
  // Every map picture comes from the campaign's asset cache; a player's reads only the seen copies of the
  // map, which the service gives per scene.
  if (!gm) _seenMaps = std::make_shared<SeenMapSource>(container.read(apiClientProvider), campaignId);
  auto cache = std::make_shared<RemoteAssetSource>(container.read(assetCacheRootProvider), campaignId,
                                                   container.read(httpClientProvider),
                                                   container.read(assetRepositoryProvider), _seenMaps,
                                                   [user = QString::fromStdString(_userId.value_or(std::string()))] { return user; });
  _pictures = cache;
  std::shared_ptr<DirectoryAssetSource> assets = cache;
  auto game = std::make_unique<TabletopGame>(
      TabletopGameOptions{.gm = gm, .scene = _store, .userId = _userId, .assets = assets, .settings = settings});
  // Ownership goes to buildPage() near the end of the constructor. The raw pointer serves the
  // setup before that and the hooks after it.
  _game = game.get();
  if (gm) {
    // The provider may give no upload work even to a GM. `_mapLoader` then stays null, which is
    // why its other uses test it first.
    if (std::optional<MapUploadWork> uploads = container.read(tableMapUploadsProvider)(campaignId, cache)) {
      MapLoaderOptions options{.uploads = std::move(*uploads), .chooseFile = container.read(mapFileChooserProvider)};
      _mapLoader = std::make_shared<MapLoader>(*_game, std::move(options));
    }
  }
  const AppSettings& app = container.read(appSettingsProvider);
  _game->statusLine.set(app.statusLine());
  _game->animatedFog.set(app.animatedFog());
  // The two values were copied by hand just above, so the listener skips its first call and only
  // hears later changes.
  _subscriptions.push_back(container.listen(
      appSettingsProvider,
      [game = _game](const AppSettings& now) {
        game->statusLine.set(now.statusLine());
        game->animatedFog.set(now.animatedFog());
      },
      platform::ListenOptions{.fireImmediately = false}));
  // Only the GM's own table writes the app settings back; a test player's would write the GM's file.
  if (!testPlayer()) _notices->listenToSettings();

  // The session's streams.
  const std::shared_ptr<bool> alive = _alive;
  _connections.push_back(connect(_session.get(), &CampaignSession::notices, this,
                                 [this](const protocol::Problem& problem) { _notices->problem(problem); }));
  _connections.push_back(connect(_session.get(), &CampaignSession::pulls, this,
                                 [this](const std::optional<QString>& sceneId) { pulled(sceneId); }));
  _connections.push_back(connect(_session.get(), &CampaignSession::changes, this,
                                 [this](CampaignChange change) { changed(static_cast<int>(change)); }));
  _subscriptions.push_back(_session->activeSceneId()->listen([this](const std::optional<QString>&) {
    activeSceneChanged();
  }));

  // The table's own listeners come before the adapters', so a new scene is heard bare first.
  _subscriptions.push_back(_store->listen([this](const std::optional<tabletop::SceneModel>& now) {
    // Notes whether the scene in each store change came with tokens. An unloaded scene and a scene
    // without tokens both note false.
    storeHeardTokens.push_back(now && !now->tokens().empty());
  }));
  _notices->listenToTable();
  _notices->listenToWhispers();
  if (const TableHooks& hooks = container.read(tableHooksProvider); hooks.prepareNotices) hooks.prepareNotices(*this);

  _subscriptions.push_back(container.listen(
      membersProvider(campaignId),
      [this](const platform::AsyncValue<std::vector<CampaignMember>>& members) {
        // A missing value means the members are not known, which is not the same as a campaign
        // without members. `_members` therefore keeps its last list and the test players' check
        // gets null, while `_gmIds` is emptied, so no ping may pull views until a list is there.
        std::vector<CampaignMember> listed = members.value() ? *members.value() : std::vector<CampaignMember>();
        if (members.value()) _members = listed;
        forgetRemovedTestPlayers(members.value() ? &listed : nullptr);
        _gmIds.clear();
        for (const CampaignMember& member : listed) {
          if (member.role() == CampaignRole::gm) _gmIds.insert(member.userId().toStdString());
        }
        // The guide does not exist yet when this listener first fires; makePrepGuide() hands it
        // the list kept in `_members`.
        if (_prepGuide) _prepGuide->setPlayers(prepPlayersAmong(listed));
        link().showMembers(std::move(listed));
      },
      platform::ListenOptions{.fireImmediately = true}));
  for (platform::Subscription& feeding : feedTableLink(container, campaignId, link())) {
    _subscriptions.push_back(std::move(feeding));
  }

  // The adapters work on the session and the store through references. undo() in turn binds to
  // these adapters, so they have to stand before its first call, which on a GM's table is
  // watchGrid() below at the latest.
  _tokens = std::make_unique<TokenSync>(*_session, *_store);
  _fog = std::make_unique<FogSync>(!gm, *_session, *_store);
  _drawings = std::make_unique<DrawingSync>(*_session, *_store);
  _walls = std::make_unique<WallSync>(*_session, *_store);
  _spawns = std::make_unique<SpawnSync>(*_session, _game->spawns(), *_store);
  _vision = std::make_unique<VisionSync>(*_session, *_store);
  _mapView = std::make_unique<MapViewSync>(*_session, *_store);
  _lights = std::make_unique<LightSync>(*_session, *_store);
  installGameHooks();
  // After the adapters' listeners: a new scene is judged once they filled it, so a reload closes no panel.
  makeCharacters();
  _book = std::make_unique<TableBook>(*this);
  _book->install();
  if (gm && !testPlayer()) makePrepGuide();
  if (gm) undo().watchGrid();
  // Only the campaign's GMs may pull other views with a ping.
  _transients = std::make_unique<TransientSync>(_game->activity(), *_session, *_store,
                                                [this](const std::string& userId) { return _gmIds.contains(userId); });
  _game->transients = _transients.get();

  auto& scenes = container.read(scenesProvider(campaignId).notifier());
  _subscriptions.push_back(container.listen(scenesProvider(campaignId),
                                            [](const platform::AsyncValue<std::vector<SceneInfo>>&) {}));
  _sync = std::make_unique<SceneSync>(
      [this, alive](std::exception_ptr error) {
        // The destructor hands the sync to a last save that can end after the page is gone, so an
        // error may arrive late. The flag is read through its own shared pointer before `this` is
        // used.
        if (*alive) showError(error);
      },
      !gm, [&scenes](SceneInfo next) { return scenes.save(std::move(next)); }, _startScene, *_store);

  _drawers = container.read(toolDrawerTableProvider);
  // The page takes the game over here. rebuild() does nothing until the view exists, so the first
  // real refresh is the call that follows.
  buildPage(std::move(game));
  rebuild();
  // A player's table opened on a session that is already live (a test player played again) hears no
  // change of the active scene: it goes there now.
  if (!gm && _session->activeSceneKnown()) platform::detach(follow(), "Following the GM", {});
}

// Makes the guide and feeds it from three sides: the members, the ids of the campaign's scenes and
// finished map imports. It needs `_game` and looks at `_mapLoader`, so it runs after both were set
// up. The callbacks hold the page through a QPointer and do nothing once it is gone.
void SceneTableScreen::makePrepGuide() {
  platform::ProviderContainer& container = _container;
  const QPointer<SceneTableScreen> self = this;
  _prepGuide = std::make_shared<PrepGuideController>(PrepGuideControllerOptions{
      .activeSceneId = [self]() -> std::optional<QString> { return self ? self->activeSceneId() : std::nullopt; },
      .campaignId = _campaign.id(),
      .game = *_game,
      .newScenes = container.read(newScenesProvider),
      .showTab =
          [self](const QString& tab, bool remember) {
            if (self) self->showTab(tab, remember);
          },
      .store = container.read(prepGuideStoreProvider)});
  // The members may have loaded before the guide existed. Later lists reach it from the members
  // listener in the constructor.
  if (_members) _prepGuide->setPlayers(prepPlayersAmong(*_members));
  _subscriptions.push_back(container.listen(
      scenesProvider(_campaign.id()),
      [guide = _prepGuide](const platform::AsyncValue<std::vector<SceneInfo>>& scenes) {
        // While the list has no value the guide keeps the ids it has; an empty set would tell it
        // that every scene is gone.
        if (!scenes.value()) return;
        std::set<QString> ids;
        for (const SceneInfo& scene : *scenes.value()) ids.insert(scene.id());
        guide->setSceneIds(std::move(ids));
      },
      platform::ListenOptions{.fireImmediately = true}));
  if (_mapLoader) {
    // The loader holds the guide weakly, so an import still running does not keep it alive. The
    // guide hears true when the import brings walls or lights: no walls and two lights give true,
    // neither gives false.
    _mapLoader->onImported = [guide = std::weak_ptr<PrepGuideController>(_prepGuide)](const UvttImportChoice& choice) {
      if (auto held = guide.lock()) held->importedMap(!choice.scene.walls().empty() || !choice.scene.lights().empty());
    };
  }
}

// Connects the game to the page. Most commits go through undo(), which is made at the first call,
// so installing the hooks makes no history by itself. Nearly all the lambdas hold a plain `this`,
// so a hook added here needs a matching reset in the destructor, because the game lives longer
// than this object's members.
void SceneTableScreen::installGameHooks() {
  TabletopGame& game = *_game;
  const bool gm = isGm();
  game.onCommitTokens = [this](const tabletop::TokenCommit& commit) { undo().token(commit); };
  game.onCommitFog = [this](const tabletop::FogEdit& edit) { undo().fogEdit(edit); };
  game.onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { undo().drawingEdit(edit); };
  game.onCommitWall = [this](const tabletop::WallEdit& edit) { undo().wallEdit(edit); };
  game.onCommitWalls = [this](const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits) {
    undo().wallEdits(edits);
  };
  game.onSetDoor = [this](const tabletop::Wall& wall, tabletop::DoorState state) { undo().door(wall, state); };
  game.onCommitLight = [this](const tabletop::LightEdit& edit) { undo().lightEdit(edit); };
  game.spawns().onCommit = [this](const tabletop::SpawnAreaEdit& edit) { undo().spawnEdit(edit); };
  game.onSetVision = [this](const tabletop::SceneVision& vision) {
    // Vision goes straight to its adapter and not through undo(). An empty result means there is
    // no outcome to wait for.
    if (PendingOutcome sent = _vision->send(vision)) platform::detach(std::move(*sent), "Setting the vision", {});
  };
  game.onResetExplored = [this] {
    if (PendingOutcome sent = _vision->resetExplored()) {
      platform::detach(std::move(*sent), "Resetting the explored areas", {});
    }
  };
  game.onNotice = [this](const std::string& text) { notice(QString::fromStdString(text)); };
  game.tools().onUndo = [this] { platform::detach(undo().undo(), "Undoing", {}); };
  game.tools().onRedo = [this] { platform::detach(undo().redo(), "Redoing", {}); };

  game.tokenInteraction().idSource = uuidSource();
  game.tokenInteraction().owns = [this](const std::string& characterId) { return link().owns(characterId); };
  link().installTokenLookups(game.tokenHealth, game.tokenImages);
  game.vision().characterOwner = [this](const std::string& id) { return link().ownerOf(id); };
  game.vision().sensesOf = [this](const tabletop::TokenModel& token) { return link().visionOf(token); };
  // A sheet that arrives or changes may change what a character's token sees: the next frame draws it.
  _subscriptions.push_back(link().listen([this] { _game->drawnInputsChanged(); }));
  // The game keeps a pointer into `_closedEyes`, so the destructor sets it back to null before it
  // disposes of that object.
  game.setClosedEyes(&closedEyes().value());
  game.drawTool().idSource = uuidSource();
  if (gm) {
    // The tool getters can return null, so each tool is tested before it gets its id source.
    if (WallTool* walls = game.wallTool()) walls->idSource = uuidSource();
    if (LightTool* lights = game.lightTool()) lights->newId = uuidSource();
    if (SpawnTool* spawn = game.spawnTool()) spawn->idSource = uuidSource();
    game.onAddToInitiative = [this] { initiative().addSelectedToInitiative(); };
    // Tokens come from the Library, by drag: the button shows it, and the GM hears how.
    game.onAddToken = [this] {
      showTab(QStringLiteral("Library"), true);
      _game->toolContext().refuse("Drag a monster onto the map");
    };
  }
}

// The order matters here: running work is stopped first, then listeners and adapters go, then the
// game's hooks, then the views, and the last save starts at the end. The flag is cleared before
// all of it. Since it is shared, a coroutine waiting somewhere still reads false from its own copy
// when it resumes after the page's memory is gone.
SceneTableScreen::~SceneTableScreen() {
  *_alive = false;
  // A map operation still running applies nothing to a table that is going.
  if (_mapLoader) _mapLoader->dispose();
  if (_prepGuide) _prepGuide->dispose();
  // No seen map request outlives the table.
  if (_seenMaps) _seenMaps->dispose();
  // The test players' tables and their sessions go first: they only ever show over this table.
  if (_testPlayerTables) _testPlayerTables->dispose();
  _characters->dispose();
  _notices->dispose();
  _book->dispose();
  // Qt would cut these connections only in the QObject base destructor, when this class's members
  // are already destroyed. The session can live on in the final save, so they are cut by hand.
  for (const QMetaObject::Connection& connection : _connections) disconnect(connection);
  _subscriptions.clear();
  // The history holds references to the adapters disposed of below, so it goes before them.
  if (_undo) _undo->dispose();
  _tokens->dispose();
  _fog->dispose();
  _drawings->dispose();
  _walls->dispose();
  _vision->dispose();
  if (_closedEyes) {
    _game->setClosedEyes(nullptr);
    _closedEyes->dispose();
  }
  _mapView->dispose();
  _lights->dispose();
  _spawns->dispose();
  _transients->dispose();
  // The token HUD reads the link through `_hudLink`, which goes before the view.
  _view->dropTokenHud();
  if (_link) _link->dispose();

  // The hooks capture this page, and the game is destroyed later than this body runs. Clearing
  // them keeps the game from calling into a page that is half gone.
  TabletopGame& game = *_game;
  game.onCommitTokens = nullptr;
  game.onCommitFog = nullptr;
  game.onCommitDrawing = nullptr;
  game.onCommitWall = nullptr;
  game.onCommitWalls = nullptr;
  game.onSetDoor = nullptr;
  game.onSetVision = nullptr;
  game.onResetExplored = nullptr;
  game.onCommitLight = nullptr;
  game.spawns().onCommit = nullptr;
  game.onNotice = nullptr;
  game.transients = nullptr;
  game.activity().nameOf = nullptr;
  game.activity().colourOf = nullptr;
  game.tools().onUndo = nullptr;
  game.tools().onRedo = nullptr;
  // The views over the page's own parts go before those parts, which go before the game.
  delete _undoButtons;
  delete _sidebar;
  delete _floatingLayer;
  game.onAddToInitiative = nullptr;
  game.onAddToken = nullptr;
  game.vision().characterOwner = nullptr;
  game.vision().sensesOf = nullptr;
  game.tokenInteraction().owns = nullptr;
  game.tokenHealth.characterHp = nullptr;
  game.tokenHealth.companionHp = nullptr;
  game.tokenImages.characterImage = nullptr;

  // Pending scene settings are still saved; the autosave goes once that save ended, whichever way.
  // The store and the session are kept until then: the save reads one and the table's session may be the
  // last holder of the other.
  std::shared_ptr<SceneSync> sync(_sync.release());
  // The coroutine gets its objects as parameters and not as lambda captures. Parameters are copied
  // into the coroutine's frame and last across the wait, while captures would vanish with the
  // temporary lambda at the end of this statement.
  platform::detach(
      [](std::shared_ptr<SceneSync> sync, std::shared_ptr<SceneStore> store,
         std::shared_ptr<CampaignSession> session) -> QCoro::Task<> {
        co_await sync->flush();
        sync->dispose();
        store.reset();
        session.reset();
      }(sync, _store, _session),
      "Saving the scene settings", AppLog::shared().failureSink("table"));
}

bool SceneTableScreen::isGm() const { return _campaign.role() == CampaignRole::gm; }

// Describes this table to the game menu. The callbacks may be called after the page is gone, so
// they test a QPointer first. They look up the commands and the scene when called, so a menu
// opened before a scene switch still names the scene now shown.
GameMenuPlace SceneTableScreen::menuPlace() {
  QPointer<SceneTableScreen> self = this;
  return {.kind = GameMenuKind::table,
          .gm = isGm(),
          .campaignId = _campaign.id(),
          .openShortcuts =
              [self] {
                if (!self) return;
                const std::vector<TableCommand> commands = self->tableView().commands();
                const auto sheet = std::find_if(commands.begin(), commands.end(),
                                                [](const TableCommand& command) { return command.id == "shortcuts"; });
                if (sheet != commands.end() && sheet->run) sheet->run();
              },
          .sceneId = [self]() -> std::optional<QString> {
            if (!self || !self->shownScene()) return std::nullopt;
            return self->shownScene()->id();
          }};
}

// The result refers to the sync's own baseline, which a scene switch replaces. A caller that keeps
// it across a wait has to copy it, as scenesChanged() does.
const std::optional<SceneInfo>& SceneTableScreen::shownScene() const { return _sync->baseline(); }

// Asks for the view's own hidden flag. isVisible() would also be false while the page itself is
// not on screen, and a table that is waiting would then seem not to be.
bool SceneTableScreen::waiting() const { return !_waiting->isHidden(); }

void SceneTableScreen::notice(const QString& text) {
  if (*_alive) BrindleToast::show(this, text);
}

void SceneTableScreen::openPalette() {
  if (*_alive) platform::detach(openTablePalette(*this), "Opening the palette", {});
}

// Uses the container's wording for the error if there is one, otherwise the exception's own text.
// Something thrown that is not a std::exception has no text, so it gets a general sentence.
void SceneTableScreen::showError(const std::exception_ptr& error) {
  const ErrorWording& wording = _container.read(tableErrorWordingProvider);
  QString text;
  if (wording) {
    text = wording(error);
  } else {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& failure) {
      text = QString::fromUtf8(failure.what());
    } catch (...) {
      text = QStringLiteral("Something went wrong.");
    }
  }
  notice(text);
}

void SceneTableScreen::rebuild() {
  // Session events can come while the constructor is still running, before there is a view to
  // refresh.
  if (!*_alive || _view == nullptr) return;
  // Only a player waits: a GM's table without a scene shows no waiting view.
  const bool wait = !isGm() && !_sync->baseline();
  _waiting->setVisible(wait);
  // The overlay takes the pointer only while it holds the waiting view.
  _overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !wait);
  refreshTopBar();
  refreshBody();
}

// Late parts.

CampaignTokenLink& SceneTableScreen::link() {
  // Made on first use, as are the parts below, because they refer to each other in a circle: the
  // placement needs the link and sends through undo(), and the history places tokens through
  // placement(). The lambdas fetch the other part when they are called, so no part needs the whole
  // circle to be built.
  if (!_link) {
    _link = std::make_unique<CampaignTokenLink>(CampaignTokenLinkOptions{
        .isGm = isGm(),
        .ownUserId = _userId,
        .lightFromHud = [this](const tabletop::TokenModel& token, const LightSourceOffer& offer) {
          return initiative().lightFromHud(token, offer);
        },
        .openSheet = [this](const std::string& id) {
          // The link exists before makeCharacters() has run, so a sheet asked for that early is
          // ignored.
          if (_characters) _characters->openSheet(id);
        },
        .rollInitiativeFromHud = [this](const tabletop::TokenModel& token) { initiative().rollInitiativeFromHud(token); }});
  }
  return *_link;
}

TableUndo& SceneTableScreen::undo() {
  if (!_undo) {
    TableUndo::Adapters adapters{
        *_tokens, *_fog, *_drawings, *_walls, *_lights, *_spawns,
        [this](const std::string& characterId, tabletop::WorldPoint at, const std::string& sceneId) {
          return placement().sendAt(characterId, at, sceneId);
        }};
    _undo = std::make_unique<TableUndo>(
        *_store, *_session, std::move(adapters), isGm(),
        [this](const std::string& message, std::function<void()> redo) {
          // The history can report an outcome after the page is gone. The toast offers Redo only
          // when the history passes something to run.
          if (!*_alive) return;
          std::optional<BrindleToastAction> action;
          if (redo) action = BrindleToastAction{QStringLiteral("Redo"), std::move(redo)};
          BrindleToast::show(this, QString::fromStdString(message), std::move(action), 3000);
        },
        _container.read(platform::clockProvider));
    _undo->stopStep = [game = _game] { game->stopStepping(); };
    // On a GM's table the history is made before the page, so there are no buttons to attach yet.
    // On a player's table it may first be made by an edit, when the buttons already stand without
    // one.
    if (_undoButtons) attachUndoButtons();
  }
  return *_undo;
}

TokenPlacement& SceneTableScreen::placement() {
  if (!_placement) {
    _placement = std::make_unique<TokenPlacement>(
        *_game, *_session, link(), [this](const std::string& characterId, TokenPlacement::Send send) -> PendingOutcome {
          return placedOutcome(undo().place(characterId, std::move(send)));
        });
  }
  return *_placement;
}

ClosedEyes& SceneTableScreen::closedEyes() {
  if (!_closedEyes) _closedEyes = std::make_unique<ClosedEyes>(_campaign.id(), _game->settings(), _userId);
  return *_closedEyes;
}

TableConditionMarks& SceneTableScreen::conditionMarks() {
  if (!_conditionMarks) _conditionMarks = std::make_unique<TableConditionMarks>(*_game, link());
  return *_conditionMarks;
}

TableInitiative& SceneTableScreen::initiative() {
  if (!_initiative) _initiative = std::make_unique<TableInitiative>(*this);
  return *_initiative;
}

FloatingPanels& SceneTableScreen::floating() {
  if (!_floating) _floating = std::make_unique<FloatingPanels>(_game->settings());
  return *_floating;
}

// Scene switching and following.

std::optional<QString> SceneTableScreen::activeSceneId() const {
  // The session's word wins as soon as it has one, even when that word is "no scene". Until then a
  // GM's table goes by its own last move and then by the campaign it was opened with: opened with
  // A active and moved to B, it answers B. A player's table answers its start scene, so following
  // finds nothing to do.
  if (_session->activeSceneKnown()) return _session->activeSceneId()->value();
  if (isGm()) return _movedTo ? _movedTo : _campaign.activeSceneId();
  return sceneIdOf(_startScene);
}

QCoro::Task<> SceneTableScreen::switchTo(std::optional<SceneInfo> scene) {
  if (sceneIdOf(scene) == sceneIdOf(_sync->baseline())) co_return;
  const std::shared_ptr<bool> alive = _alive;
  // Marks this switch as the newest. If C is asked for while the switch to B is still saving, B
  // holds 1 and C makes it 2; B wakes, sees that 1 is not 2 and leaves the store alone.
  const std::uint64_t generation = ++_switchGeneration;
  // The old scene's settings are saved against the old scene before the store changes.
  co_await _sync->flush();
  if (!*alive || generation != _switchGeneration) co_return;
  if (scene) {
    _store->set(scene->toModel());
  } else {
    _store->unload();
  }
  // The sync takes the new scene after the store holds it. rebuild() has to come after this step,
  // since it decides from the sync's baseline whether to show the waiting view.
  co_await _sync->switchTo(scene);
  if (!*alive) co_return;
  if (_picture) _picture->sceneSwitched();
  rebuild();
}

// An unknown id, a list that fails to load and a table that has gone all give an empty result, so
// callers check `_alive` themselves before they act on it.
QCoro::Task<std::optional<SceneInfo>> SceneTableScreen::sceneById(QString id) {
  const std::shared_ptr<bool> alive = _alive;
  try {
    const std::vector<SceneInfo> scenes = co_await _container.read(scenesProvider(_campaign.id()).future());
    if (!*alive) co_return std::nullopt;
    for (const SceneInfo& scene : scenes) {
      if (scene.id() == id) co_return scene;
    }
  } catch (...) {
  }
  co_return std::nullopt;
}

// Runs follows one at a time. Each call puts its own completion at the end of the chain and waits
// for the one before it: the third waits for the second, the second for the first. Every way out
// must settle `mine`, or all later follows would hang.
QCoro::Task<> SceneTableScreen::follow() {
  std::shared_ptr<platform::Completion<>> previous = _following;
  auto mine = std::make_shared<platform::Completion<>>();
  _following = mine;
  const std::shared_ptr<bool> alive = _alive;
  try {
    // How the earlier follow ended does not matter here; this one takes its turn even after a
    // failure.
    co_await previous->wait();
  } catch (...) {
  }
  if (!*alive) {
    mine->settle();
    co_return;
  }
  try {
    co_await followNow();
  } catch (...) {
    mine->settle();
    throw;
  }
  mine->settle();
}

QCoro::Task<> SceneTableScreen::followNow() {
  if (isGm() || !*_alive) co_return;
  const std::shared_ptr<bool> alive = _alive;
  // Read when the turn comes, not when the follow was queued, so several queued follows all aim at
  // the newest scene and the later ones find nothing left to do.
  const std::optional<QString> id = activeSceneId();
  if (id == sceneIdOf(_sync->baseline())) co_return;
  if (!id) {
    co_await switchTo(std::nullopt);
    co_return;
  }
  std::optional<SceneInfo> scene = co_await sceneById(*id);
  if (!*alive) co_return;
  if (!scene) {
    // The list may not hold the new scene yet: one more try.
    _container.invalidate(scenesProvider(_campaign.id()));
    scene = co_await sceneById(*id);
  }
  // The active scene may have changed while the list loaded. If the GM went on from B to C
  // meanwhile, B is dropped here and the follow queued for C makes the switch.
  if (scene && *alive && activeSceneId() == id) co_await switchTo(scene);
}

void SceneTableScreen::pulled(std::optional<QString> sceneId) {
  platform::detach(pulledRun(std::move(sceneId)), "Following the GM", {});
}

// Refreshes the campaigns on every table, then lets a player's table follow. Failing to follow
// ends the run quietly, without a notice.
QCoro::Task<> SceneTableScreen::pulledRun(std::optional<QString> sceneId) {
  _container.invalidate(campaignsProvider);
  if (isGm()) co_return;
  const std::shared_ptr<bool> alive = _alive;
  try {
    co_await follow();
  } catch (...) {
    co_return;
  }
  if (!sceneId || !*alive) co_return;
  const std::optional<SceneInfo>& shown = _sync->baseline();
  // Compared after the follow has ended, so the notice appears only if the table really shows the
  // scene the pull named. It also appears when the table was there already.
  if (shown && shown->id() == *sceneId) notice(QStringLiteral("The GM moved you to ") + shown->name());
}

// Both roles redraw, since the top bar depends on where the players are. Only a player's table
// then goes to the scene; the GM's stays on the one it shows.
void SceneTableScreen::activeSceneChanged() {
  if (!*_alive) return;
  rebuild();
  if (_prepGuide) _prepGuide->activeSceneChanged();
  if (!isGm()) platform::detach(follow(), "Following the GM", {});
}

void SceneTableScreen::changed(int change) {
  // The number is a CampaignChange that the constructor's connection cast to int, so any other
  // caller has to pass one of its values.
  const auto what = static_cast<CampaignChange>(change);
  if (what == CampaignChange::members) _container.invalidate(membersProvider(_campaign.id()));
  if (what == CampaignChange::scenes) platform::detach(scenesChanged(), "Reloading the scene", {});
  if (what == CampaignChange::tableRules) _notices->tableRulesChanged();
  if (what == CampaignChange::tableImages) _notices->tableImagesChanged();
  if (what == CampaignChange::content) {
    // Another user changed the campaign's content or its links: what shows it reads the service again.
    _container.invalidate(campaignEntriesProvider(_campaign.id()));
    _container.invalidate(contentProvider(ContentScope::ofCampaign(_campaign)));
    _container.invalidate(contentEntryProvider);
    _container.invalidate(homebrewLinksProvider(_campaign.id()));
  }
}

QCoro::Task<> SceneTableScreen::scenesChanged() {
  _container.invalidate(scenesProvider(_campaign.id()));
  // For a GM the refreshed list is all that is needed. A player's table also reloads the scene it
  // shows.
  if (isGm()) co_return;
  const std::optional<SceneInfo> shown = _sync->baseline();
  if (!shown) co_return;
  const std::shared_ptr<bool> alive = _alive;
  const std::optional<SceneInfo> scene = co_await sceneById(shown->id());
  if (!scene || !*alive || scene == _sync->baseline()) co_return;
  // switchTo() would return at once because the id has not changed, so the store and the baseline
  // are replaced here directly.
  _store->set(scene->toModel());
  co_await _sync->switchTo(scene);
  if (*alive) rebuild();
}

// Wraps movePlayersRun() so that a failure becomes a notice on the table and does not reach the
// caller. If the page has gone meanwhile, the failure is dropped.
QCoro::Task<> SceneTableScreen::movePlayersTo(SceneInfo scene) {
  const std::shared_ptr<bool> alive = _alive;
  try {
    co_await movePlayersRun(std::move(scene));
  } catch (...) {
    if (*alive) showError(std::current_exception());
  }
}

QCoro::Task<> SceneTableScreen::movePlayersRun(SceneInfo scene) {
  // The copy from opening time may be out of date, so the campaign's entry in the loaded list is
  // preferred. The old copy serves while the list has no value or lacks the campaign.
  Campaign campaign = _campaign;
  const auto& campaigns = _container.read(campaignsProvider);
  if (campaigns.value()) {
    for (const Campaign& listed : *campaigns.value()) {
      if (listed.id() == _campaign.id()) {
        campaign = listed;
        break;
      }
    }
  }
  const std::shared_ptr<bool> alive = _alive;
  const QString sceneId = scene.id();
  co_await _container.read(campaignsProvider.notifier()).setActiveScene(campaign, sceneId);
  if (!*alive) co_return;
  // Set only after the service call succeeded, so a failed move leaves the old answer. It lets
  // activeSceneId() name the new scene before the session has reported any, and rebuild() then
  // shows the change.
  _movedTo = sceneId;
  rebuild();
  if (_prepGuide) _prepGuide->activeSceneChanged();
}

}  // namespace app
