#pragma once
// The spawn areas of the scene on show and the small shared state around them that the spawn tool, the
// spawn layer and panel, token placement and the table's drop target read and write. On a live table the
// spawn-area sync publishes `areas`, and every edit leaves through `commit`, which hands it to the host's
// handler; a table without a host applies edits to `areas` itself.
//
//   TableSpawns spawns;
//   spawns.onCommit = [&](const SpawnAreaEdit& edit) { undo.spawnEdit(edit); };
//   spawns.commit(SpawnAreaAdd({area}));
//   bool here = spawns.allows(point, [](WorldPoint) { return false; });
//
// Everything runs on the UI thread; notifications are synchronous.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/state/observable_value.h"
#include "tabletop_core/spawn_area.h"
#include "tabletop_core/spawn_area_edit.h"
#include "tabletop_core/world_point.h"

namespace app {

class TableSpawns {
 public:
  // Names set through `rename` are at most this many UTF-16 code units.
  static constexpr qsizetype maxNameLength = 40;

  TableSpawns();
  TableSpawns(const TableSpawns&) = delete;
  TableSpawns& operator=(const TableSpawns&) = delete;

  // In drawing order (later ones on top), the order of the panel's rows and of unnamed areas' numbers.
  platform::ObservableValue<tabletop::SpawnAreaList>& areas() { return _areas; }
  const platform::ObservableValue<tabletop::SpawnAreaList>& areas() const { return _areas; }
  // Cleared when its area goes.
  platform::ObservableValue<std::optional<std::string>>& selectedId() { return _selectedId; }
  platform::ObservableValue<std::optional<std::string>>& highlightId() { return _highlightId; }
  // True while a character token is dragged from the party rail to be placed.
  platform::ObservableValue<bool>& placing() { return _placing; }
  // Whether a hovering token drop may land; none when unknown.
  platform::ObservableValue<std::optional<bool>>& dropAllowed() { return _dropAllowed; }

  // The host's handler of every edit; none applies edits here.
  std::function<void(const tabletop::SpawnAreaEdit&)> onCommit;

  // To the host's handler when there is one, else applied to `areas`.
  void commit(const tabletop::SpawnAreaEdit& edit);
  // With no areas, `fallback(point)`; else whether an area contains the point, edges included.
  bool allows(tabletop::WorldPoint point, const std::function<bool(tabletop::WorldPoint)>& fallback) const;
  // The first area with the id; none for none.
  std::optional<tabletop::SpawnArea> byId(const std::optional<std::string>& id) const;
  std::optional<tabletop::SpawnArea> selectedArea() const { return byId(_selectedId.value()); }
  // The area's label at the place of the first area with its id, or after the last when it has none.
  std::string labelOf(const tabletop::SpawnArea& area) const;
  // The trimmed text (blank: no name) fitted with `fitName`; commits an update unless the name stays.
  void rename(const tabletop::SpawnArea& area, const QString& text);
  // At most `maxNameLength` code units: a longer text is cut to the whole user-perceived characters that
  // fit, then loses its trailing white space.
  static QString fitName(const QString& text);

  // Stops following `areas`; from then on `alive` reads false.
  void dispose();
  // Expires with the object and reads false once it is disposed, so that work scheduled for later (a name
  // saved after its panel went) can tell whether the spawns still take edits.
  std::weak_ptr<const bool> alive() const { return _alive; }

 private:
  // Clears the selection and the highlight when their area is gone.
  void dropGone();

  platform::ObservableValue<tabletop::SpawnAreaList> _areas{tabletop::SpawnAreaList()};
  platform::ObservableValue<std::optional<std::string>> _selectedId{std::nullopt};
  platform::ObservableValue<std::optional<std::string>> _highlightId{std::nullopt};
  platform::ObservableValue<bool> _placing{false};
  platform::ObservableValue<std::optional<bool>> _dropAllowed{std::nullopt};
  platform::Subscription _following;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
