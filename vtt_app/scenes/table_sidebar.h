#pragma once
// The live table's sidebar at the right edge: a 56-wide strip of tabs and, left of it, one 340-wide panel
// showing the selected tab's content, over a `SidebarController` that keeps the open flag and the tab.
// Every tab's panel is built once and stays built while hidden, so each keeps its scroll position and its
// entered text; only the shown one is visible. Switching tabs or reopening the panel fades the content in
// from 0.26 of its 150 ms range. A strip tab shows an unread count ("9+" from 10) or an attention dot while
// it is not the shown one, and opens its panel when something dragged rests over it for 500 ms. Also
// `SidebarPanels`, the scrolling column of panels that several tabs and the tool drawer use.
//
//   auto* sidebar = new TableSidebar({.controller = &controller, .tabs = tabs,
//                                     .onShown = [&](const std::optional<QString>& tab) { ... }});
//   sidebar->setOverBook(QStringLiteral("Book"));   // the GM's book covers the table
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"

class QGraphicsOpacityEffect;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVariantAnimation;

namespace app {

class BrindleBadge;
class BrindleIconButton;
class SidebarController;

struct SidebarTab {
  QString label;  // its name under the icon, its identity and its keys
  char32_t icon = 0;
  // Makes the tab's panel, unparented (the sidebar takes it); none: an empty panel.
  std::function<QWidget*()> builder = nullptr;
  // While true, a dot on the tab; while above 0, the count.
  std::shared_ptr<const platform::ObservableValue<bool>> attention = nullptr;
  std::shared_ptr<const platform::ObservableValue<int>> unread = nullptr;
};

struct TableSidebarOptions {
  SidebarController* controller = nullptr;  // outlives the sidebar
  std::vector<SidebarTab> tabs = {};        // never empty
  // Asked first when a tab is pressed; true: handled elsewhere.
  std::function<bool(const QString& label)> onTabPressed = nullptr;
  // What presses do while the GM's book covers the table; none for the panel button.
  std::function<void(const std::optional<QString>& label)> onPressedOverBook = nullptr;
  // Told which tab's panel is on screen, none when no panel is.
  std::function<void(const std::optional<QString>& label)> onShown = nullptr;
};

class SidebarStripTab;

class TableSidebar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 340;
  static constexpr int stripWidth = 56;
  static constexpr int fadeMs = 150;
  static constexpr double fadeFrom = 0.26;

  explicit TableSidebar(TableSidebarOptions options, QWidget* parent = nullptr);
  ~TableSidebar() override;

  // The label of the tab the GM's book stands for while it covers the table, else none.
  void setOverBook(std::optional<QString> label);

  bool panelShown() const;
  // The tab the strip marks and the panel shows.
  int index() const;
  // What `onShown` was told last.
  const std::optional<QString>& shown() const { return _shown; }
  QWidget* panel() const;
  QWidget* panelOf(const QString& label) const;
  SidebarStripTab* stripTab(const QString& label) const;
  BrindleIconButton& toggleButton() const { return *_toggle; }
  // The fade's place (0 to 1) and the content's opacity through its ease-out curve.
  double fade() const { return _fadeAt; }
  double contentOpacity() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void changed();
  void refresh();
  void tell();
  void placeParts();
  void pressed(int index);
  void selected(int index);
  void toggled();

  TableSidebarOptions _options;
  std::optional<QString> _overBook;
  std::optional<QString> _shown;
  bool _told = false;
  QWidget* _panel = nullptr;
  QStackedWidget* _stack = nullptr;
  QGraphicsOpacityEffect* _opacity = nullptr;
  QVariantAnimation* _fade = nullptr;
  double _fadeAt = 1;
  QWidget* _strip = nullptr;
  std::vector<SidebarStripTab*> _tabs;
  BrindleIconButton* _toggle = nullptr;
  platform::Subscription _listening;
};

// One tab of the strip, 50 high: its icon over its label, the unread count and the attention dot.
class SidebarStripTab final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int tabHeight = 50;
  static constexpr int dwellMs = 500;

  SidebarStripTab(const SidebarTab& tab, QString tooltip, std::function<void()> onPress,
                  std::function<void()> onSelect, QWidget* parent = nullptr);
  ~SidebarStripTab() override;

  void setSelected(bool selected);
  bool selected() const { return _selected; }
  const QString& label() const { return _label; }
  BrindleBadge* unreadBadge() const { return _badge; }
  QWidget* attentionDot() const { return _dot; }
  bool dwelling() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  void rest();
  void leave();

  QString _label;
  std::shared_ptr<const platform::ObservableValue<bool>> _attention;
  std::shared_ptr<const platform::ObservableValue<int>> _unread;
  std::function<void()> _onPress;
  std::function<void()> _onSelect;
  bool _selected = false;
  bool _pressed = false;
  double _lit = 0;  // the selected background's share, 0 to 1
  QWidget* _icon = nullptr;
  BrindleBadge* _badge = nullptr;
  QWidget* _dot = nullptr;
  QVariantAnimation* _light = nullptr;
  QTimer* _dwell = nullptr;
  platform::Subscription _attentionListening;
  platform::Subscription _unreadListening;
};

// The unread count as the strip shows it: none at 0 and below, "9+" from 10.
std::optional<QString> sidebarUnreadLabel(int count);

// A vertically scrolling column of panels at full width with a divider between each two, then `reopen`
// (the preparation guide's row) without one. Takes the views as its children.
class SidebarPanels final : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarPanels(std::vector<QWidget*> panels, QWidget* reopen = nullptr, QWidget* parent = nullptr);

  // How far the column is scrolled down.
  int scrolled() const;
  void scrollTo(int y);

 private:
  QScrollArea* _scroll = nullptr;
};

}  // namespace app
