/*
 * Lays out and runs a step wizard: a rail of steps, the current page and a foot with buttons, as a
 * popup or a full page. The owner describes everything in one options value, and a rebuild
 * compares the new value with the last layout so that unchanged parts keep their places. Widgets
 * no longer passed are deleted later, since a rebuild can start from a click inside one of them.
 * An application-wide event filter catches Escape and Alt with an arrow before the focused widget
 * does. The rail must be refreshed first, because it creates the shape record the other refreshes
 * read.
 */
#include "vtt_app/characters/wizard/wizard_frame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app::characters {

namespace {

// A 1-wide line in the divider colour, across or down.
class WizardDivider final : public QWidget {
 public:
  // Only the thickness is fixed; the length is left to the layout that holds the line.
  WizardDivider(Qt::Orientation orientation, QColor color, QWidget* parent = nullptr)
      : QWidget(parent), _color(color) {
    if (orientation == Qt::Horizontal) {
      setFixedHeight(1);
    } else {
      setFixedWidth(1);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

 private:
  QColor _color;
};

// The popup's rounded panel in the kit's panel colour and border.
class WizardPopupPanel final : public QWidget {
 public:
  WizardPopupPanel(QWidget* inner, const WizardFrameStyle& style, QWidget* parent)
      : QWidget(parent), _style(style) {
    auto* layout = new QVBoxLayout(this);
    // The margin of 1 keeps the inner widget off the border, which it would otherwise paint over.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(inner);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_style.popupBorder, 1));
    painter.setBrush(_style.popupFill);
    // The half-pixel inset centres the 1-wide pen on whole pixels, so the border stays sharp and
    // inside the widget: at a width of 100 the outline runs from 0.5 to 99.5 and its strokes cover
    // 0 to 1 and 99 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _style.popupRadius, _style.popupRadius);
  }

 private:
  WizardFrameStyle _style;
};

QLabel* wrappingLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

// A wrapped label narrower than its column. A layout asks its height for the column's width, which would
// count too few lines and cut the text at top and bottom; it counts them at the width it will have.
class NarrowWrappedLabel final : public QLabel {
 public:
  NarrowWrappedLabel(const TextStyle& style, int maximumWidth, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    applyTextStyle(*this, style);
    setWordWrap(true);
    setMaximumWidth(maximumWidth);
  }
  // For a maximum of 500 in a column of 800, the lines are counted at 500.
  int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

// Hides a widget the owner no longer passes and deletes it once the event that led here is over.
void dropLater(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  // Without a parent the widget leaves its layout and the parent's child list at once, so later
  // searches among the children no longer find it, while the object lives on until the event loop
  // deletes it.
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace

// One rail entry: the number (or a check mark once done), the label with its detail, the attention dot.
class WizardRailRow final : public BrindlePress {
 public:
  WizardRailRow(const WizardFrameStyle& style, QWidget* parent) : BrindlePress(parent), _style(style) {
    _dot = new AttentionDot(this);
  }

  // Rows are reused by position across rebuilds, so each call has to overwrite everything the
  // previous step left behind, including its height and its tap. An empty onTap takes the old one
  // away.
  void set(int number, int count, const WizardRailStep& step, bool current, std::function<void()> onTap) {
    _number = number;
    _step = step;
    _current = current;
    setObjectName(QStringLiteral("wizard-step-") + step.label);
    setFixedHeight(step.detail ? _style.rowDetailHeight : _style.rowHeight);
    _dot->setVisible(step.needsAttention);
    // The row is read out as one sentence, for example "Step 2 of 6, Class, Fighter, needs
    // attention".
    QString spoken = QStringLiteral("Step %1 of %2, %3").arg(number).arg(count).arg(step.label);
    if (step.detail) spoken += QStringLiteral(", ") + *step.detail;
    if (step.needsAttention) spoken += QStringLiteral(", needs attention");
    // This must read onTap before the next statement moves it away, or the button role would be
    // lost.
    setSemantics(BrindleSemantics{.label = spoken, .selected = current, .button = static_cast<bool>(onTap)});
    setOnTap(std::move(onTap));
    // Needed even without a resize: a reused row can keep its size, and then resizeEvent does not
    // come.
    placeDot();
    update();
  }

  // The current step keeps its number even when it is done, so a check mark marks a finished step
  // other than the one on screen.
  bool showsCheck() const { return _step.done && !_current; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    BrindlePress::resizeEvent(event);
    placeDot();
  }

  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const QRectF box(rect());
    if (_current) fillRounded(painter, box, 6, _style.rowCurrentFill);
    fillRounded(painter, box, 6, state.wash());
    const QColor color = _current || _step.done ? _style.rowText : _style.rowMuted;
    const double side = 8;
    const QRectF lead(side, 0, _style.rowNumberWidth, box.height());
    if (showsCheck()) {
      const double icon = _style.rowIconSize;
      paintIcon(painter, icons::check, QRectF(lead.center().x() - icon / 2, lead.center().y() - icon / 2, icon, icon),
                color);
    } else {
      painter.setFont(_style.rowLabel.font());
      painter.setPen(color);
      painter.drawText(lead, Qt::AlignCenter, QString::number(_number));
    }
    const double textStart = lead.right() + 10;
    // The text stops short of the dot only when there is one: in a row 200 wide it ends at 192, or
    // at 176 with a dot 8 wide.
    const double textEnd = box.width() - side - (_step.needsAttention ? _dot->width() + 8 : 0);
    const TextStyle label = _current ? _style.rowLabel.withWeight(600) : _style.rowLabel;
    const QFontMetricsF labelMetrics(label.font());
    // In a very narrow row the end can lie before the start; the width is then 0 and not negative.
    const double width = std::max(0.0, textEnd - textStart);
    painter.setFont(label.font());
    painter.setPen(color);
    if (!_step.detail) {
      painter.drawText(QRectF(textStart, 0, width, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       labelMetrics.elidedText(_step.label, Qt::ElideRight, width));
      return;
    }
    const QFontMetricsF detailMetrics(_style.small.font());
    // Label and detail are centred as one block: in a row 44 high, with lines of 18 and 15, the
    // block is 33 high and starts at 5.5.
    const double both = labelMetrics.height() + detailMetrics.height();
    const double top = (box.height() - both) / 2;
    painter.drawText(QRectF(textStart, top, width, labelMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     labelMetrics.elidedText(_step.label, Qt::ElideRight, width));
    painter.setFont(_style.small.font());
    painter.setPen(_style.small.color);
    painter.drawText(QRectF(textStart, top + labelMetrics.height(), width, detailMetrics.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, detailMetrics.elidedText(*_step.detail, Qt::ElideRight, width));
  }

 private:
  // The 8 from the right edge is the same distance that paintPress uses for its side when it works
  // out where the text ends; change both together.
  void placeDot() { _dot->move(width() - 8 - _dot->width(), (height() - _dot->height()) / 2); }

  WizardFrameStyle _style;
  AttentionDot* _dot;
  int _number = 1;
  WizardRailStep _step;
  bool _current = false;
};

// The body's place: one holder per key; a new key cross-fades the holders, both stacked over the whole area.
class WizardBodySwitcher final : public QWidget {
 public:
  WizardBodySwitcher(int fadeMs, QWidget* parent) : QWidget(parent), _fadeMs(fadeMs) {}

  // There are three cases. The same key swaps just the body inside its holder. A new key with
  // nothing shown before, or without animation, puts the new holder in place at once. Otherwise
  // both holders stay on top of each other while one fades in and the other out.
  void show(QWidget* body, const QString& key, bool animate) {
    if (_current && _current->objectName() == key) {
      if (_body != body) {
        if (_body) dropLater(_body);
        hold(_current, body);
      }
      return;
    }
    // A fade still under way is brought to its end first, so there is at most one leaving holder
    // and _leaving is free to be set again below.
    finishFade();
    auto* next = new QWidget(this);
    next->setObjectName(key);
    auto* layout = new QVBoxLayout(next);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_body == body) _body = nullptr;  // moves along to the new place
    // The body moves to the new holder before the old one is dropped. A body passed again under a
    // new key would otherwise be deleted together with its old holder.
    hold(next, body);
    // The switcher has no layout of its own, so holders get their size by hand, here and in
    // resizeEvent.
    next->setGeometry(rect());
    QWidget* previous = _current;
    _current = next;
    if (!previous) {
      next->show();
      return;
    }
    if (!animate) {
      dropLater(previous);
      next->show();
      return;
    }
    _leaving = previous;
    auto* in = new QGraphicsOpacityEffect(next);
    // Starts fully transparent, so the new page does not flash up before the animation sends its
    // first value.
    in->setOpacity(0);
    next->setGraphicsEffect(in);
    auto* out = new QGraphicsOpacityEffect(previous);
    previous->setGraphicsEffect(out);
    next->show();
    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setDuration(_fadeMs);
    // The lambda holds plain pointers to both effects. That works because finishFade disconnects
    // the animation before it removes the incoming effect and drops the leaving holder, so no
    // value arrives for a deleted effect.
    connect(_fade, &QVariantAnimation::valueChanged, this, [in, out](const QVariant& value) {
      in->setOpacity(value.toDouble());
      out->setOpacity(1 - value.toDouble());
    });
    connect(_fade, &QVariantAnimation::finished, this, [this] { finishFade(); });
    _fade->start(QAbstractAnimation::DeleteWhenStopped);
  }

  bool isSwitching() const { return static_cast<bool>(_leaving); }
  QString key() const { return _current ? _current->objectName() : QString(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // During a fade there are two holders, and both have to follow the new size.
    for (QWidget* holder : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) holder->setGeometry(rect());
  }

 private:
  void hold(QWidget* holder, QWidget* body) {
    _body = body;
    // A null body is allowed: the holder then stays empty, and its key still counts as shown.
    if (!body) return;
    holder->layout()->addWidget(body);
    body->show();
  }

  void finishFade() {
    if (_fade) {
      // Disconnected before the stop, so that stopping can't call back into this method or into
      // the opacity lambda.
      _fade->disconnect(this);
      _fade->stop();
    }
    if (_leaving) dropLater(_leaving);
    _leaving = nullptr;
    // A fade cut short would leave the new page partly transparent, for example at 0.4. Taking the
    // effect off shows it fully, whatever point the animation had reached.
    if (_current) _current->setGraphicsEffect(nullptr);
  }

  int _fadeMs;
  // These pointers watch and do not own: a body the owner deletes by itself reads as null here, so
  // it is not dropped a second time.
  QPointer<QWidget> _current;
  QPointer<QWidget> _body;
  QPointer<QWidget> _leaving;
  QPointer<QVariantAnimation> _fade;
};

// Built once, on the first call, from the theme and the dialog style; the values read then stay
// for the rest of the run. Sizes that are not set here keep the defaults of the struct.
const WizardFrameStyle& WizardFrameStyle::standard() {
  static const WizardFrameStyle style = [] {
    const TextTheme& text = appTheme().text;
    const BrindleDialogStyle& dialog = BrindleDialogStyle::standard();
    WizardFrameStyle s;
    s.popupFill = dialog.box;
    s.popupBorder = dialog.border;
    s.divider = palette::outlineVariant;
    s.railTitle = text.labelMedium.withColor(palette::secondary);
    s.small = text.bodySmall;
    s.rowLabel = text.bodyMedium;
    s.rowCurrentFill = palette::secondaryContainer;
    s.rowText = palette::onSurface;
    s.rowMuted = palette::secondary;
    s.description = text.bodyMedium.withColor(palette::secondary);
    return s;
  }();
  return style;
}

// Takes the width of the panel and not of the whole frame; a panel of exactly wideRailFrom already
// gets the wide rail.
int WizardFrame::railWidthFor(int panelWidth, const WizardFrameStyle& style) {
  return panelWidth >= style.wideRailFrom ? style.wideRail : style.narrowRail;
}

// A popup shrinks with the space down to 0, while a page keeps at least pageMinHeight. With a page
// margin of 40 and a minimum of 480, a space 400 high gives 360, which is raised to 480. The
// minimum must not be above the maximum, since std::clamp has no defined result then.
QSize WizardFrame::panelSizeFor(QSize available, bool popup, const WizardFrameStyle& style) {
  if (popup) {
    return {std::max(0, std::min(available.width() - style.popupSideMargin, style.popupMaxWidth)),
            std::max(0, std::min(available.height() - style.popupEndMargin, style.popupMaxHeight))};
  }
  return {std::max(0, std::min(available.width() - style.pageMargin, style.pageMaxWidth)),
          std::clamp(available.height() - style.pageMargin, style.pageMinHeight, style.pageMaxHeight)};
}

WizardFrame::WizardFrame(WizardFrameOptions options, QWidget* parent, const WizardFrameStyle& style)
    : QWidget(parent), _style(style), _options(std::move(options)) {
  // A click on a bare part of the frame gives the frame the focus and so takes it out of a text
  // field; after that Alt with an arrow changes steps again.
  setFocusPolicy(Qt::ClickFocus);
  buildPanel();
  // The rail comes first because it creates _shape, which the other two refreshes read without
  // asking whether it exists.
  refreshRail();
  refreshPage();
  refreshFoot();
  _switcher->show(_options.body, bodyKey(), false);
  // Installed last, since from here on key events can reach eventFilter, which reads the options.
  qApp->installEventFilter(this);
}

// Removed before the members are destroyed, so that no event reaches the filter when the options
// are already gone.
WizardFrame::~WizardFrame() { qApp->removeEventFilter(this); }

// Builds the lasting parts once, mostly with empty texts. The refresh methods fill them in later
// and also place the rail entries, the page actions and the foot buttons, which is why those are
// created here without being added to a layout.
void WizardFrame::buildPanel() {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addLayout(row, 1);

  // The rail.
  _railScroll = new QScrollArea(inner);
  makeScrollClear(*_railScroll);
  _railScroll->setAttribute(Qt::WA_TranslucentBackground);
  _rail = _railScroll;
  auto* railContent = new QWidget;
  _railColumn = new QVBoxLayout(railContent);
  _railColumn->setContentsMargins(_style.railPadding, _style.railPadding, _style.railPadding, _style.railPadding);
  _railColumn->setSpacing(2);
  _railTitle = styledLabel(QString(), _style.railTitle, railContent);
  _railTitle->setWordWrap(true);
  _railNote = wrappingLabel(QString(), _style.small, railContent);
  _railNote->setObjectName(QStringLiteral("wizard-rail-note"));
  _summaryDivider = new WizardDivider(Qt::Horizontal, _style.divider, railContent);
  setClearScrollWidget(*_railScroll, railContent);
  row->addWidget(_railScroll);
  row->addWidget(new WizardDivider(Qt::Vertical, _style.divider, inner));

  // The page.
  auto* page = new QWidget(inner);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(_style.pagePadding, _style.pagePadding - 4, _style.pagePadding, 0);
  pageColumn->setSpacing(16);
  _headerRow = new QHBoxLayout;
  _headerRow->setContentsMargins(0, 0, 0, 0);
  _headerRow->setSpacing(8);
  auto* titleBlock = new QWidget(page);
  auto* titleColumn = new QVBoxLayout(titleBlock);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(8);
  _title = styledLabel(QString(), AppFonts::title(_style.titleSize), titleBlock);
  _title->setObjectName(QStringLiteral("wizard-title"));
  _title->setWordWrap(true);
  markAsHeading(_title);
  titleColumn->addWidget(_title);
  if (!_options.popup) {
    _rule = new BrindleNameRule(titleBlock);
    titleColumn->addWidget(_rule, 0, Qt::AlignLeft);
  }
  _description = new NarrowWrappedLabel(_style.description, _style.descriptionWidth, titleBlock);
  _description->setObjectName(QStringLiteral("wizard-description"));
  titleColumn->addWidget(_description);
  _headerRow->addWidget(titleBlock, 1, Qt::AlignTop);
  _close = new BrindleIconButton(icons::close, page);
  _close->setObjectName(QStringLiteral("wizard-close"));
  _close->setTooltip(QStringLiteral("Close (Esc)"));
  _close->setOnPressed([this] {
    // The callback is copied before it is called: it can lead to a rebuild, which replaces the
    // options and would destroy the function while it still runs. The handlers for the steps and
    // the foot buttons do the same.
    if (const auto onClose = _options.onClose) onClose();
  });
  _headerRow->addWidget(_close, 0, Qt::AlignTop);
  pageColumn->addLayout(_headerRow);
  _switcher = new WizardBodySwitcher(_style.fadeMs, page);
  pageColumn->addWidget(_switcher, 1);
  row->addWidget(page, 1);

  // The foot.
  column->addWidget(new WizardDivider(Qt::Horizontal, _style.divider, inner));
  auto* foot = new QWidget(inner);
  _footRow = new QHBoxLayout(foot);
  _footRow->setContentsMargins(_style.footPadding, 12, _style.footPadding, 12);
  _footRow->setSpacing(8);
  _back = new BrindleButton(QStringLiteral("Back"), BrindleButtonKind::text, foot);
  _back->setObjectName(QStringLiteral("wizard-back"));
  _back->setIcon(icons::backArrow);
  _stepCount = styledLabel(QString(), _style.small, foot);
  _stepCount->setAlignment(Qt::AlignCenter);
  _secondary = new BrindleButton(QString(), BrindleButtonKind::outlined, foot);
  _secondary->setObjectName(QStringLiteral("wizard-secondary"));
  _primary = new BrindleButton(QString(), BrindleButtonKind::primary, foot);
  _primary->setObjectName(QStringLiteral("wizard-primary"));
  column->addWidget(foot);

  // In a popup the frame itself carries the panel. On a page the panel sits in a settle-in on a
  // separate bed shown by the backdrop, so placePanel has to move _settle there and not the panel.
  if (_options.popup) {
    _bed = this;
    _panel = new WizardPopupPanel(inner, _style, this);
  } else {
    _bed = new QWidget;
    _backdrop = new TitleBackdrop(_bed, this);
    _panel = new TitleSpreadPanel(inner);
    _settle = new TitleSettleIn(_panel, 0, _bed);
  }
}

void WizardFrame::rebuild(WizardFrameOptions options) {
  // Collected before the options are replaced, in guarded pointers, because a widget can be
  // deleted on the way. The old body is left out: the switcher keeps track of it and drops it
  // itself.
  std::vector<QPointer<QWidget>> before{_options.leading, _options.summary};
  for (QWidget* widget : _options.footActions) before.emplace_back(widget);
  for (QWidget* widget : _options.pageActions) before.emplace_back(widget);
  const bool popup = _options.popup;
  _options = std::move(options);
  // buildPanel has already settled whether this is a popup or a page, so a different flag in the
  // new options is overruled.
  _options.popup = popup;
  refreshRail();
  refreshPage();
  refreshFoot();
  _switcher->show(_options.body, bodyKey(), !BrindleMotion::reduced(this));
  releaseUnused(before);
}

void WizardFrame::releaseUnused(const std::vector<QPointer<QWidget>>& before) {
  // Compared across all places at once, so a widget that moves from the foot to the page actions,
  // or becomes the body, is kept.
  std::vector<QWidget*> now{_options.leading, _options.summary, _options.body};
  now.insert(now.end(), _options.footActions.begin(), _options.footActions.end());
  now.insert(now.end(), _options.pageActions.begin(), _options.pageActions.end());
  for (const QPointer<QWidget>& widget : before) {
    if (widget && std::find(now.begin(), now.end(), widget.data()) == now.end()) dropLater(widget);
  }
}

// The step's index identifies the body for the switcher: another step cross-fades, while a new
// body for the same step is swapped without a fade.
QString WizardFrame::bodyKey() const { return QStringLiteral("page-%1").arg(_options.current); }

bool WizardFrame::isSwitching() const { return _switcher->isSwitching(); }

// A placed widget that has been deleted counts as different, so a new widget at the same address
// is not taken for the old one. Lists of different lengths are different too, because std::equal
// gets both ends.
bool WizardFrame::same(const std::vector<QPointer<QWidget>>& placed, const std::vector<QWidget*>& now) {
  return std::equal(placed.begin(), placed.end(), now.begin(), now.end(),
                    [](const QPointer<QWidget>& a, QWidget* b) { return a && a.data() == b; });
}

void WizardFrame::refreshRail() {
  // The same shape again changes only texts and rows in place: no layout pass, so typing stays cheap.
  std::vector<bool> sectioned;
  // One entry for each step, so a changed number of steps shows up as well. Four steps with
  // headings at the first and third give true, false, true, false; a renamed heading leaves this
  // as it is and changes just its text.
  for (const WizardRailStep& step : _options.steps) sectioned.push_back(step.section.has_value());
  const bool relayout = !_shape || _shape->sections != sectioned || _shape->aiMark != _options.aiMark ||
                        _shape->railNote != _options.railNote.has_value() || _shape->summary != _options.summary;
  // This helper and the next do nothing while the shape stays the same, so the code below can run
  // the same way with or without a new layout.
  const auto add = [this, relayout](QWidget* widget, Qt::Alignment alignment = {}) {
    if (relayout) _railColumn->addWidget(widget, 0, alignment);
  };
  const auto space = [this, relayout](int size) {
    if (relayout) _railColumn->addSpacing(size);
  };
  // takeAt hands over the layout item, which has to be deleted here. The widget inside it stays a
  // child of the rail's content and is added again below.
  if (relayout) {
    while (_railColumn->count() > 0) delete _railColumn->takeAt(0);
  }
  QWidget* content = _railScroll->widget();
  showRailTitle();
  add(_railTitle);
  if (_options.aiMark) {
    // Made when first needed and then kept; later it is hidden or shown.
    if (!_aiMark) {
      _aiMark = new BrindleAiMark(content);
      _aiMark->setObjectName(QStringLiteral("ai-mark"));
    }
    space(6);
    add(_aiMark, Qt::AlignLeft);
    _aiMark->show();
  } else if (_aiMark) {
    _aiMark->hide();
  }
  space(10);
  const int count = static_cast<int>(_options.steps.size());
  std::size_t sections = 0;
  for (int i = 0; i < count; ++i) {
    const WizardRailStep& step = _options.steps[static_cast<std::size_t>(i)];
    if (step.section) {
      // Headings are reused in order, and a new one is built when the existing ones run out. If
      // the rail goes from three headings to two, sections ends at 2 and the loop further down
      // drops the third.
      if (sections == _sections.size()) {
        auto* heading = new QWidget(content);
        auto* column = new QVBoxLayout(heading);
        column->setContentsMargins(0, 10, 0, 4);
        column->setSpacing(4);
        column->addWidget(styledLabel(QString(), _style.small, heading));
        column->addWidget(new WizardDivider(Qt::Horizontal, _style.divider, heading));
        _sections.push_back(heading);
      }
      QWidget* heading = _sections[sections++];
      heading->setObjectName(QStringLiteral("wizard-section-") + *step.section);
      heading->findChild<QLabel*>()->setText(*step.section);
      add(heading);
      heading->show();
    }
    if (static_cast<std::size_t>(i) == _rows.size()) _rows.push_back(new WizardRailRow(_style, content));
    WizardRailRow* row = _rows[static_cast<std::size_t>(i)];
    std::function<void()> onTap;
    // The current step and steps that can't be reached get an empty tap, which also takes the
    // button role off the row.
    if (step.reachable && i != _options.current) {
      // The tap keeps only the index and reads onStep when it is pressed, so it uses the callback
      // of the latest options.
      onTap = [this, i] {
        if (const auto onStep = _options.onStep) onStep(i);
      };
    }
    row->set(i + 1, count, step, i == _options.current, std::move(onTap));
    add(row);
    row->show();
  }
  while (_sections.size() > sections) {
    dropLater(_sections.back());
    _sections.pop_back();
  }
  // Surplus rows are dropped later and not deleted on the spot, because the rebuild can come from
  // a tap on one of them.
  while (_rows.size() > static_cast<std::size_t>(count)) {
    dropLater(_rows.back());
    _rows.pop_back();
  }
  if (_options.railNote) {
    _railNote->setText(*_options.railNote);
    space(10);
    add(_railNote);
    _railNote->show();
  } else {
    _railNote->hide();
  }
  // The stretch takes up the free height, so the divider and the summary stand at the bottom of
  // the rail.
  if (relayout) _railColumn->addStretch(1);
  space(12);
  add(_summaryDivider);
  if (QWidget* summary = _options.summary) {
    space(12);
    if (summary->parentWidget() != content) summary->setParent(content);
    add(summary);
    summary->show();
  }
  if (!_shape) _shape = Shape{};
  _shape->sections = std::move(sectioned);
  _shape->aiMark = _options.aiMark;
  _shape->railNote = _options.railNote.has_value();
  _shape->summary = _options.summary;
}

void WizardFrame::refreshPage() {
  _title->setText(_options.title);
  _description->setText(_options.description);
  _description->setVisible(!_options.description.isEmpty());
  // The same actions stay where they are, so a rebuild for a changed title or description does not
  // lay out the header again.
  if (_shape->pageActionsPlaced && same(_shape->pageActions, _options.pageActions)) return;
  // The page actions stand between the title block and the close button.
  while (_headerRow->count() > 2) {
    // The title block is at index 0 and the close button at the end, so index 1 is an action as
    // long as more than two items remain: with two actions the count goes 4, 3, 2. Deleting the
    // item leaves the widget alive; rebuild drops it if it is no longer passed.
    QLayoutItem* item = _headerRow->takeAt(1);
    delete item;
  }
  int at = 1;
  for (QWidget* action : _options.pageActions) {
    action->setParent(_close->parentWidget());
    _headerRow->insertWidget(at++, action, 0, Qt::AlignTop);
    action->show();
  }
  _shape->pageActions.assign(_options.pageActions.begin(), _options.pageActions.end());
  _shape->pageActionsPlaced = true;
}

void WizardFrame::refreshFoot() {
  // footPlaced forces the first layout. A foot without a leading widget, actions, Back or second
  // button could look just like an empty shape, and then the step count and the primary button
  // would not be placed.
  const bool relayout = !_shape->footPlaced || _shape->leading != _options.leading ||
                        !same(_shape->footActions, _options.footActions) ||
                        _shape->back != static_cast<bool>(_options.onBack) ||
                        _shape->secondary != _options.secondaryLabel.has_value();
  QWidget* foot = _primary->parentWidget();
  if (relayout) {
    while (_footRow->count() > 0) delete _footRow->takeAt(0);
    if (QWidget* leading = _options.leading) {
      leading->setParent(foot);
      _footRow->addWidget(leading);
      leading->show();
    }
  }
  // While busy, the foot buttons stay in view but lose their callbacks, and action() does the same
  // for the keys. Closing still works.
  const bool busy = _options.busy;
  _back->setVisible(static_cast<bool>(_options.onBack));
  _back->setOnPressed(_options.onBack && !busy ? std::function<void()>([this] {
    if (const auto onBack = _options.onBack) onBack();
  })
                                               : std::function<void()>());
  // The row is refilled from left to right across the rest of the method, so the order of these
  // blocks is the order on screen. The two equal stretches centre the step count in the free space
  // between its neighbours.
  if (relayout) {
    if (_options.onBack) _footRow->addWidget(_back);
    _footRow->addStretch(1);
    _footRow->addWidget(_stepCount);
    _footRow->addStretch(1);
    for (QWidget* action : _options.footActions) {
      action->setParent(foot);
      _footRow->addWidget(action);
      action->show();
    }
  }
  // The current index counts from 0, so index 1 of six steps reads "Step 2 of 6".
  _stepCount->setText(
      QStringLiteral("Step %1 of %2").arg(_options.current + 1).arg(static_cast<int>(_options.steps.size())));
  // The label decides whether the second button is there; for Back it is the callback.
  _secondary->setVisible(static_cast<bool>(_options.secondaryLabel));
  if (_options.secondaryLabel) {
    _secondary->setLabel(*_options.secondaryLabel);
    _secondary->setOnPressed(!busy ? std::function<void()>([this] {
      if (const auto onSecondary = _options.onSecondary) onSecondary();
    })
                                   : std::function<void()>());
    if (relayout) _footRow->addWidget(_secondary);
  }
  _primary->setLabel(busy ? QStringLiteral("Saving…") : _options.primaryLabel);
  _primary->setOnPressed(!busy && _options.onPrimary ? std::function<void()>([this] {
    if (const auto onPrimary = _options.onPrimary) onPrimary();
  })
                                                     : std::function<void()>());
  if (relayout) _footRow->addWidget(_primary);
  _shape->leading = _options.leading;
  _shape->footActions.assign(_options.footActions.begin(), _options.footActions.end());
  _shape->back = static_cast<bool>(_options.onBack);
  _shape->secondary = _options.secondaryLabel.has_value();
  _shape->footPlaced = true;
}

void WizardFrame::showRailTitle() {
  // A word too long for the rail (a pasted name) is cut with an ellipsis: wrapped text can't break it, and it
  // would widen the rail's column past the panel.
  const int room = railWidthFor(panelSizeFor(size(), _options.popup, _style).width(), _style) - 2 * _style.railPadding;
  const QFontMetrics metrics(_railTitle->font());
  QStringList words = _options.railTitle.split(QLatin1Char(' '));
  // With a rail of 220 and a padding of 16 on each side there is room for 188: a word 240 wide is
  // cut to fit, while shorter words stay whole and can still wrap.
  for (QString& word : words) {
    if (room > 0 && metrics.horizontalAdvance(word) > room) word = metrics.elidedText(word, Qt::ElideRight, room);
  }
  const QString shown = words.join(QLatin1Char(' '));
  // Set only when it changes, since this runs on each resize and a new text makes the label lay
  // itself out again.
  if (_railTitle->text() != shown) _railTitle->setText(shown);
  // The full title remains readable as a tooltip, which is there only if something was cut.
  _railTitle->setToolTip(shown == _options.railTitle ? QString() : _options.railTitle);
}

void WizardFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanel();
}

void WizardFrame::placePanel() {
  if (_backdrop) _backdrop->setGeometry(rect());
  const QSize panel = panelSizeFor(size(), _options.popup, _style);
  _rail->setFixedWidth(railWidthFor(panel.width(), _style));
  // The room for the title follows from the rail's width, so its words are measured again after
  // each change of size.
  showRailTitle();
  // Centred by the panel's own size, without the extra height of the settle-in: a panel 900 wide
  // in a frame of 1000 starts at 50.
  const QPoint corner((width() - panel.width()) / 2, (height() - panel.height()) / 2);
  if (_settle) {
    // The settle-in holds the panel with room to rise into place.
    _settle->setGeometry(QRect(corner, QSize(panel.width(), panel.height() + TitleSettleIn::rise)));
  } else {
    _panel->setGeometry(QRect(corner, panel));
  }
}

void WizardFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placePanel();
  // Only the first show places the focus; showing the frame again after it was hidden does not
  // pull the focus to it.
  if (_focusPlaced) return;
  _focusPlaced = true;
  // After the route has placed its own focus: a field the owner focused keeps it.
  QTimer::singleShot(0, this, [this] {
    // The frame is the timer's context, so this does not run if the frame is deleted first. It
    // takes the focus when nothing has it or when it lies outside the frame.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != this && !isAncestorOf(focused))) setFocus(Qt::OtherFocusReason);
  });
}

// Escape closes even from a text field, and it counts as enabled without an onClose too; invoke
// then does nothing. Alt with an arrow is left to a text field, which may use it to move its
// cursor.
bool WizardFrame::StepAction::isEnabled(Step step) const {
  switch (step) {
    case Step::close:
      return true;
    case Step::forward:
      return onForward && !typing();
    case Step::back:
      return onBack && !typing();
  }
  return false;
}

void WizardFrame::StepAction::invoke(Step step) const {
  const std::function<void()>& callback = step == Step::forward ? onForward : step == Step::back ? onBack : onClose;
  if (callback) callback();
}

std::optional<WizardFrame::Step> WizardFrame::stepOf(const QKeyEvent& key) {
  // Exactly the modifier named; the arrows of the number pad count as arrows.
  const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
  if (key.key() == Qt::Key_Escape && held == Qt::NoModifier) return Step::close;
  if (held != Qt::AltModifier) return std::nullopt;
  if (key.key() == Qt::Key_Right) return Step::forward;
  if (key.key() == Qt::Key_Left) return Step::back;
  return std::nullopt;
}

bool WizardFrame::typing() {
  // The focus can sit on an inner part of a field, so the parents are asked as well.
  for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
    if (isTextField(widget)) return true;
  }
  return false;
}

WizardFrame::StepAction WizardFrame::action() const {
  // Without callbacks forward and back are not enabled, so while busy their keys pass on to the
  // focused widget.
  if (_options.busy) return {.onForward = nullptr, .onBack = nullptr, .onClose = _options.onClose};
  return {.onForward = _options.onForward, .onBack = _options.onBack, .onClose = _options.onClose};
}

bool WizardFrame::holds(QObject* watched) const {
  // The filter also sees objects that are not widgets, such as the window object a key passes
  // through first; the type check has to come before the cast. isAncestorOf stays within one
  // window, so keys in a separate window opened from the frame are left alone.
  if (!watched->isWidgetType() || !isVisible()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == this || isAncestorOf(widget);
}

bool WizardFrame::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the focused widget and before the shortcut map, so neither a field nor Qt's Alt handling
  // takes the frame's keys first.
  const QEvent::Type type = event->type();
  // The filter sees the events of the whole application, so the cheap test of the type comes
  // before the search through the parents.
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !holds(watched)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const std::optional<Step> step = stepOf(*key);
  if (!step) return false;
  const StepAction now = action();
  // A key for a step that is not enabled is not taken; it goes on to the focused widget as usual.
  if (!now.isEnabled(*step)) return false;
  // Qt first sends ShortcutOverride for a key and, once it is accepted, delivers the key as a
  // KeyPress and not to a shortcut. The step runs on the KeyPress alone; running it on both would
  // move two steps at one press.
  key->accept();
  // The callback can rebuild or close the frame, so nothing after it reads a member.
  if (type == QEvent::KeyPress) now.invoke(*step);
  return true;
}

// Keeps one frame across the owner's rebuilds. The first call creates it and adds it to the
// column; later calls just hand the new options to rebuild, which lets the body cross-fade and
// unchanged parts stay, and the other arguments are not used then. If the frame has been deleted,
// the guarded pointer is null and a new one is made. A widget passed in alone is hidden, deleted
// later and its pointer cleared before the frame takes its place.
void showWizardFrame(QPointer<WizardFrame>& frame, QLayout* column, QWidget* owner, WizardFrameOptions options,
                     QPointer<QWidget>* alone, const QString& name) {
  if (frame) {
    frame->rebuild(std::move(options));
    return;
  }
  if (alone && *alone) {
    (*alone)->hide();
    (*alone)->deleteLater();
    *alone = nullptr;
  }
  frame = new WizardFrame(std::move(options), owner);
  if (!name.isEmpty()) frame->setObjectName(name);
  column->addWidget(frame);
}

}  // namespace app::characters
