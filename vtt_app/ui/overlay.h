#pragma once
// The overlay: one layer above every route of a page stack for menus, popovers and toasts. Each entry is a
// widget sized to what it draws (its shadow included); presses outside the entries go through to the page
// under them. An entry may ask to hear of presses outside itself and the widgets that count with it (its
// anchor), and of Esc pressed while the focus is inside it.
//
//   overlay->insert(panel, {.tapRegion = {anchor}, .onOutsidePress = [this] { close(); },
//                           .onEscape = [this] { close(); return true; }});
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace app {

struct OverlayEntry {
  // Widgets that count as inside the entry for outside presses, besides the entry itself.
  std::vector<QPointer<QWidget>> tapRegion = {};
  // Called on a mouse press anywhere outside the entry and its tap region; the press still reaches
  // what was pressed.
  std::function<void()> onOutsidePress = {};
  // Called with an Esc that the focused widget inside the entry did not take; true takes the key.
  std::function<bool()> onEscape = {};
  // Laid out but never drawn and never pressed (views measured before they are shown): the entry stays out
  // of the overlay's mask, and the overlay stays shown for it, so its widgets are polished and laid out.
  bool offStage = false;
};

class Overlay : public QWidget {
  Q_OBJECT

 public:
  explicit Overlay(QWidget* parent);
  ~Overlay() override;

  // Takes ownership of `widget` and puts it above every other entry, again if it already is one.
  void insert(QWidget* widget, OverlayEntry entry = {});
  // Takes the entry out of the overlay and deletes it.
  void remove(QWidget* widget);
  bool contains(const QWidget* widget) const;
  // Counts `widget` as inside the entry `entry` for outside presses from now on (a card beside a popover).
  void extendTapRegion(const QWidget* entry, QWidget* widget);
  std::vector<QWidget*> entries() const;  // bottom first

  // `widget`'s rectangle in the overlay's coordinates, to place an entry beside its anchor.
  QRect rectOf(const QWidget* widget) const;

  // The overlay nearest to `widget`: the one it sits in, else that of the page stack around it.
  static Overlay* of(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> widget;
    OverlayEntry entry;
  };

  void forget(QWidget* widget);
  void updateMask();
  void updatePressWatch();
  void outsidePress(const QPointF& globalPosition);
  Item* itemOf(const QWidget* widget);

  std::vector<Item> _items;  // bottom first
  bool _watchingPresses = false;
  ulong _lastPressTime = 0;
  QPointF _lastPressPosition;
};

}  // namespace app
