#pragma once
// One undoable change of a scene as before/after pairs per id, and the plan that reverts it against the
// scene as it is now. Other users keep editing while an entry waits on the undo list, so a revert puts back
// only what still stands as this change left it, and says when some of it could not be put back.
//
//   UndoEntry moved = UndoEntry::between(before, after, "Move Goblin", {.paths = commit.paths()});
//   moved = moved.settledIn(confirmed);                 // once the service acknowledged it
//   UndoPlan plan = moved.revert(TableThings(...now));  // plan.entry is sent; plan.partial tells the user
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/shared.h"
#include "base/timestamp.h"
#include "tabletop_core/world_point.h"
#include "vtt_app/tabletop/history/table_things.h"
#include "vtt_app/tabletop/history/thing_map.h"

namespace app {

// A thing's value before and after a change: no before for a creation, no after for a deletion.
template <class T>
class ChangePair {
 public:
  // Throws base::ArgumentError "A change pair needs a before or an after".
  ChangePair(std::optional<T> before, std::optional<T> after) : _before(std::move(before)), _after(std::move(after)) {
    if (!_before && !_after) throw base::ArgumentError("A change pair needs a before or an after");
  }

  const std::optional<T>& before() const { return _before; }
  const std::optional<T>& after() const { return _after; }

  friend bool operator==(const ChangePair&, const ChangePair&) = default;

 private:
  std::optional<T> _before;
  std::optional<T> _after;
};

template <class T>
using ChangeMap = ThingMap<ChangePair<T>>;

using TokenPaths = std::map<std::string, std::vector<tabletop::WorldPoint>, std::less<>>;

// Two grids are the same when they differ at most in whether the lines are shown: showing or hiding the
// grid is no grid change for undo.
bool sameGrid(const tabletop::GridConfiguration& a, const tabletop::GridConfiguration& b);

// The changes of an entry, each kind empty unless given.
struct UndoChanges {
  ChangeMap<tabletop::TokenModel> tokens = {};
  ChangeMap<tabletop::Drawing> drawings = {};
  ChangeMap<tabletop::FogRegion> fogRegions = {};
  std::optional<ChangePair<bool>> fogEnabled = std::nullopt;
  ChangeMap<tabletop::Wall> walls = {};
  ChangeMap<tabletop::PlacedLight> lights = {};
  ChangeMap<tabletop::SpawnArea> spawns = {};
  std::optional<ChangePair<tabletop::GridConfiguration>> grid = std::nullopt;

  friend bool operator==(const UndoChanges&, const UndoChanges&) = default;
};

// What an entry knows besides its changes.
struct UndoDetails {
  // Token id → the points the moved token passed, start first.
  TokenPaths paths = {};
  // Set when the change was one arrow-key step of exactly these tokens; such steps merge in the history.
  std::optional<std::set<std::string>> stepOf = std::nullopt;
  // When the change was handed over.
  std::optional<base::Timestamp> at = std::nullopt;
};

struct UndoPlan;

class UndoEntry {
 public:
  // Throws base::ArgumentError "fogEnabled" or "grid" "needs a before and an after" for a pair with one side.
  explicit UndoEntry(std::string label, UndoChanges changes = {}, UndoDetails details = {});

  // The change from one snapshot to another: a pair for every id whose value differs (in `before`'s order,
  // then the ids only `after` has), the fog flag when it flipped, the grid unless the two are the same grid
  // or either has none. Paths are kept only for tokens that have a pair.
  static UndoEntry between(const TableThings& before, const TableThings& after, std::string label,
                           UndoDetails details = {});

  const std::string& label() const { return _label; }
  const ChangeMap<tabletop::TokenModel>& tokens() const { return _changes->tokens; }
  const ChangeMap<tabletop::Drawing>& drawings() const { return _changes->drawings; }
  const ChangeMap<tabletop::FogRegion>& fogRegions() const { return _changes->fogRegions; }
  const std::optional<ChangePair<bool>>& fogEnabled() const { return _changes->fogEnabled; }
  const ChangeMap<tabletop::Wall>& walls() const { return _changes->walls; }
  const ChangeMap<tabletop::PlacedLight>& lights() const { return _changes->lights; }
  const ChangeMap<tabletop::SpawnArea>& spawns() const { return _changes->spawns; }
  const std::optional<ChangePair<tabletop::GridConfiguration>>& grid() const { return _changes->grid; }
  const TokenPaths& paths() const { return *_paths; }
  const std::optional<std::set<std::string>>& stepOf() const { return _stepOf; }
  const std::optional<base::Timestamp>& at() const { return _at; }

  // No pair of any kind (paths alone do not count).
  bool isEmpty() const;

  // This change followed by `next` as one: a thing both touch runs from this before to next's after, and
  // drops out when that ends where it began; paths join. Label and step set stay this entry's; the time is
  // next's when it has one.
  UndoEntry then(const UndoEntry& next) const;

  // The inverse to send against the scene as it is now. Tokens go back field by field, only in the fields
  // this change touched that still hold its values; everything else goes back only while it is exactly as
  // this change left it. A removed fog region comes back (on top) only where it meets no region now in the
  // fog that works the other way, so it never uncovers or covers what someone drew since. Whatever is left
  // out makes the plan partial.
  UndoPlan revert(const TableThings& now) const;

  // This entry ending at the values the service confirmed, for what this change itself touched: a changed
  // token takes from `now` only the fields its pair changed; any other changed thing takes its `now` value
  // only when that agrees with the sent one in everything the change left alone, so another user's edit
  // that landed first never becomes part of this entry. Created things take their `now` value; deletions
  // and things missing from `now` stay as sent.
  UndoEntry settledIn(const TableThings& now) const;

  // "UndoEntry(Move Goblin)"
  std::string toString() const;

  friend bool operator==(const UndoEntry& a, const UndoEntry& b);

 private:
  UndoEntry(std::string label, base::Shared<UndoChanges> changes, base::Shared<TokenPaths> paths,
            std::optional<std::set<std::string>> stepOf, std::optional<base::Timestamp> at);

  std::string _label;
  base::Shared<UndoChanges> _changes;
  base::Shared<TokenPaths> _paths;
  std::optional<std::set<std::string>> _stepOf;
  std::optional<base::Timestamp> _at;
};

// How to revert an entry now: the inverse entry to apply, and whether some of the change could not be
// reverted because it was changed again since.
struct UndoPlan {
  UndoEntry entry;
  bool partial = false;
};

std::ostream& operator<<(std::ostream& out, const UndoEntry& entry);

}  // namespace app
