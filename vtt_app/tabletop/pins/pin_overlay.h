#pragma once
// The view laid over the table for the book's area pins: the tooltip of the pin the pointer rests on
// (after 400 ms; it follows the pin when the pin changes under it, as on a reveal) and the GM's pin menu, opened where the pin was right-clicked. It lets every press
// through to the table; only the menu, in the window's overlay, takes the pointer.
//
//   auto* pinView = new PinOverlay(game.pins(), game.tabletopCamera(),
//                                  [this](const tabletop::MapPin& pin, PinAction action) { pinAction(pin, action); },
//                                  tableView);   // fills the table view and follows its size
//   ...
//   pinView->dispose();   // with the table: no listener, timer or menu stays behind
//
// The table view must sit inside a page stack route, whose overlay holds the menu.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/state/clock.h"
#include "platform/state/subscription.h"
#include "tabletop_core/map_pin.h"

namespace app {

class BrindleMenuAnchor;
class TablePins;
class TabletopCamera;
struct PinMenuRequest;

// The GM's choices in the pin menu.
enum class PinAction { reveal, open, remove };

// "<key> · <title>", and for the GM what the players see of the pin.
QString tooltipFor(const tabletop::MapPin& pin, bool gm);

// The tooltip's box: one line of text on the theme's tooltip colour.
class PinTooltip final : public QWidget {
  Q_OBJECT

 public:
  explicit PinTooltip(QString text, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

class PinOverlay final : public QWidget {
  Q_OBJECT

 public:
  using OnAction = std::function<void(const tabletop::MapPin& pin, PinAction action)>;

  static constexpr std::chrono::milliseconds tooltipDelay{400};

  // `parent`, when given, is the table view it covers. `clock` runs the tooltip's delay (null: the
  // system's).
  PinOverlay(TablePins& pins, const TabletopCamera& camera, OnAction onAction, QWidget* parent = nullptr,
             std::shared_ptr<platform::Clock> clock = nullptr);
  ~PinOverlay() override;

  // Stops listening, cancels the tooltip's delay and a pending menu, and closes what is shown.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // The tooltip shown now, or null.
  PinTooltip* tooltip() const { return _tooltip; }
  // The menu of the last request, open or not; null before the first.
  BrindleMenuAnchor* menu() const { return _menu; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void hoveredChanged(const std::optional<std::string>& id);
  void showTooltip(const std::string& id);
  void hideTooltip();
  void menuRequested(const PinMenuRequest& request);
  void openMenu(const tabletop::MapPin& pin, QPoint at);

  TablePins& _pins;
  const TabletopCamera& _camera;
  OnAction _onAction;
  std::shared_ptr<platform::Clock> _clock;
  platform::Timer _tooltipDelay;
  QPointer<PinTooltip> _tooltip;
  std::string _tooltipPin;  // the pin the shown tooltip tells of
  // The invisible 1 × 1 box the menu opens from, and the menu of the last request.
  QWidget* _anchor = nullptr;
  BrindleMenuAnchor* _menu = nullptr;  // a child of the box, deleted only here
  // Counts the requests, so that a menu waiting for its frame yields to a newer request or to dispose.
  int _requests = 0;
  bool _disposed = false;
  platform::Subscription _hoverListening;
  platform::Subscription _menuListening;
  platform::Subscription _pinsListening;
};

}  // namespace app
