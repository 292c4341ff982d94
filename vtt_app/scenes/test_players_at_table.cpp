// The live table's test players (SceneTableScreen): the GM's panel in the Scene tab, playing one over the
// table, and letting go of those the members list no longer holds.
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "platform/state/detached_task.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/map_panel.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/test_player_table.h"
#include "vtt_app/scenes/test_player_tables.h"
#include "vtt_app/scenes/test_players_panel.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app {

namespace {

std::vector<CampaignMember> testPlayersAmong(const std::vector<CampaignMember>& members) {
  std::vector<CampaignMember> test;
  std::copy_if(members.begin(), members.end(), std::back_inserter(test),
               [](const CampaignMember& member) { return member.test(); });
  return test;
}

}  // namespace

// Decided by the container and not by the screen: `TestPlayerTables::open` overrides
// `actingAsProvider` with a user id, which is how the same class tells a test player's table from
// the GM's.
bool SceneTableScreen::testPlayer() const { return _container.read(actingAsProvider).has_value(); }

std::vector<CampaignMember> SceneTableScreen::testPlayers() const {
  const auto& members = _container.read(membersProvider(_campaign.id()));
  // While the members list has no value, the answer is an empty list, the same as for a campaign
  // without test players.
  return members.value() ? testPlayersAmong(*members.value()) : std::vector<CampaignMember>();
}

std::optional<SceneInfo> SceneTableScreen::playersScene() const {
  const std::optional<QString> active = activeSceneId();
  if (!active) return std::nullopt;
  for (const SceneInfo& scene : sceneList()) {
    if (scene.id() == *active) return scene;
  }
  // An active id that is not in the scene list gives none, just like no active scene.
  return std::nullopt;
}

void SceneTableScreen::playTestPlayer(const CampaignMember& member) {
  // A test player's table is a `SceneTableScreen` as well, so the last check keeps one from being
  // opened inside another.
  if (!*_alive || !isGm() || testPlayer()) return;
  if (!_testPlayerTables) _testPlayerTables = std::make_unique<TestPlayerTables>(_campaign, _container);
  // The callbacks below can be called after this screen is gone; through the `QPointer` they then
  // answer with no scene or no members.
  QPointer<SceneTableScreen> self = this;
  TestPlayerTable::open(
      this, member,
      [self]() -> std::optional<SceneInfo> { return self ? self->playersScene() : std::nullopt; },
      *_testPlayerTables,
      [self] { return self ? self->testPlayers() : std::vector<CampaignMember>(); },
      _container.read(tableHooksProvider).testPlayerMenu);
}

void SceneTableScreen::forgetRemovedTestPlayers(const std::vector<CampaignMember>* members) {
  // A null list means the members are not known, which must not be taken for everyone having been
  // removed.
  if (!_testPlayerTables || !members) return;
  std::set<QString> present;
  for (const CampaignMember& member : *members) present.insert(member.userId());
  std::vector<QString> gone;
  for (const QString& id : _testPlayerTables->userIds()) {
    // With entries for ada and bram and a members list of the GM and bram, only ada's id lands in
    // `gone`.
    if (!present.contains(id)) gone.push_back(id);
  }
  if (gone.empty()) return;
  Route* own = Route::of(this);
  PageStack* stack = PageStack::of(this);
  // Whatever lies above the GM's table is popped before the entries are dropped, even a table of a
  // test player who stays a member. `forget` keeps the containers until `dispose`, so a page still
  // leaving the screen has its container.
  if (own && stack && stack->current() != own) {
    stack->popUntil([own](const Route& route) { return &route == own; });
  }
  for (const QString& id : gone) _testPlayerTables->forget(id);
}

namespace {

// The Scene tab's column, made again whenever the guide comes or goes, at the same scroll position.
class SceneTabColumn final : public QWidget {
 public:
  using Build = std::function<SidebarPanels*(std::vector<platform::Subscription>& held)>;

  SceneTabColumn(Build build, const platform::ObservableValue<bool>* shown) : _build(std::move(build)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Without a notifier the column is built once and never again.
    if (shown) _shownWatch = shown->listen([this](const bool&) { rebuild(); });
  }

 private:
  void rebuild() {
    // Read before the old column is let go; the first build has none and starts at 0.
    const int scrolled = _panels ? _panels->scrolled() : 0;
    if (_panels) {
      // The old column may hold the button whose press got here.
      _panels->hide();
      // Unparenting takes the old column out of the layout now, while `deleteLater` leaves the
      // object alive until control is back in the event loop, so a button inside it can finish its
      // press.
      _panels->setParent(nullptr);
      _panels->deleteLater();
    }
    // Ends the old column's listeners before `_build` fills the vector again; otherwise they would
    // add up with each rebuild.
    _held.clear();
    _panels = _build(_held);
    _panels->setParent(this);
    layout()->addWidget(_panels);
    _panels->show();
    _panels->scrollTo(scrolled);
  }

  Build _build;
  SidebarPanels* _panels = nullptr;
  std::vector<platform::Subscription> _held;
  platform::Subscription _shownWatch;
};

}  // namespace

QWidget* SceneTableScreen::sceneTabPanels() {
  const std::shared_ptr<PrepGuideController> guide = _prepGuide;
  return new SceneTabColumn([this](std::vector<platform::Subscription>& held) { return sceneTabColumn(held); },
                            guide ? &guide->shownNotifier() : nullptr);
}

SidebarPanels* SceneTableScreen::sceneTabColumn(std::vector<platform::Subscription>& held) {
  const QString campaignId = _campaign.id();
  platform::ProviderContainer& container = _container;
  const ErrorWording wording = container.read(tableErrorWordingProvider);
  QPointer<SceneTableScreen> self = this;
  auto* panel = new TestPlayersPanel(
      {.testPlayers = testPlayers(),
       .onAdd = [&container, campaignId]() -> QCoro::Task<> {
         co_await container.read(membersProvider(campaignId).notifier()).addTestPlayer();
       },
       .onPlay =
           [self](const CampaignMember& member) {
             if (self) self->playTestPlayer(member);
           },
       .onRemove = [&container, campaignId](const CampaignMember& member) -> QCoro::Task<> {
         co_await container.read(membersProvider(campaignId).notifier()).removeTestPlayer(member);
       },
       .describeError = wording});
  QPointer<TestPlayersPanel> shown = panel;
  // The subscription belongs to the column and ends with its next rebuild. It does not fire at
  // once because the panel was already given the current list, and an update without a value
  // leaves the last list showing.
  held.push_back(container.listen(
      membersProvider(campaignId),
      [shown](const platform::AsyncValue<std::vector<CampaignMember>>& members) {
        if (shown && members.value()) shown->setTestPlayers(testPlayersAmong(*members.value()));
      },
      platform::ListenOptions{.fireImmediately = false}));
  std::vector<QWidget*> panels;
  const std::shared_ptr<PrepGuideController> guide = _prepGuide;
  // Read at build time only; `SceneTabColumn` listens to the same notifier and calls this method
  // again when it changes.
  if (guide && guide->shown()) {
    panels.push_back(new PrepGuideSection(
        guide,
        [self] {
          if (!self) return;
          if (const std::optional<SceneInfo>& shown = self->shownScene()) {
            platform::detach(self->movePlayersTo(*shown), "Moving the players", {});
          }
        },
        _mapLoader));
  }
  if (_mapLoader) panels.push_back(new MapPanel(_mapLoader, _store));
  TabletopGame& game = *_game;
  DiscoveryAction choose = [&game](PrepDiscovery discovery) { chooseDiscovery(game, discovery); };
  // With a guide the choice goes through its controller, otherwise straight to the game. The guide
  // is captured as a shared pointer, so the panel keeps it alive.
  if (guide) choose = [guide](PrepDiscovery discovery) { guide->choose(discovery); };
  panels.push_back(new DiscoveryPanel(game, std::move(choose)));
  panels.push_back(new GridForPlayersPanel(game));
  panels.push_back(panel);
  return new SidebarPanels(std::move(panels), guide ? new PrepGuideReopen(guide) : nullptr);
}

}  // namespace app
