#include "vtt_app/tabletop/history/undo_entry.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

#include "tabletop_core/token_commit.h"

namespace app {

using tabletop::Drawing;
using tabletop::FogRegion;
using tabletop::GridConfiguration;
using tabletop::PlacedLight;
using tabletop::SpawnArea;
using tabletop::TokenField;
using tabletop::TokenModel;
using tabletop::Wall;

namespace {

template <class T>
using SharedChanges = base::Shared<ChangeMap<T>>;

// One walk over each map: `before`'s ids in order, then the ids only `after` has.
template <class T>
ChangeMap<T> changesBetween(const base::Shared<ThingMap<T>>& before, const base::Shared<ThingMap<T>>& after) {
  ChangeMap<T> changes;
  if (before.isSameAs(after)) return changes;
  for (const auto& [id, value] : *before) {
    const T* later = after->find(id);
    if (later == nullptr) {
      changes.put(id, ChangePair<T>(value, std::nullopt));
    } else if (!(*later == value)) {
      changes.put(id, ChangePair<T>(value, *later));
    }
  }
  for (const auto& [id, value] : *after) {
    if (!before->contains(id)) changes.put(id, ChangePair<T>(std::nullopt, value));
  }
  return changes;
}

// `first` followed by `next`: a pair both have runs from first's before to next's after at first's
// position, and drops out when it ends where it began; ids only next has follow in next's order.
template <class T>
ChangeMap<T> changesJoined(const ChangeMap<T>& first, const ChangeMap<T>& next) {
  if (next.empty()) return first;
  ChangeMap<T> joined;
  for (const auto& [id, pair] : first) {
    const ChangePair<T>* later = next.find(id);
    if (later == nullptr) {
      joined.put(id, pair);
    } else if (!(pair.before() == later->after())) {
      joined.put(id, ChangePair<T>(pair.before(), later->after()));
    }
  }
  for (const auto& [id, pair] : next) {
    if (!first.contains(id) && !(pair.before() == pair.after())) joined.put(id, pair);
  }
  return joined;
}

template <class T, class Same>
std::optional<ChangePair<T>> flagJoined(const std::optional<ChangePair<T>>& first,
                                        const std::optional<ChangePair<T>>& next, Same same) {
  if (!first) return next;
  if (!next) return first;
  if (same(*first->before(), *next->after())) return std::nullopt;
  return ChangePair<T>(first->before(), next->after());
}

// The inverse of every pair whose thing is now exactly as the change left it (an absent thing matches a
// deletion); `mayRestore` can still refuse to bring back a deleted one.
template <class T, class MayRestore>
ChangeMap<T> changesReverted(const ChangeMap<T>& changes, const ThingMap<T>& now, bool& partial,
                             MayRestore mayRestore) {
  ChangeMap<T> inverse;
  for (const auto& [id, pair] : changes) {
    const T* current = now.find(id);
    const bool unchanged = current == nullptr ? !pair.after() : pair.after() && *current == *pair.after();
    if (!unchanged || (!pair.after() && !mayRestore(*pair.before()))) {
      partial = true;
      continue;
    }
    inverse.put(id, ChangePair<T>(pair.after(), pair.before()));
  }
  return inverse;
}

// Whether `confirmed` agrees with `after` in every field that `before` and `after` share, that is, in
// everything the change left alone.
template <class T, class... Fields>
bool agreesWhereUntouched(const T& before, const T& after, const T& confirmed, Fields... fields) {
  return ((std::invoke(fields, before) != std::invoke(fields, after) ||
           std::invoke(fields, confirmed) == std::invoke(fields, after)) &&
          ...);
}

bool untouchedKept(const Drawing& b, const Drawing& a, const Drawing& c) {
  return agreesWhereUntouched(b, a, c, &Drawing::kind, &Drawing::points, &Drawing::color, &Drawing::width,
                              &Drawing::authorId, &Drawing::visibility, &Drawing::fill, &Drawing::text,
                              &Drawing::areaWidth);
}
bool untouchedKept(const FogRegion& b, const FogRegion& a, const FogRegion& c) {
  return agreesWhereUntouched(b, a, c, &FogRegion::operation, &FogRegion::shape);
}
bool untouchedKept(const Wall& b, const Wall& a, const Wall& c) {
  return agreesWhereUntouched(b, a, c, &Wall::a, &Wall::b, &Wall::sight, &Wall::move, &Wall::direction, &Wall::door,
                              &Wall::doorState);
}
bool untouchedKept(const PlacedLight& b, const PlacedLight& a, const PlacedLight& c) {
  return agreesWhereUntouched(b, a, c, &PlacedLight::position, &PlacedLight::bright, &PlacedLight::dim,
                              &PlacedLight::angle, &PlacedLight::rotation, &PlacedLight::enabled, &PlacedLight::color,
                              &PlacedLight::animation, &PlacedLight::darkness);
}
bool untouchedKept(const SpawnArea& b, const SpawnArea& a, const SpawnArea& c) {
  return agreesWhereUntouched(b, a, c, &SpawnArea::rect, &SpawnArea::name);
}

// A created thing ends at its confirmed value; a changed one only when that holds nobody else's edit.
template <class T>
ChangeMap<T> changesSettled(const ChangeMap<T>& changes, const ThingMap<T>& now) {
  ChangeMap<T> settled;
  for (const auto& [id, pair] : changes) {
    const T* confirmed = pair.after() ? now.find(id) : nullptr;
    if (confirmed != nullptr && (!pair.before() || untouchedKept(*pair.before(), *pair.after(), *confirmed))) {
      settled.put(id, ChangePair<T>(pair.before(), *confirmed));
    } else {
      settled.put(id, pair);
    }
  }
  return settled;
}

ChangeMap<TokenModel> tokensSettled(const ChangeMap<TokenModel>& changes, const ThingMap<TokenModel>& now) {
  ChangeMap<TokenModel> settled;
  for (const auto& [id, pair] : changes) {
    const TokenModel* confirmed = pair.after() ? now.find(id) : nullptr;
    if (confirmed == nullptr) {
      settled.put(id, pair);
    } else if (!pair.before()) {
      settled.put(id, ChangePair<TokenModel>(std::nullopt, *confirmed));
    } else {
      const std::vector<TokenField> touched = tabletop::changedTokenFields(*pair.before(), *pair.after());
      settled.put(id,
                  ChangePair<TokenModel>(pair.before(), tabletop::copyTokenFields(touched, *confirmed, *pair.after())));
    }
  }
  return settled;
}

bool hasField(const std::vector<TokenField>& fields, TokenField field) {
  return std::ranges::find(fields, field) != fields.end();
}

}  // namespace

bool sameGrid(const GridConfiguration& a, const GridConfiguration& b) {
  return a.visible() == b.visible() ? a == b : a == b.copyWith({.visible = a.visible()});
}

UndoEntry::UndoEntry(std::string label, UndoChanges changes, UndoDetails details)
    : UndoEntry(std::move(label), base::Shared<UndoChanges>(std::move(changes)),
                base::Shared<TokenPaths>(std::move(details.paths)), std::move(details.stepOf), details.at) {
  // The flag and the grid are never created or deleted, only changed.
  const UndoChanges& c = *_changes;
  if (c.fogEnabled && !(c.fogEnabled->before() && c.fogEnabled->after())) {
    throw base::ArgumentError("fogEnabled", "needs a before and an after");
  }
  if (c.grid && !(c.grid->before() && c.grid->after()))
    throw base::ArgumentError("grid", "needs a before and an after");
}

UndoEntry::UndoEntry(std::string label, base::Shared<UndoChanges> changes, base::Shared<TokenPaths> paths,
                     std::optional<std::set<std::string>> stepOf, std::optional<base::Timestamp> at)
    : _label(std::move(label)),
      _changes(std::move(changes)),
      _paths(std::move(paths)),
      _stepOf(std::move(stepOf)),
      _at(at) {}

UndoEntry UndoEntry::between(const TableThings& before, const TableThings& after, std::string label,
                             UndoDetails details) {
  UndoChanges changes{
      .tokens = changesBetween(before.sharedTokens(), after.sharedTokens()),
      .drawings = changesBetween(before.sharedDrawings(), after.sharedDrawings()),
      .fogRegions = changesBetween(before.sharedFogRegions(), after.sharedFogRegions()),
      .walls = changesBetween(before.sharedWalls(), after.sharedWalls()),
      .lights = changesBetween(before.sharedLights(), after.sharedLights()),
      .spawns = changesBetween(before.sharedSpawns(), after.sharedSpawns()),
  };
  if (before.fogEnabled() != after.fogEnabled()) {
    changes.fogEnabled = ChangePair<bool>(before.fogEnabled(), after.fogEnabled());
  }
  if (before.grid() && after.grid() && !sameGrid(*before.grid(), *after.grid())) {
    changes.grid = ChangePair<GridConfiguration>(before.grid(), after.grid());
  }
  std::erase_if(details.paths, [&](const auto& path) { return !changes.tokens.contains(path.first); });
  return UndoEntry(std::move(label), std::move(changes), std::move(details));
}

bool UndoEntry::isEmpty() const {
  const UndoChanges& c = *_changes;
  return c.tokens.empty() && c.drawings.empty() && c.fogRegions.empty() && c.walls.empty() && c.lights.empty() &&
         c.spawns.empty() && !c.fogEnabled && !c.grid;
}

UndoEntry UndoEntry::then(const UndoEntry& next) const {
  const UndoChanges& mine = *_changes;
  const UndoChanges& theirs = *next._changes;
  UndoChanges changes{
      .tokens = changesJoined(mine.tokens, theirs.tokens),
      .drawings = changesJoined(mine.drawings, theirs.drawings),
      .fogRegions = changesJoined(mine.fogRegions, theirs.fogRegions),
      .fogEnabled = flagJoined(mine.fogEnabled, theirs.fogEnabled, std::equal_to<>()),
      .walls = changesJoined(mine.walls, theirs.walls),
      .lights = changesJoined(mine.lights, theirs.lights),
      .spawns = changesJoined(mine.spawns, theirs.spawns),
      .grid = flagJoined(mine.grid, theirs.grid, sameGrid),
  };
  TokenPaths paths = *_paths;
  for (const auto& [id, path] : *next._paths) {
    auto [at, added] = paths.try_emplace(id, path);
    if (!added && !path.empty()) at->second.insert(at->second.end(), path.begin() + 1, path.end());
  }
  return UndoEntry(_label, base::Shared<UndoChanges>(std::move(changes)), base::Shared<TokenPaths>(std::move(paths)),
                   _stepOf, next._at ? next._at : _at);
}

UndoPlan UndoEntry::revert(const TableThings& now) const {
  const UndoChanges& mine = *_changes;
  bool partial = false;
  UndoChanges inverse;
  TokenPaths paths;

  for (const auto& [id, pair] : mine.tokens) {
    const TokenModel* current = now.tokens().find(id);
    if (!pair.before()) {
      if (current != nullptr && *current == *pair.after()) {
        inverse.tokens.put(id, ChangePair<TokenModel>(*current, std::nullopt));
      } else {
        partial = true;
      }
      continue;
    }
    if (!pair.after()) {
      if (current == nullptr) {
        inverse.tokens.put(id, ChangePair<TokenModel>(std::nullopt, pair.before()));
      } else {
        partial = true;
      }
      continue;
    }
    if (current == nullptr) {
      partial = true;
      continue;
    }
    const TokenModel& before = *pair.before();
    const TokenModel& after = *pair.after();
    std::vector<TokenField> fields = tabletop::changedTokenFields(before, after);
    // A death that cleared the conditions: undoing it brings them back and leaves the token dead.
    if (!before.dead() && after.dead() && hasField(fields, TokenField::conditions)) {
      std::erase(fields, TokenField::dead);
    }
    std::vector<TokenField> still;
    for (TokenField field : fields) {
      if (tabletop::sameTokenField(field, *current, after)) still.push_back(field);
    }
    if (still.size() < fields.size()) partial = true;
    if (still.empty()) continue;
    inverse.tokens.put(id, ChangePair<TokenModel>(*current, tabletop::copyTokenFields(still, before, *current)));
    if (hasField(still, TokenField::position)) {
      if (const auto path = _paths->find(id); path != _paths->end()) {
        paths.emplace(id, std::vector(path->second.rbegin(), path->second.rend()));
      }
    }
  }

  const auto always = [](const auto&) { return true; };
  inverse.drawings = changesReverted(mine.drawings, now.drawings(), partial, always);
  // A region comes back on top of the fog; where it meets a region that works the other way it would undo
  // that one too, so it stays out.
  inverse.fogRegions = changesReverted(mine.fogRegions, now.fogRegions(), partial, [&](const FogRegion& removed) {
    const tabletop::WorldRect& bounds = removed.shape().bounds();
    return std::ranges::none_of(now.fogRegions(), [&](const auto& item) {
      const FogRegion& region = item.second;
      return region.operation() != removed.operation() && region.shape().bounds().intersection(bounds).has_value();
    });
  });
  inverse.walls = changesReverted(mine.walls, now.walls(), partial, always);
  inverse.lights = changesReverted(mine.lights, now.lights(), partial, always);
  inverse.spawns = changesReverted(mine.spawns, now.spawns(), partial, always);

  if (mine.fogEnabled) {
    if (now.fogEnabled() == *mine.fogEnabled->after()) {
      inverse.fogEnabled = ChangePair<bool>(mine.fogEnabled->after(), mine.fogEnabled->before());
    } else {
      partial = true;
    }
  }
  if (mine.grid) {
    if (now.grid() && sameGrid(*now.grid(), *mine.grid->after())) {
      inverse.grid = ChangePair<GridConfiguration>(now.grid(), mine.grid->before());
    } else {
      partial = true;
    }
  }
  return UndoPlan{UndoEntry(_label, std::move(inverse), {.paths = std::move(paths)}), partial};
}

UndoEntry UndoEntry::settledIn(const TableThings& now) const {
  const UndoChanges& mine = *_changes;
  UndoChanges settled{
      .tokens = tokensSettled(mine.tokens, now.tokens()),
      .drawings = changesSettled(mine.drawings, now.drawings()),
      .fogRegions = changesSettled(mine.fogRegions, now.fogRegions()),
      .fogEnabled = mine.fogEnabled,
      .walls = changesSettled(mine.walls, now.walls()),
      .lights = changesSettled(mine.lights, now.lights()),
      .spawns = changesSettled(mine.spawns, now.spawns()),
      .grid = mine.grid,
  };
  return UndoEntry(_label, base::Shared<UndoChanges>(std::move(settled)), _paths, _stepOf, _at);
}

std::string UndoEntry::toString() const { return "UndoEntry(" + _label + ")"; }

bool operator==(const UndoEntry& a, const UndoEntry& b) {
  return a._label == b._label && a._changes == b._changes && a._paths == b._paths && a._stepOf == b._stepOf &&
         a._at == b._at;
}

std::ostream& operator<<(std::ostream& out, const UndoEntry& entry) { return out << entry.toString(); }

}  // namespace app
