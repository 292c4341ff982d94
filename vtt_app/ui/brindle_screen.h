#pragma once
// The frame of a full page: an optional top bar, the body, an optional box in the bottom end corner and the
// page background; with `handlesEscape` the frame answers Esc (leave a text field first, then pop the page).
// `BrindleTopBar` is the bar of working pages: a back button while there is somewhere to go back to, the
// title, the page's actions, a slot for the game-menu button and an optional tab bar under the row.
// `GiltRule` is the thin gold rule under the big headings of title-style pages.
//
//   auto* bar = new BrindleTopBar(QStringLiteral("Legal & attribution"));
//   auto* screen = new BrindleScreen(body, {.handlesEscape = true, .topBar = bar});
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "vtt_app/ui/text_style.h"

class QHBoxLayout;
class QVBoxLayout;

namespace app {

class BrindleIconButton;
class PageStack;

struct BrindleScreenStyle {
  QColor background;  // when the screen passes none
  int cornerInset = 16;

  static const BrindleScreenStyle& standard();
};

struct BrindleScreenOptions {
  bool handlesEscape = false;
  QWidget* topBar = nullptr;  // usually a BrindleTopBar; the screen takes it
  QWidget* corner = nullptr;  // over the body, in the bottom end corner
  std::optional<QColor> background;
};

class BrindleScreen : public QWidget {
  Q_OBJECT

 public:
  // Takes `body` and the views of `options` as its children.
  explicit BrindleScreen(QWidget* body, BrindleScreenOptions options = {}, QWidget* parent = nullptr,
                         const BrindleScreenStyle& style = BrindleScreenStyle::standard());

  QWidget* body() const { return _body; }
  QWidget* topBar() const { return _topBar; }
  QWidget* corner() const { return _corner; }
  QColor background() const { return _background; }
  bool handlesEscape() const { return _handlesEscape; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void placeCorner();

  BrindleScreenStyle _style;
  QWidget* _body;
  QWidget* _topBar;
  QWidget* _corner;
  QColor _background;
  bool _handlesEscape;
  bool _shown = false;
};

struct BrindleTopBarStyle {
  QColor fill;
  QColor bottomLine;
  QColor titleIcon;  // icons inside the title
  TextStyle title;
  int rowHeight = 44;
  int backInset = 6;  // from the start edge
  int backIconSize = 20;
  int backBoxSize = 32;
  int gapAfterBack = 8;
  int titleInset = 16;  // from the start edge without a back button
  int endGap = 8;
  char32_t backGlyph = 0;

  static const BrindleTopBarStyle& standard();
};

class BrindleTopBar : public QWidget {
  Q_OBJECT

 public:
  // The title as text, or a view of the caller's; the bar takes `actions` and `tabBar` as children.
  explicit BrindleTopBar(QString title, std::vector<QWidget*> actions = {}, QWidget* tabBar = nullptr,
                         QWidget* parent = nullptr, const BrindleTopBarStyle& style = BrindleTopBarStyle::standard());
  BrindleTopBar(QWidget* title, std::vector<QWidget*> actions, QWidget* tabBar = nullptr, QWidget* parent = nullptr,
                const BrindleTopBarStyle& style = BrindleTopBarStyle::standard());

  // The game-menu button, after the actions (a plain `GameMenuButton` unless replaced); the bar takes it.
  void setMenuButton(QWidget* button);
  QWidget* menuButton() const { return _menuButton; }

  QWidget* title() const { return _title; }
  BrindleIconButton* backButton() const { return _back; }
  const BrindleTopBarStyle& style() const { return _style; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(std::vector<QWidget*> actions, QWidget* tabBar);
  void refreshBack();

  BrindleTopBarStyle _style;
  QWidget* _title;
  BrindleIconButton* _back = nullptr;
  QWidget* _startGap = nullptr;
  QHBoxLayout* _row = nullptr;
  int _menuIndex = 0;  // where the game-menu button goes in the row
  QWidget* _menuButton = nullptr;
  QPointer<PageStack> _stack;
};

// The bar's title text: one line in the top bar's title style, cut with an ellipsis when too long.
class BrindleTopBarTitle : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleTopBarTitle(QString text, TextStyle style, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  void setText(QString text);
  // What is painted at the current width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  TextStyle _style;
};

struct GiltRuleStyle {
  QColor gold;
  int sideSpace = 40;
  int above = 18;
  int below = 22;

  static const GiltRuleStyle& standard();
};

class GiltRule : public QWidget {
  Q_OBJECT

 public:
  explicit GiltRule(QWidget* parent = nullptr, const GiltRuleStyle& style = GiltRuleStyle::standard());

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GiltRuleStyle _style;
};

}  // namespace app
