#pragma once
// The app's modal dialogs: one barrier, one entrance, one box, one type scale. `showBrindleDialog` pushes
// a dialog route onto the page stack around `context` and completes with what the dialog was closed with,
// or none when it was dismissed (a press on the barrier or Esc, while dismissible).
//
//   auto* dialog = new BrindleDialog(QStringLiteral("Clear walls?"), new QLabel(...), {cancel, clear});
//   std::optional<bool> clear = co_await showBrindleDialog<bool>(this, std::unique_ptr<QWidget>(dialog));
//   ...
//   closeBrindleDialog(button, true);   // from inside the dialog
//
// `BrindleDialogOption` is the row of a list of choices inside a dialog.
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/text_style.h"

class QLabel;
class QVBoxLayout;

namespace app {

struct BrindleDialogStyle {
  QColor box, border;
  double radius = 10;
  int minWidth = 280;
  int screenSideMargin = 40;  // kept from the window's left and right edges
  int screenEndMargin = 24;   // and from its top and bottom
  int inset = 24;             // title and content sides, the title's top, the content's top without a title
  int contentTopUnderTitle = 16;
  int contentBottomAboveActions = 20;
  int actionsBottom = 20;
  int actionGap = 8;
  TextStyle title;
  TextStyle content;   // the default for the body's text
  int duration = 180;  // ms
  int reducedDuration = 120;
  double startScale = 0.97;

  static const BrindleDialogStyle& standard();
};

class BrindleDialog : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content` and `actions`.
  BrindleDialog(std::optional<QString> title, QWidget* content, std::vector<QWidget*> actions = {},
                std::optional<QMargins> contentPadding = std::nullopt, QWidget* parent = nullptr,
                const BrindleDialogStyle& style = BrindleDialogStyle::standard());

  QWidget* content() const { return _content; }
  QLabel* titleLabel() const { return _title; }
  QWidget* actionsRow() const { return _actions; }
  // The content's inset in force: the given padding, else the default for a title and actions.
  QMargins contentPadding() const;
  const BrindleDialogStyle& style() const { return _style; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleDialogStyle _style;
  QLabel* _title = nullptr;
  QWidget* _content = nullptr;
  QWidget* _actions = nullptr;
  std::optional<QMargins> _contentPadding;
  bool _hasTitle;
  bool _hasActions;
  QVBoxLayout* _column = nullptr;
};

// Pushes `dialog` as a dialog route over the page stack around `context`; none when there is no stack.
// `autofocus`, a widget inside the dialog, takes the focus when it opens.
Route* pushBrindleDialog(QWidget* context, std::unique_ptr<QWidget> dialog, bool barrierDismissible = true,
                         QWidget* autofocus = nullptr);

// Closes the dialog route holding `inside` with `result`.
void closeBrindleDialog(QWidget* inside, const QVariant& result = {});

// A yes-or-no question whose yes is destructive: true only when the action button was pressed. Areas
// below the app's dialogs ask through it; `confirm` (dialogs/dialogs.h) is the same question.
QCoro::Task<bool> confirmBrindleDialog(QWidget* context, QString message, QString title,
                                       QString action = QStringLiteral("Delete"),
                                       QString cancel = QStringLiteral("Cancel"));

// What the dialog closed with, as T; none when dismissed, closed without a value or with another type.
template <class T>
QCoro::Task<std::optional<T>> showBrindleDialog(QWidget* context, std::unique_ptr<QWidget> dialog,
                                                bool barrierDismissible = true) {
  QPointer<Route> route = pushBrindleDialog(context, std::move(dialog), barrierDismissible);
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  if (!result.isValid() || !result.canConvert<T>()) co_return std::nullopt;
  co_return result.value<T>();
}

struct BrindleDialogOptionStyle {
  TextStyle label;
  QColor disabledLabel;
  int minHeight = 36;
  int sidePadding = 24;
  QColor focus, hover;  // no pressed look

  static const BrindleDialogOptionStyle& standard();
};

// One choice of a list in a dialog: a full-width row that runs `onTap` on a press, Enter or Space.
class BrindleDialogOption : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindleDialogOption(QString label, std::function<void()> onTap = {}, QWidget* parent = nullptr,
                               const BrindleDialogOptionStyle& style = BrindleDialogOptionStyle::standard());

  const QString& label() const { return _label; }
  QColor background() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  BrindleDialogOptionStyle _style;
  QString _label;
};

}  // namespace app
