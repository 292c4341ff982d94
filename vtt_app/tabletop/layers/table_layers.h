#pragma once
// The GM's private view of the table: which layer rows show, which placed-thing rows are locked, the one
// row the GM works on alone, how overhead props look and how the GM sees fog. It changes nothing on the
// scene and nothing players see. It lives in the device's table settings, is saved at once on every
// change, and reads itself again whenever its keys change under it (the settings file is restored after
// the view is made), telling its listeners only when the view really changed.
//
//   TableLayers layers(settings);
//   platform::Subscription h = layers.listen([&] { apply(layers.picks()); });
//   layers.toggle(LayerRow::walls);   // saves "layers.eyes", tells the listeners once
//
// Saved values of any shape read back without a failure: unknown names are skipped and unknown enum
// values fall back to the defaults. Runs on the UI thread.
#include <optional>
#include <set>
#include <string_view>

#include "platform/state/change_notice.h"
#include "tabletop_core/scene_hit.h"
#include "vtt_app/tabletop/layers/layer_row.h"
#include "vtt_app/tabletop/settings/table_settings.h"

namespace app {

// How props on the overhead layer look to the GM.
enum class OverheadView { dimmed, solid, hidden };
// How the GM sees fog and darkness.
enum class FogShow { dimmed, players, off };

// The saved names ("dimmed") and the labels of the layers panel ("As players see").
std::string_view overheadViewName(OverheadView view);
std::string_view overheadViewLabel(OverheadView view);
std::string_view fogShowName(FogShow show);
std::string_view fogShowLabel(FogShow show);

// The five fields of the view.
struct LayerView {
  std::set<LayerRow> shown = {LayerRow::tokens, LayerRow::props, LayerRow::drawings, LayerRow::map, LayerRow::grid};
  std::set<LayerRow> locked = {};
  std::optional<LayerRow> focus = std::nullopt;
  OverheadView overhead = OverheadView::dimmed;
  FogShow fog = FogShow::dimmed;

  friend bool operator==(const LayerView&, const LayerView&) = default;
};

class TableLayers {
 public:
  explicit TableLayers(TableSettings& settings);
  TableLayers(const TableLayers&) = delete;
  TableLayers& operator=(const TableLayers&) = delete;

  const LayerView& view() const { return _view; }
  const std::set<LayerRow>& shownRows() const { return _view.shown; }
  const std::set<LayerRow>& lockedRows() const { return _view.locked; }
  std::optional<LayerRow> focus() const { return _view.focus; }
  OverheadView overhead() const { return _view.overhead; }
  FogShow fog() const { return _view.fog; }

  // Fog shows unless the fog view is off; whether fog is among the shown rows does not matter.
  bool shows(LayerRow row) const;
  bool locked(LayerRow row) const { return _view.locked.contains(row); }
  // A placed-thing row other than the working row, while one is set.
  bool dimmed(LayerRow row) const;
  // What a click or a box may pick: each placed-thing row that is shown and is the working row, or, with
  // none set, is not locked.
  std::set<tabletop::PickKind> picks() const;
  // The view differs from the plain default; showing the guide rows (walls, lights, spawns) is no change.
  bool changed() const;

  // Each change saves the whole view and tells the listeners once; one that changes nothing does neither.
  // For fog, shown sets the fog view to dimmed and hidden to off.
  void setShown(LayerRow row, bool shown);
  void toggle(LayerRow row);
  // Only the placed-thing rows lock; any other row is ignored.
  void setLocked(LayerRow row, bool locked);
  // Only a placed-thing row can be the working row; any other row is ignored.
  void setFocus(std::optional<LayerRow> row);
  void toggleFocus(LayerRow row);
  void setOverhead(OverheadView view);
  void setFog(FogShow show);
  // Every row but fog shown, nothing locked, no working row, overhead and fog dimmed.
  void showAll();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;
  // Stops following the settings and ends the listeners.
  void dispose();

 private:
  void recall();
  void migrate();
  LayerView read() const;
  void change(LayerView next);
  void save();

  TableSettings& _settings;
  LayerView _view;
  // True while this object writes its own keys, so that its writes do not read themselves back.
  bool _quiet = false;
  bool _disposed = false;
  platform::Subscription _following;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
