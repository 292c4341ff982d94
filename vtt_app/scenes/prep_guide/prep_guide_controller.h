#pragma once
// The GM's preparation guide at the table: follows the loaded scene, its spawn areas, the GM's "view as"
// and the active tool; decides on each new scene whether the guide shows; keeps each scene's record (done
// once the guide is finished); and runs the steps' "Show me". One per GM table, disposed with it.
//
//   auto guide = std::make_shared<PrepGuideController>(PrepGuideControllerOptions{.game = game, ...});
//   platform::Subscription s = guide->listen([&] { section->refresh(); });
//   guide->showMe(PrepStepId::grid);   // the align tool, and its drawer's reminder line
//
// Re-evaluating runs on every change of the scene store, each token move included: listeners are told only
// when what the views show changed (the guide, `shown`, the step under way or open, the light, the
// players), so the Scene tab does not rebuild on a token move.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/vision/scene_vision.h"
#include "vtt_app/scenes/prep_guide/prep_guide.h"
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"

namespace app {

class TabletopGame;

// A campaign member who is not a GM.
struct PrepPlayer {
  QString id;
  QString name;
  friend bool operator==(const PrepPlayer&, const PrepPlayer&) = default;
};

struct PrepGuideControllerOptions {
  // The campaign's active scene (the one the players are on), or none.
  std::function<std::optional<QString>()> activeSceneId;
  QString campaignId;
  TabletopGame& game;
  // The scenes made in this run of the app.
  std::shared_ptr<std::set<QString>> newScenes;
  // Shows a sidebar tab by its name, remembering it or not.
  std::function<void(const QString& tab, bool remember)> showTab;
  std::shared_ptr<PrepGuideStore> store;
};

class PrepGuideController {
 public:
  // Starts listening and reading the campaign's records.
  explicit PrepGuideController(PrepGuideControllerOptions options);
  PrepGuideController(const PrepGuideController&) = delete;
  PrepGuideController& operator=(const PrepGuideController&) = delete;
  ~PrepGuideController();

  TabletopGame& game() const { return _game; }
  // None without a loaded scene or without its record.
  std::optional<PrepGuide> guide() const;
  // The loaded scene's record, or none.
  const PrepRecord* record() const;
  bool recordsLoaded() const { return _state->records.has_value(); }
  // The guide is offered on the loaded scene.
  bool shown() const;
  // Always `shown`; the Scene tab rebuilds on it.
  const platform::ObservableValue<bool>& shownNotifier() const { return _shownNotifier; }
  // The step whose "Show me" was pressed, while it is in the guide and not done.
  std::optional<PrepStepId> underway() const;
  // The step the GM expanded, or none.
  std::optional<PrepStepId> openStep() const { return _openStep; }
  // The loaded scene's import brought walls or lights.
  bool imported() const;
  // Whether a reminder line belongs in a tool's drawer (`toolId`) or in the Library (`library`).
  bool showsLine(const std::optional<QString>& toolId, bool library = false) const;

  // The player the GM sees the table as, or none; writing it changes what the table shows.
  std::optional<QString> viewingAs() const;
  void setViewingAs(const std::optional<QString>& userId);
  const std::vector<PrepPlayer>& players() const { return _players; }
  void setPlayers(std::vector<PrepPlayer> players);
  // The campaign's scenes, handed to each write so deleted scenes' records go; no notification.
  void setSceneIds(std::optional<std::set<QString>> ids) { _sceneIds = std::move(ids); }

  // Expands the step, or folds it when it is the open one.
  void open(PrepStepId id);
  void close();
  // Brings the guide back on the loaded scene; nothing without a scene.
  void reopen();
  void choose(PrepDiscovery discovery);
  void confirmGrid();
  void confirmLight();
  void setLight(tabletop::SceneLight light);
  void showMe(PrepStepId id);
  void backToGuide();
  // A Universal VTT import was applied to the loaded scene.
  void importedMap(bool withWallsOrLights);
  void tabShown(const std::optional<QString>& tab);
  // The campaign's active scene changed, or the players were moved.
  void activeSceneChanged();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;
  // Stops listening; nothing is told or written from then on.
  void dispose();
  bool disposed() const { return _state->disposed; }

 private:
  struct State {
    bool disposed = false;
    std::optional<std::map<QString, PrepRecord>> records;
  };
  // What the views show; listeners are told when it changes.
  struct Shown {
    std::optional<PrepGuide> guide = std::nullopt;
    bool shown = false;
    std::optional<PrepStepId> underway = std::nullopt;
    std::optional<PrepStepId> openStep = std::nullopt;
    bool imported = false;
    std::optional<QString> viewingAs = std::nullopt;
    std::vector<PrepPlayer> players = {};
    std::optional<tabletop::SceneLight> light = std::nullopt;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  std::optional<QString> sceneId() const;
  void loaded(std::map<QString, PrepRecord> read);
  void decide();
  // Re-evaluates; tells the listeners when what they show changed, or always with `force`.
  void changed(bool force = false);
  void update(const std::function<PrepRecord(const PrepRecord&)>& change);
  void save();
  void notifyListeners();
  Shown shownNow() const;

  std::function<std::optional<QString>()> _activeSceneId;
  QString _campaignId;
  TabletopGame& _game;
  std::shared_ptr<std::set<QString>> _newScenes;
  std::function<void(const QString&, bool)> _showTab;
  std::shared_ptr<PrepGuideStore> _store;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::optional<std::set<QString>> _sceneIds;
  std::optional<QString> _decidedSceneId;
  bool _visible = false;
  std::vector<PrepPlayer> _players;
  std::optional<PrepStepId> _pendingStep;
  std::optional<PrepStepId> _openStep;
  bool _openStepWasDone = false;
  std::set<QString> _importedSceneIds;
  std::optional<Shown> _told;
  platform::ObservableValue<bool> _shownNotifier{false};
  mutable platform::ChangeNotice _changes;
  std::vector<platform::Subscription> _watching;
};

}  // namespace app
