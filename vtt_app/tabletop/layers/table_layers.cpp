/*
 * Holds the GM's layer view in memory and keeps it in step with the table settings in both
 * directions. Setters edit a copy and hand it to change, which stores it, saves it and then tells
 * the listeners. Changes from outside come through recall, which first moves old keys to the new
 * ones, then reads the whole view and tells the listeners only if it differs. Both paths share the
 * _quiet flag, which keeps the object's own writes from starting another recall.
 */
#include "vtt_app/tabletop/layers/table_layers.h"

#include <QStringList>
#include <array>

#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace app {

namespace {

// Names are looked up by walking this list, so a row left out of it could be saved but not read
// back.
constexpr std::array<LayerRow, 9> allLayerRows = {LayerRow::tokens, LayerRow::props,  LayerRow::drawings,
                                                  LayerRow::map,    LayerRow::grid,   LayerRow::walls,
                                                  LayerRow::lights, LayerRow::spawns, LayerRow::fog};
constexpr std::array<LayerRow, 3> placedLayerRows = {LayerRow::tokens, LayerRow::props, LayerRow::drawings};

// The match is exact and case-sensitive: "tokens" names a row, "Tokens" none.
std::optional<LayerRow> layerRowNamed(const QString& name) {
  for (LayerRow row : allLayerRows) {
    if (name == QLatin1StringView(layerRowName(row).data(), static_cast<qsizetype>(layerRowName(row).size()))) {
      return row;
    }
  }
  return std::nullopt;
}

// The rows a saved list names, skipping parts that name none (empty parts, stray commas, unknown words).
std::set<LayerRow> layerRowsIn(const QString& text) {
  // A set, so a name given twice counts once: "walls,,tokens,walls" gives tokens and walls.
  std::set<LayerRow> rows;
  for (const QString& part : text.split(QLatin1Char(','))) {
    if (const std::optional<LayerRow> row = layerRowNamed(part)) rows.insert(*row);
  }
  return rows;
}

// The set is walked in enum order, so equal sets give the same text in whatever order their rows
// were added.
QString layerRowsText(const std::set<LayerRow>& rows) {
  QStringList names;
  for (LayerRow row : rows)
    names << QString::fromUtf8(layerRowName(row).data(), static_cast<qsizetype>(layerRowName(row).size()));
  return names.join(QLatin1Char(','));
}

QString layerViewText(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// An absent value and an unknown name both give the first entry, so the order of the array passed
// in decides the default.
template <class Enum, std::size_t N>
Enum layerEnumNamed(const std::optional<QString>& text, const std::array<Enum, N>& values,
                    std::string_view (*nameOf)(Enum)) {
  if (text) {
    for (Enum value : values) {
      if (*text == layerViewText(nameOf(value))) return value;
    }
  }
  return values.front();  // the default is the first value
}

// In this list and the next, dimmed must stay first: it is the fallback and has to agree with the
// defaults of LayerView.
constexpr std::array<OverheadView, 3> overheadViews = {OverheadView::dimmed, OverheadView::solid, OverheadView::hidden};
constexpr std::array<FogShow, 3> fogShows = {FogShow::dimmed, FogShow::players, FogShow::off};

}  // namespace

std::string_view overheadViewName(OverheadView view) {
  switch (view) {
    case OverheadView::dimmed:
      return "dimmed";
    case OverheadView::solid:
      return "solid";
    case OverheadView::hidden:
      return "hidden";
  }
  return "";
}

std::string_view overheadViewLabel(OverheadView view) {
  switch (view) {
    case OverheadView::dimmed:
      return "Dimmed";
    case OverheadView::solid:
      return "Solid";
    case OverheadView::hidden:
      return "Hidden";
  }
  return "";
}

std::string_view fogShowName(FogShow show) {
  switch (show) {
    case FogShow::dimmed:
      return "dimmed";
    case FogShow::players:
      return "players";
    case FogShow::off:
      return "off";
  }
  return "";
}

std::string_view fogShowLabel(FogShow show) {
  switch (show) {
    case FogShow::dimmed:
      return "Dimmed";
    case FogShow::players:
      return "As players see";
    case FogShow::off:
      return "Off";
  }
  return "";
}

TableLayers::TableLayers(TableSettings& settings) : _settings(settings) {
  // The callback holds this object, so dispose cancels the subscription. The settings are kept by
  // reference and must outlive the object.
  _following = _settings.listen([this] { recall(); });
  recall();
}

bool TableLayers::shows(LayerRow row) const {
  if (row == LayerRow::fog) return _view.fog != FogShow::off;
  return _view.shown.contains(row);
}

bool TableLayers::dimmed(LayerRow row) const { return isPlacedRow(row) && _view.focus && *_view.focus != row; }

std::set<tabletop::PickKind> TableLayers::picks() const {
  std::set<tabletop::PickKind> kinds;
  for (LayerRow row : placedLayerRows) {
    if (!shows(row)) continue;
    // A working row overrides the locks. With tokens and props shown and tokens locked, no working
    // row gives props alone; with tokens as the working row, tokens alone can be picked in spite
    // of the lock.
    if (_view.focus ? *_view.focus != row : locked(row)) continue;
    // Each placed row has a pick kind, so the optional is never empty here.
    kinds.insert(*pickKindOf(row));
  }
  return kinds;
}

bool TableLayers::changed() const {
  for (LayerRow row : {LayerRow::tokens, LayerRow::props, LayerRow::drawings, LayerRow::map, LayerRow::grid}) {
    if (!shows(row)) return true;
  }
  return !_view.locked.empty() || _view.focus || _view.overhead != OverheadView::dimmed || _view.fog != FogShow::dimmed;
}

void TableLayers::setShown(LayerRow row, bool shown) {
  // The setters work on a copy, so that change can compare it with the current view and drop an
  // edit that alters nothing.
  LayerView next = _view;
  if (row == LayerRow::fog) {
    next.fog = shown ? FogShow::dimmed : FogShow::off;
  } else if (shown) {
    next.shown.insert(row);
  } else {
    next.shown.erase(row);
  }
  change(std::move(next));
}

// Fog does not return to its earlier look: from players, one toggle gives off and the next gives
// dimmed.
void TableLayers::toggle(LayerRow row) { setShown(row, !shows(row)); }

void TableLayers::setLocked(LayerRow row, bool locked) {
  if (!isPlacedRow(row)) return;
  LayerView next = _view;
  if (locked) {
    next.locked.insert(row);
  } else {
    next.locked.erase(row);
  }
  change(std::move(next));
}

void TableLayers::setFocus(std::optional<LayerRow> row) {
  // An ignored row leaves the current working row as it is; only an empty value clears it.
  if (row && !isPlacedRow(*row)) return;
  LayerView next = _view;
  next.focus = row;
  change(std::move(next));
}

void TableLayers::toggleFocus(LayerRow row) {
  // The current working row is cleared, while another placed row takes over directly.
  setFocus(_view.focus == row ? std::nullopt : std::optional<LayerRow>(row));
}

void TableLayers::setOverhead(OverheadView view) {
  LayerView next = _view;
  next.overhead = view;
  change(std::move(next));
}

void TableLayers::setFog(FogShow show) {
  LayerView next = _view;
  next.fog = show;
  change(std::move(next));
}

void TableLayers::showAll() {
  // A new view already has no locks, no working row and both looks dimmed; only the guide rows
  // must be added to its shown rows. Fog is not listed because its own field decides whether it
  // shows.
  LayerView next;
  next.shown = {LayerRow::tokens, LayerRow::props, LayerRow::drawings, LayerRow::map,
                LayerRow::grid,   LayerRow::walls, LayerRow::lights,   LayerRow::spawns};
  change(std::move(next));
}

platform::Subscription TableLayers::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

void TableLayers::dispose() {
  // Setters called after this still change and save the view, but no listener is told.
  _disposed = true;
  _following.cancel();
}

void TableLayers::change(LayerView next) {
  if (next == _view) return;
  // The view is stored and saved before the notice, so a listener that reads either one finds the
  // new state.
  _view = std::move(next);
  save();
  if (!_disposed) _listeners.notify();
}

void TableLayers::save() {
  // The view goes out as five separate writes. If a notice from the first one reached recall, it
  // would read one new key with four old ones and put that mixture into _view, which the remaining
  // writes would then save.
  _quiet = true;
  _settings.set(table_keys::layersEyes, layerRowsText(_view.shown));
  _settings.set(table_keys::layersLocks, layerRowsText(_view.locked));
  // No working row is written as no value, which read takes as none.
  _settings.set(table_keys::layersFocus,
                _view.focus ? std::optional<QString>(layerViewText(layerRowName(*_view.focus))) : std::nullopt);
  _settings.set(table_keys::layersOverhead, layerViewText(overheadViewName(_view.overhead)));
  _settings.set(table_keys::layersFog, layerViewText(fogShowName(_view.fog)));
  _quiet = false;
}

void TableLayers::recall() {
  if (_quiet) return;
  // The old keys are moved before reading, so that read needs to know only the new ones. The flag
  // covers these writes too, and is lowered again before the listeners are told.
  _quiet = true;
  migrate();
  _quiet = false;
  LayerView next = read();
  if (next == _view) return;
  _view = std::move(next);
  if (!_disposed) _listeners.notify();
}

// Older devices kept what could be picked and the overhead look under the select tool's keys.
void TableLayers::migrate() {
  if (const std::optional<QString> picks = _settings[table_keys::selectPicks]) {
    std::set<LayerRow> named;
    for (const QString& part : picks->split(QLatin1Char(','))) {
      const std::optional<LayerRow> row = layerRowNamed(part);
      if (row && isPlacedRow(*row)) named.insert(*row);
    }
    // The old list named what could be picked, so the locks are the placed rows it leaves out:
    // "tokens,props" locks drawings. Locks already saved under the new key win, and a list that
    // names no placed row is dropped rather than locking all three.
    if (!_settings[table_keys::layersLocks] && !named.empty()) {
      std::set<LayerRow> locks;
      for (LayerRow row : placedLayerRows) {
        if (!named.contains(row)) locks.insert(row);
      }
      _settings.set(table_keys::layersLocks, layerRowsText(locks));
    }
    // Cleared even when nothing was carried over, so the old value is not considered again at the
    // next recall.
    _settings.set(table_keys::selectPicks, std::nullopt);
  }
  if (const std::optional<QString> overhead = _settings[table_keys::selectOverhead]) {
    // Copied unchecked, since read turns an unknown name into the default.
    if (!_settings[table_keys::layersOverhead]) _settings.set(table_keys::layersOverhead, *overhead);
    _settings.set(table_keys::selectOverhead, std::nullopt);
  }
}

LayerView TableLayers::read() const {
  LayerView view;
  // An absent key keeps the default rows; a present one replaces them entirely, so a list without
  // a known name shows none of them.
  if (const std::optional<QString> eyes = _settings[table_keys::layersEyes]) view.shown = layerRowsIn(*eyes);
  if (const std::optional<QString> locks = _settings[table_keys::layersLocks]) {
    for (LayerRow row : layerRowsIn(*locks)) {
      // Saved text is held to the same rule as setLocked, and the working row below to that of
      // setFocus: only placed rows count.
      if (isPlacedRow(row)) view.locked.insert(row);
    }
  }
  if (const std::optional<QString> focus = _settings[table_keys::layersFocus]) {
    const std::optional<LayerRow> row = layerRowNamed(*focus);
    if (row && isPlacedRow(*row)) view.focus = row;
  }
  view.overhead = layerEnumNamed(_settings[table_keys::layersOverhead], overheadViews, overheadViewName);
  view.fog = layerEnumNamed(_settings[table_keys::layersFog], fogShows, fogShowName);
  return view;
}

}  // namespace app
