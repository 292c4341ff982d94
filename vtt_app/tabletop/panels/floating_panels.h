#pragma once
// The registry of the panels that float over one live table: character sheets (one per open sheet), the
// monster stat block, the initiative tracker and the dice. It keeps each panel's current place while the
// table is open, the z-order, the open sheets, and one remembered placement per kind in the table settings
// ("floating." + kind), so a panel reopens where the user left it, also after a restart and in another
// window size. A drag or resize changes only the current place; `settle` remembers it once at the end.
//
//   FloatingPanels panels(game.settings());
//   panels.openSheet("c1");                                  // floats the sheets, raises "sheet-c1"
//   FloatingRect r = panels.rectOf("sheet-c1", FloatingKind::sheet);
//
// Listeners hear of every change of what the floating layer draws; `revision` moves only when the set of
// floating panels changes (a sheet opened or closed, a kind floated or docked).
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "tabletop_core/floating_kind.h"
#include "tabletop_core/floating_place.h"
#include "vtt_app/tabletop/settings/table_settings.h"

namespace app {

class FloatingPanels {
 public:
  // Pixels kept free at the right edge by the table screen's rail; its sidebar adds `sidebarWidth`.
  static constexpr double railWidth = 56;
  static constexpr double sidebarWidth = 340;

  // `settings` must outlive the registry.
  explicit FloatingPanels(TableSettings& settings);
  FloatingPanels(const FloatingPanels&) = delete;
  FloatingPanels& operator=(const FloatingPanels&) = delete;

  // "sheet-" followed by the character id.
  static QString sheetId(const QString& characterId);

  // The size of the view the panels live in: 1280 × 800 until the layer lays out. Setting it notifies
  // nobody.
  const tabletop::ScreenSize& screen() const { return _screen; }
  void setScreen(const tabletop::ScreenSize& screen) { _screen = screen; }
  // What the table screen takes at the right edge; only the initiative tracker's first place uses it.
  double rightInset() const { return _rightInset; }
  void setRightInset(double inset) { _rightInset = inset; }

  // The kind's remembered placement: docked and without a position when nothing (or nothing readable) is
  // stored. Parses the stored text only when it changed since the last read.
  tabletop::FloatingPlace placeOf(tabletop::FloatingKind kind);
  bool floats(tabletop::FloatingKind kind) { return !placeOf(kind).docked(); }
  void setFloats(tabletop::FloatingKind kind, bool floats);

  // The character ids of the open sheets, in opening order.
  std::vector<QString> sheets() const { return _sheets; }
  // Opens the sheet once, floats the sheets and puts this one on top.
  void openSheet(const QString& characterId);
  void closeSheet(const QString& characterId);
  // Drops the panel's current place and its slot in the z-order.
  void forget(const QString& id);
  void raise(const QString& id);

  bool isCompact(const QString& id) const;
  // Narrows a sheet to its compact form or widens it back, keeping its top-right corner; other kinds have
  // no compact form. The new form is remembered for the kind.
  void toggleCompact(const QString& id, tabletop::FloatingKind kind);

  // Where to draw the panel; a panel seen for the first time is placed (a second sheet cascades from the
  // sheet below it) and put on top.
  tabletop::FloatingRect rectOf(const QString& id, tabletop::FloatingKind kind);
  // A drag or resize step: the rectangle, fitted to the view, becomes the current place. Not remembered.
  void moveTo(const QString& id, tabletop::FloatingKind kind, const tabletop::FloatingRect& rect);
  // The end of a drag or resize: remembers the current place for the kind (nothing when unchanged).
  void settle(const QString& id, tabletop::FloatingKind kind);

  // The panel's index in the z-order (bottom first); panels not in it count as above all others.
  int zOf(const QString& id) const;

  platform::ObservableValue<int> revision{0};
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;
  void dispose();

 private:
  struct Parsed {
    QString text;
    tabletop::FloatingPlace place;
  };

  tabletop::FloatingPlace firstPlace(const QString& id, tabletop::FloatingKind kind);
  tabletop::FloatingRect fallbackOf(tabletop::FloatingKind kind) const;
  void remember(tabletop::FloatingKind kind, const tabletop::FloatingPlace& place, bool notifyAfter = true);
  void settingsChanged();
  void notify();

  TableSettings& _settings;
  tabletop::ScreenSize _screen{1280, 800};
  double _rightInset = 0;
  std::vector<QString> _sheets;
  std::map<QString, tabletop::FloatingPlace> _places;
  std::vector<QString> _zOrder;  // bottom first
  std::array<std::optional<Parsed>, tabletop::floatingKinds.size()> _parsed;
  // What the registry last saw of each kind in the settings, to tell a restored placement from other keys.
  std::array<std::optional<QString>, tabletop::floatingKinds.size()> _textSeen;
  std::array<bool, tabletop::floatingKinds.size()> _floatsSeen{};
  bool _writing = false;
  bool _disposed = false;
  platform::Subscription _settingsListening;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
