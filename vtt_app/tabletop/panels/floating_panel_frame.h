#pragma once
// The window-like frame of one floating panel: a title bar to drag it by (a double-click on it toggles a
// sheet's compact form), header buttons (extra ones, then dock and close), grips on every edge and corner
// to resize it unless its size is fixed, and the panel's body below. The frame only reports gestures;
// the registry keeps the rectangle and the layer places the frame where the registry says.
//
// Keys: a press anywhere raises the panel and, unless the user is typing in a field inside it, gives it
// the keyboard focus. Esc leaves a text field inside the panel, or else closes the panel.
#include <QPointF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tabletop_core/floating_kind.h"
#include "tabletop_core/floating_rect.h"

namespace app {

// One button of the title bar, before the dock and close buttons.
struct FloatingHeaderButton {
  QString key;  // its object name
  char32_t icon = 0;
  QString tooltip;
  std::function<void()> onPress;
};

struct FloatingFrameActions {
  std::function<void(const tabletop::FloatingRect&)> onMove;
  std::function<void()> onSettle;
  std::function<void()> onRaise;
  std::function<void()> onClose;
  std::function<void()> onDock;           // none: no dock button
  std::function<void()> onToggleCompact;  // none: the title ignores double-clicks
};

class FloatingPanelFrame final : public QWidget {
 public:
  static constexpr int titleHeight = 32;
  static constexpr int buttonBox = 28;
  static constexpr int iconSize = 16;
  static constexpr int appearMs = 180;
  // Two clicks on the title at most this far apart in time and space are a double-click.
  static constexpr int doubleClickMs = 300;
  static constexpr double doubleClickDistance = 100;
  // How far a mouse may move between press and release and still click, and before a drag starts.
  static constexpr double mouseSlop = 2;
  static constexpr double touchSlop = 18;

  FloatingPanelFrame(QString id, QString title, tabletop::FloatingKind kind, FloatingFrameActions actions,
                     std::unique_ptr<QWidget> body, QWidget* parent = nullptr);
  ~FloatingPanelFrame() override;

  const QString& id() const { return _id; }
  tabletop::FloatingKind kind() const { return _kind; }
  QWidget* body() const { return _body; }

  // Puts the frame at `rect` of a view of `view` (the appearance animation scales about it).
  void place(const tabletop::FloatingRect& rect, const tabletop::ScreenSize& view);
  const tabletop::FloatingRect& panelRect() const { return _rect; }

  bool isTop() const { return _top; }
  void setTop(bool top);
  const QString& title() const { return _title; }
  void setTitle(QString title);
  // The buttons shown before dock and close; later screens give panels their own.
  void setHeaderButtons(std::vector<FloatingHeaderButton> buttons);

  // The gestures the title bar and the grips report.
  void startDrag();
  void dragBy(QPointF total, std::optional<tabletop::FloatingEdge> edge);
  void endDrag();
  // A press and a release on the title, for the double-click.
  void titlePressed(QPointF at, unsigned long time, Qt::MouseButton button, Qt::MouseButtons buttons);
  void titleReleased(QPointF at, unsigned long time, bool touch);

  // The title bar's title colour and whether the appearance animation is running (for tests).
  QColor titleColor() const;
  bool isAppearing() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Click {
    unsigned long time;
    QPointF at;
  };
  struct Press {
    QPointF at;
    bool second;
  };

  bool typingInPanel() const;
  void layOut();
  void applyGeometry();
  void rebuildButtons();

  QString _id;
  QString _title;
  tabletop::FloatingKind _kind;
  FloatingFrameActions _actions;
  QWidget* _titleBar = nullptr;
  QWidget* _body = nullptr;
  std::vector<QWidget*> _grips;
  std::vector<QWidget*> _buttons;
  std::vector<FloatingHeaderButton> _headerButtons;
  tabletop::FloatingRect _rect{0, 0, 0, 0};
  tabletop::ScreenSize _view{0, 0};
  bool _top = false;
  std::optional<tabletop::FloatingRect> _dragStart;
  std::optional<Click> _lastClick;
  std::optional<Press> _press;
  QVariantAnimation _appear;
  bool _appeared = false;
};

}  // namespace app
