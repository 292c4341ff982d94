#pragma once
// The GM's preparation checklist of a scene: its steps, each judged from the scene itself (its map, grid,
// walls, light, tokens and fog), the table's spawn areas, whether the players are here, and the few hand
// confirmations of the scene's `PrepRecord`. So a step ticks itself off however the GM does the work.
//
//   PrepGuide guide = PrepGuide::of(hasPlayers, hasSpawnAreas, playersHere, record, scene);
//   if (const PrepGuideStep* next = guide.current()) show(prepStepInfo(next->id).label);
#include <QString>
#include <optional>
#include <vector>

#include "vtt_app/scenes/prep_guide/prep_guide_store.h"

namespace tabletop {
class SceneModel;
}

namespace app {

enum class PrepStepId { map, grid, discovery, walls, light, start, reveal, startOptional, monsters, view, move };

struct PrepStepInfo {
  QString label;
  QString help;
  // The table tool its "Show me" activates.
  std::optional<QString> tool;
  // The reminder shown while the GM works on the step elsewhere.
  std::optional<QString> line;
};

const PrepStepInfo& prepStepInfo(PrepStepId id);
// The step's name in keys: "map", "grid", … "startOptional", … "move".
QString prepStepName(PrepStepId id);

struct PrepGuideStep {
  bool done = false;
  PrepStepId id = PrepStepId::map;
  bool optional = false;

  friend bool operator==(const PrepGuideStep&, const PrepGuideStep&) = default;
};

class PrepGuide {
 public:
  // The scene's way of discovery as the guide reads it: vision or fog from the scene; everything only once
  // the record says it was chosen, since a plain new scene looks like it too; else none.
  static std::optional<PrepDiscovery> discoveryOf(const tabletop::SceneModel& scene, const PrepRecord& record);
  static PrepGuide of(bool hasPlayers, bool hasSpawnAreas, bool playersHere, const PrepRecord& record,
                      const tabletop::SceneModel& scene);

  PrepGuide(std::optional<PrepDiscovery> discovery, std::vector<PrepGuideStep> steps)
      : _discovery(discovery), _steps(std::move(steps)) {}

  std::optional<PrepDiscovery> discovery() const { return _discovery; }
  const std::vector<PrepGuideStep>& steps() const { return _steps; }

  const PrepGuideStep* step(PrepStepId id) const;
  // 1-based.
  std::optional<int> numberOf(PrepStepId id) const;
  // The first step neither done nor optional.
  const PrepGuideStep* current() const;
  bool finished() const { return _discovery.has_value() && !current(); }
  // The required steps; none until a discovery is chosen.
  std::optional<int> count() const;
  int countDone() const;

  friend bool operator==(const PrepGuide&, const PrepGuide&) = default;

 private:
  std::optional<PrepDiscovery> _discovery;
  std::vector<PrepGuideStep> _steps;
};

}  // namespace app
