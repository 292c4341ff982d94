/*
 * Builds a modal dialog box, puts it on the page stack and closes it again. `pushBrindleDialog`
 * wraps the box in a page that centres it, then in a route with the entrance transition, each
 * owning the one before; `closeBrindleDialog` finds that route from a widget inside and ends it.
 * Size changes travel outwards: a changed action makes the row report a new hint, the box passes
 * it on, and the page places the box again. The confirm coroutine joins these steps into one
 * awaited answer.
 */
#include "vtt_app/ui/brindle_dialog.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// The actions of a dialog: one row at the end edge, or, when they do not fit, a column at the end edge. Only
// the shown actions take room, and a changed label or a shown or hidden action lays the row again.
class DialogActionsRow : public QWidget {
 public:
  DialogActionsRow(std::vector<QWidget*> actions, const BrindleDialogStyle& style)
      : _actions(std::move(actions)), _style(style) {
    for (QWidget* action : _actions) action->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    int width = 0;
    for (QWidget* action : shown()) width += action->sizeHint().width();
    // The hinted width is the least at which `fitsInRow` holds. Actions 70 and 90 wide with gap 8
    // and inset 24 give 70 + 90 + 8 + 48 = 216, and `fitsInRow(216)` then compares 168 with 168.
    width += gaps() + 2 * _style.inset;
    return QSize(width, heightForWidth(width));
  }
  // The zero minimum lets the layout make the row narrower than one line of actions, which is what
  // leads to the stacked form.
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    if (fitsInRow(width)) {
      int tallest = 0;
      for (QWidget* action : shown()) tallest = std::max(tallest, action->sizeHint().height());
      return tallest + _style.actionsBottom;
    }
    int total = gaps();
    for (QWidget* action : shown()) total += action->sizeHint().height();
    return total + _style.actionsBottom;
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      // The row has no layout, so a child's request arrives here. The row's own size may stay as
      // it is, in which case no resize would follow, so `place()` has to run at once.
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  std::vector<QWidget*> shown() const {
    std::vector<QWidget*> visible;
    for (QWidget* action : _actions) {
      // `isHidden` is false for an action that simply has not been on screen yet. `isVisible`
      // would be false for all of them before the dialog opens and would make the first size hint
      // empty.
      if (!action->isHidden()) visible.push_back(action);
    }
    return visible;
  }
  void place() {
    const std::vector<QWidget*> actions = shown();
    const int end = width() - _style.inset;
    const int room = std::max(0, width() - 2 * _style.inset);
    if (fitsInRow(width())) {
      int tallest = 0;
      for (QWidget* action : actions) tallest = std::max(tallest, action->sizeHint().height());
      // Laid from the end edge backwards, so the last action in the list sits outermost. In a row
      // 400 wide with inset 24 and gap 8, a last action 90 wide starts at 376 - 90 = 286 and one
      // 70 wide before it at 286 - 8 - 70 = 208.
      int x = end;
      for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        const QSize hint = (*it)->sizeHint();
        x -= hint.width();
        (*it)->setGeometry(x, (tallest - hint.height()) / 2, hint.width(), hint.height());
        x -= _style.actionGap;
      }
      return;
    }
    int y = 0;
    for (QWidget* action : actions) {
      const QSize hint = action->sizeHint();
      const int w = std::min(hint.width(), room);
      action->setGeometry(end - w, y, w, hint.height());
      y += hint.height() + _style.actionGap;
    }
  }
  int gaps() const {
    const std::size_t count = shown().size();
    // The count is unsigned, so subtracting 1 from zero would wrap round; no shown action means no
    // gap.
    return count == 0 ? 0 : _style.actionGap * static_cast<int>(count - 1);
  }
  // `heightForWidth` and `place()` both ask this, so the height reserved matches the form laid
  // out.
  bool fitsInRow(int width) const {
    int needed = gaps();
    for (QWidget* action : shown()) needed += action->sizeHint().width();
    return needed <= width - 2 * _style.inset;
  }

  std::vector<QWidget*> _actions;
  BrindleDialogStyle _style;
};

// The page of a dialog route: transparent, the dialog centred in it, kept off the window's edges.
class DialogRoutePage : public QWidget {
 public:
  DialogRoutePage(std::unique_ptr<QWidget> dialog, const BrindleDialogStyle& style) : _style(style) {
    // `setParent` hands the lifetime to Qt's parent and child ownership, so the unique_ptr has to
    // let go or the dialog would be deleted twice.
    _dialog = dialog.release();
    _dialog->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }

 private:
  void place() {
    const QRect room = rect().adjusted(_style.screenSideMargin, _style.screenEndMargin, -_style.screenSideMargin,
                                       -_style.screenEndMargin);
    if (room.width() <= 0 || room.height() <= 0) {
      _dialog->setGeometry(QRect(rect().center(), QSize(0, 0)));
      return;
    }
    const QSize hint = _dialog->sizeHint();
    // The room outranks the least width. In a window 300 wide the room is 300 - 80 = 220, so the
    // dialog is 220 wide although the minimum is 280.
    const int width = std::min(room.width(), std::max(_style.minWidth, hint.width()));
    const int wanted = _dialog->hasHeightForWidth() ? _dialog->heightForWidth(width) : hint.height();
    const int height = std::min(room.height(), wanted);
    _dialog->setGeometry(room.x() + (room.width() - width) / 2, room.y() + (room.height() - height) / 2, width, height);
  }

  QWidget* _dialog = nullptr;
  BrindleDialogStyle _style;
};

}  // namespace

const BrindleDialogStyle& BrindleDialogStyle::standard() {
  static const BrindleDialogStyle style{.box = palette::canvas,
                                        .border = palette::outlineVariant,
                                        .title = AppFonts::title(20),
                                        .content = appTheme().text.bodyMedium.withColor(palette::secondary)};
  return style;
}

BrindleDialog::BrindleDialog(std::optional<QString> title, QWidget* content, std::vector<QWidget*> actions,
                             std::optional<QMargins> contentPadding, QWidget* parent, const BrindleDialogStyle& style)
    : QWidget(parent),
      _style(style),
      _content(content),
      _contentPadding(contentPadding),
      _hasTitle(title.has_value()),
      _hasActions(!actions.empty()) {
  // The body's text takes the dialog's type and colour unless it sets its own.
  setFont(_style.content.font());
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, _style.content.color);
  setPalette(colours);

  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  if (title) {
    _title = new QLabel(*title);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setFont(_style.title.font());
    QPalette titleColours = _title->palette();
    titleColours.setColor(QPalette::WindowText, _style.title.color);
    _title->setPalette(titleColours);
    _title->setContentsMargins(_style.inset, _style.inset, _style.inset, 0);
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _column->addWidget(_title);
    setAccessibleName(*title);  // the route is named after its dialog
  }
  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  // The method needs only members set in the initialiser list. `this->` is required because the
  // parameter of the same name hides it.
  bodyLayout->setContentsMargins(this->contentPadding());
  bodyLayout->setSpacing(0);
  if (_content) bodyLayout->addWidget(_content);
  _column->addWidget(body, 1);
  if (!actions.empty()) {
    // The vector is moved away here, which is why `_hasActions` was read from it in the
    // initialiser list.
    _actions = new DialogActionsRow(std::move(actions), _style);
    _column->addWidget(_actions);
  }
}

QMargins BrindleDialog::contentPadding() const {
  if (_contentPadding) return *_contentPadding;
  return QMargins(_style.inset, _hasTitle ? _style.contentTopUnderTitle : _style.inset, _style.inset,
                  _hasActions ? _style.contentBottomAboveActions : _style.inset);
}

QSize BrindleDialog::sizeHint() const {
  const QSize hint = _column->sizeHint();
  const int width = std::max(_style.minWidth, hint.width());
  // The height is asked for at the final width, not taken from the column's hint, since wrapped
  // text may need fewer lines once the width is raised to the minimum.
  return QSize(width, heightForWidth(width));
}

int BrindleDialog::heightForWidth(int width) const {
  return _column->hasHeightForWidth() ? _column->totalHeightForWidth(width) : _column->sizeHint().height();
}

bool BrindleDialog::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // What the dialog holds changed its size (an error line appeared): the page places it again.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return handled;
}

void BrindleDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(_style.box);
  // A pen 1 wide is drawn half to each side of its path, so the half pixel inset keeps the whole
  // border inside the widget and on full pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, _style.radius, _style.radius);
}

Route* pushBrindleDialog(QWidget* context, std::unique_ptr<QWidget> dialog, bool barrierDismissible,
                         QWidget* autofocus) {
  PageStack* stack = PageStack::of(context);
  // On this return the unique_ptr still owns any dialog it was given and frees it, so the caller
  // must not touch its raw pointer after a null result.
  if (!stack || !dialog) return nullptr;
  const BrindleDialogStyle& style = BrindleDialogStyle::standard();
  // Read once, when the dialog opens.
  const bool reduced = BrindleMotion::reduced(context);
  DialogRouteOptions options;
  options.barrierDismissible = barrierDismissible;
  options.duration = reduced ? style.reducedDuration : style.duration;
  const double startScale = style.startScale;
  options.transition = [reduced, startScale](const TransitionState& state) {
    TransitionFrame frame;
    const double t = state.reverse ? curves::easeInCubic(state.t) : curves::easeOutCubic(state.t);
    frame.opacity = t;
    // Scale runs from `startScale` to 1: an eased 0.5 gives 0.97 + 0.03 * 0.5 = 0.985. Under
    // reduced motion the frame's scale is left alone, so only the fade remains.
    if (!reduced) frame.scale = startScale + (1 - startScale) * t;
    return frame;
  };
  auto page = std::make_unique<DialogRoutePage>(std::move(dialog), style);
  auto route = std::make_unique<DialogRoute>(std::move(page), std::move(options));
  if (autofocus) route->setAutofocus(autofocus);
  return stack->push(std::move(route));
}

void closeBrindleDialog(QWidget* inside, const QVariant& result) {
  Route* route = Route::of(inside);
  // A widget outside a route, or one whose route is no longer active or on a stack, makes the call
  // do nothing.
  if (!route || !route->isActive() || !route->stack()) return;
  // `pop` acts on the top route. With something else above this dialog it would close that
  // instead, so a covered route is taken out by reference.
  if (route->isCurrent()) {
    route->stack()->pop(result);
  } else {
    route->stack()->removeRoute(*route);
  }
}

const BrindleDialogOptionStyle& BrindleDialogOptionStyle::standard() {
  static const BrindleDialogOptionStyle style{.label = appTheme().text.bodyMedium.withColor(palette::onSurface),
                                              .disabledLabel = palette::disabledContent,
                                              .focus = palette::focus,
                                              .hover = palette::hover};
  return style;
}

BrindleDialogOption::BrindleDialogOption(QString label, std::function<void()> onTap, QWidget* parent,
                                         const BrindleDialogOptionStyle& style)
    : BrindlePress(parent), _style(style), _label(std::move(label)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(_label);
  setOnTap(std::move(onTap));
}

QColor BrindleDialogOption::background() const {
  const BrindlePressState state = pressState();
  if (state.focused) return _style.focus;
  if (state.hovered) return _style.hover;
  return Qt::transparent;
}

QSize BrindleDialogOption::sizeHint() const {
  const QFontMetricsF metrics(_style.label.font());
  // The cast drops the fraction and the 1 makes up for it: an advance of 87.4 gives 87 + 1 + 48 =
  // 136, so the label is not elided at its own hint.
  const int width = static_cast<int>(metrics.horizontalAdvance(_label)) + 1 + 2 * _style.sidePadding;
  return QSize(width, std::max(_style.minHeight, static_cast<int>(metrics.height()) + 1));
}

QSize BrindleDialogOption::minimumSizeHint() const { return QSize(2 * _style.sidePadding, sizeHint().height()); }

void BrindleDialogOption::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.fillRect(rect(), background());
  const QFont font = _style.label.font();
  const QFontMetricsF metrics(font);
  const QRectF area = QRectF(rect()).adjusted(_style.sidePadding, 0, -_style.sidePadding, 0);
  painter.setFont(font);
  painter.setPen(state.enabled ? _style.label.color : _style.disabledLabel);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(_label, Qt::ElideRight, area.width()));
}

QCoro::Task<bool> confirmBrindleDialog(QWidget* context, QString message, QString title, QString action,
                                       QString cancel) {
  auto* body = new QLabel(message);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  auto* cancelButton = new BrindleButton(cancel, BrindleButtonKind::text);
  auto* actionButton = new BrindleButton(action, BrindleButtonKind::danger);
  auto* dialog = new BrindleDialog(title, body, {cancelButton, actionButton});
  cancelButton->setOnPressed([cancelButton] { closeBrindleDialog(cancelButton, false); });
  actionButton->setOnPressed([actionButton] { closeBrindleDialog(actionButton, true); });
  // The handlers above close the route with false or true, and that value resumes this await; a
  // dismissal leaves the optional empty and counts as a no.
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
  co_return answer.value_or(false);
}

}  // namespace app
