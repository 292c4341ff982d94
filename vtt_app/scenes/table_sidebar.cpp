/*
 * Builds a sidebar with a strip of tabs at the right edge and, left of it, a panel that stacks the
 * tabs' contents. Presses, resting drags and the toggle go to the controller or, while an
 * over-book label is set, to a callback of the host. The controller's notice returns through
 * changed(), where refresh() sets the tabs, page and geometry and tell() reports the panel on
 * screen. Whether the panel is open is the controller's state; the widget holds the over-book
 * label, the last reported tab and the fade. A separate widget puts several panels in one
 * scrolling column.
 */
#include "vtt_app/scenes/table_sidebar.h"

#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/scaled_font.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int sidebarIconSize = 20;
constexpr int sidebarLightMs = 200;
constexpr int sidebarDotSide = 7;

// The content's fade curve: ease-out cubic, the Bézier (0.215, 0.61) (0.355, 1).
QEasingCurve sidebarFadeCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The segment has to end at (1, 1), where QEasingCurve expects a spline to finish.
  curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1), QPointF(1, 1));
  return curve;
}

QString sidebarTabTooltip(const QString& label, std::size_t position) {
  // Nine positions have a digit key of their own: position 0 is named with Ctrl and 1, position 8
  // with Ctrl and 9, and position 9 gets the bare label.
  if (position >= 9) return label;
  return label + QStringLiteral(" (") +
         AppShortcut::labelOf({QStringLiteral("Ctrl"), QString::number(position + 1)}, false) + QLatin1Char(')');
}

// The tab's icon, which the badge and the dot sit on.
class SidebarTabIcon final : public QWidget {
 public:
  explicit SidebarTabIcon(char32_t glyph) : _glyph(glyph) {
    setFixedSize(sidebarIconSize, sidebarIconSize);
    // Lets a press on the icon reach the tab beneath, which handles the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setColor(QColor color) {
    if (color == _color) return;
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, _glyph, QRectF(rect()), _color);
  }

 private:
  char32_t _glyph;
  QColor _color = palette::secondary;
};

// A round mark that takes no mouse events, so a press on it still counts as a press on the tab.
class SidebarAttentionDot final : public QWidget {
 public:
  explicit SidebarAttentionDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(sidebarDotSide, sidebarDotSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::primary);
    painter.drawEllipse(QRectF(rect()));
  }
};

// The open panel's ground: the sidebar's background with its 1-pixel left border.
class SidebarPanelGround final : public QWidget {
 public:
  // Promises Qt that paintEvent covers the whole widget, which its first fill does. Without that
  // fill old pixels would show through.
  explicit SidebarPanelGround(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surfaceContainer);
    // The shadow falls on the map to the left; inside the panel it shows as a darker edge.
    QLinearGradient edge(0, 0, 6, 0);
    // Black at alpha 70 fades to nothing over 6 pixels, so about 35 is left at the middle.
    edge.setColorAt(0, QColor(0, 0, 0, 70));
    edge.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(0, 0, 6, height()), edge);
    // Painted last, so the gradient does not darken the border.
    painter.fillRect(QRect(0, 0, 1, height()), palette::outlineVariant);
  }
};

// The panels' column. Its height at a width is that of each panel at the width the panel is laid out at,
// within its own bounds (most panels keep a fixed width): a box layout asks a panel for its height at the
// column's width, and a panel narrower than that would count fewer lines than it wraps into, leaving the
// panels too little room so that one of them gets squeezed.
class SidebarColumn final : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;

  int heightForWidth(int width) const override { return heightAt(width, false); }
  int minimumHeightForWidth(int width) const override { return heightAt(width, true); }

 private:
  // Adds up the items' heights, each asked for at the width that item will really get. The minimum
  // flag matters for items without a height for width; the others give the same answer to both
  // callers.
  int heightAt(int width, bool minimum) const {
    const QMargins margins = contentsMargins();
    width -= margins.left() + margins.right();
    int height = margins.top() + margins.bottom();
    int shown = 0;
    for (int i = 0; i < count(); ++i) {
      QLayoutItem* item = itemAt(i);
      // An empty item, such as a hidden panel, adds neither height nor a gap.
      if (item->isEmpty()) continue;
      ++shown;
      // A panel fixed at 280 in a column 300 wide is asked for its height at 280. The inner max
      // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
      const int at = std::clamp(width, item->minimumSize().width(),
                                std::max(item->minimumSize().width(), item->maximumSize().width()));
      if (item->hasHeightForWidth()) {
        height += item->heightForWidth(at);
      } else {
        height += minimum ? item->minimumSize().height() : item->sizeHint().height();
      }
    }
    // Gaps lie between shown items: three items at a spacing of 4 add 8. The max calls keep a
    // negative spacing or a column with nothing shown from reducing the height.
    return height + std::max(0, spacing()) * std::max(0, shown - 1);
  }
};

}  // namespace

// A count of 0 or less gives no label, 9 gives "9" and 10 gives "9+", so the text stays within two
// characters.
std::optional<QString> sidebarUnreadLabel(int count) {
  if (count <= 0) return std::nullopt;
  return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

// A strip tab.

SidebarStripTab::SidebarStripTab(const SidebarTab& tab, QString tooltip, std::function<void()> onPress,
                                 std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent),
      _label(tab.label),
      _attention(tab.attention),
      _unread(tab.unread),
      _onPress(std::move(onPress)),
      _onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("sidebar-tab-") + _label);
  setFocusPolicy(Qt::NoFocus);
  // Without this Qt sends the tab no drag events, and a resting drag could not start the dwell.
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setToolTip(tooltip);
  setAccessibleName(_label);
  setFixedHeight(tabHeight);

  auto* icon = new SidebarTabIcon(tab.icon);
  _icon = icon;
  _badge = new BrindleBadge(icon, this);
  _badge->setObjectName(QStringLiteral("sidebar-unread-") + _label);
  _badge->setColor(palette::primary);
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  _dot = new SidebarAttentionDot(this);
  _dot->setObjectName(QStringLiteral("sidebar-attention-") + _label);
  _dot->hide();

  // Drives _lit between 0 and 1, which paintEvent uses as the strength of the selected ground.
  _light = new QVariantAnimation(this);
  _light->setDuration(sidebarLightMs);
  connect(_light, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _lit = value.toDouble();
    update();
  });
  _dwell = new QTimer(this);
  // One rest selects the tab once; another needs a new drag enter.
  _dwell->setSingleShot(true);
  _dwell->setInterval(dwellMs);
  connect(_dwell, &QTimer::timeout, this, [this] {
    if (_onSelect) _onSelect();
  });

  // Both sources are optional: a tab without them shows no dot and counts as having 0 unread.
  if (_attention) _attentionListening = _attention->listen([this](bool) { follow(); });
  if (_unread) _unreadListening = _unread->listen([this](int) { follow(); });
  // Takes over the sources' present values and the icon's colour before anything changes.
  follow();
}

SidebarStripTab::~SidebarStripTab() {
  // Ended before the child widgets are destroyed, since the callbacks run follow(), which uses the
  // icon, the badge and the dot.
  _attentionListening = {};
  _unreadListening = {};
}

QSize SidebarStripTab::sizeHint() const { return {TableSidebar::stripWidth, tabHeight}; }

bool SidebarStripTab::dwelling() const { return _dwell->isActive(); }

void SidebarStripTab::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  _light->stop();
  if (BrindleMotion::reduced(this) || !isVisible()) {
    // No animation runs in this case, so the repaint comes from follow() at the end.
    _lit = selected ? 1 : 0;
  } else {
    // Starts from the present strength, so a change of mind halfway does not jump: a tab
    // deselected at 0.4 fades from 0.4 to 0.
    _light->setStartValue(_lit);
    _light->setEndValue(selected ? 1.0 : 0.0);
    _light->start();
  }
  // If the tab is selected while a drag rests on it, the pending dwell would select it a second
  // time.
  if (selected) leave();
  follow();
}

void SidebarStripTab::follow() {
  static_cast<SidebarTabIcon*>(_icon)->setColor(_selected ? palette::primary : palette::secondary);
  const int count = _unread ? _unread->value() : 0;
  // A selected tab shows neither badge nor dot, whatever its sources say; they return on
  // deselection if the sources still call for them.
  const std::optional<QString> badge = _selected ? std::nullopt : sidebarUnreadLabel(count);
  // With nothing to show the old text is left alone, and the badge is just told to hide.
  if (badge) _badge->setLabel(badge);
  _badge->setShow(badge.has_value());
  _dot->setVisible(!_selected && _attention && _attention->value());
  update();
}

void SidebarStripTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // On a tab 60 wide the icon starts at 20 and the dot at 20 + 20 + 5 - 7 = 38, which puts the
  // dot's right edge at 45.
  const int iconLeft = (width() - sidebarIconSize) / 2;
  constexpr int iconTop = 7;
  _badge->setGeometry(iconLeft, iconTop, sidebarIconSize, sidebarIconSize);
  // 3 above the icon's top and 5 beyond its right edge.
  _dot->move(iconLeft + sidebarIconSize + 5 - sidebarDotSide, iconTop - 3);
  _dot->raise();
}

void SidebarStripTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_lit > 0) {
    QColor ground = palette::primaryContainer;
    // Scales the colour's own alpha, so a translucent ground keeps its translucency at full
    // strength.
    ground.setAlphaF(ground.alphaF() * _lit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 6, 6);
  }
  const TextStyle text = AppFonts::body(10, _selected ? 600 : 500, _selected ? palette::onSurface : palette::secondary);
  QFont font = text.font();
  const QRectF line(2, 30, width() - 4, 16);
  // One line, scaled down to fit the width.
  const double wide = QFontMetricsF(font).horizontalAdvance(_label);
  // A label 80 wide on a line of 56 is scaled by 0.7. Labels that fit keep their size.
  if (wide > line.width() && wide > 0) font = scaledFont(font, line.width() / wide);
  painter.setFont(font);
  painter.setPen(text.color);
  painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, _label);
}

void SidebarStripTab::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void SidebarStripTab::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs the left button pressed on this tab and released inside it, so sliding off before
  // the release cancels it.
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  event->accept();
  // Called last, after the press has been cleared and the event accepted.
  if (tapped && _onPress) _onPress();
}

void SidebarStripTab::dragEnterEvent(QDragEnterEvent* event) {
  // Taken so that the leave is heard; no drop is ever accepted here.
  event->accept();
  rest();
}

void SidebarStripTab::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }

void SidebarStripTab::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
  leave();
}

void SidebarStripTab::dropEvent(QDropEvent* event) {
  event->ignore();
  leave();
}

void SidebarStripTab::rest() {
  // The tab is already the chosen one, so there is nothing for a dwell to open.
  if (_selected) return;
  // Starting a running timer restarts it, so a drag that comes back has to rest for the full
  // interval again.
  _dwell->start();
}

void SidebarStripTab::leave() { _dwell->stop(); }

// The sidebar.

TableSidebar::TableSidebar(TableSidebarOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("table-sidebar"));
  setFocusPolicy(Qt::NoFocus);

  _panel = new SidebarPanelGround(this);
  setFlatCards(_panel);
  auto* column = new QVBoxLayout(_panel);
  // The left pixel keeps the contents off the border that the ground paints there.
  column->setContentsMargins(1, 0, 0, 0);
  _stack = new QStackedWidget(_panel);
  _stack->setObjectName(QStringLiteral("sidebar-panels"));
  column->addWidget(_stack);
  for (const SidebarTab& tab : _options.tabs) {
    QWidget* content = tab.builder ? tab.builder() : nullptr;
    // A tab without content still gets a page, because a tab's index in the options is also its
    // page in the stack and its place in the strip.
    if (content == nullptr) content = new QWidget;
    // panelOf() finds a page by this property.
    content->setProperty("sidebarTab", tab.label);
    _stack->addWidget(content);
  }
  _opacity = new QGraphicsOpacityEffect(_stack);
  _opacity->setOpacity(1);
  _opacity->setEnabled(false);
  _stack->setGraphicsEffect(_opacity);
  _fade = new QVariantAnimation(this);
  // The end is fixed here; changed() sets the start and the duration before each run.
  _fade->setEndValue(1.0);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _fadeAt = value.toDouble();
    _opacity->setOpacity(contentOpacity());
  });
  connect(_fade, &QVariantAnimation::finished, this, [this] {
    _fadeAt = 1;
    // Drawn without the effect once opaque: the panel costs nothing extra while it stays.
    _opacity->setEnabled(false);
  });

  _strip = new QWidget(this);
  _strip->setObjectName(QStringLiteral("sidebar-strip"));
  _strip->setFocusPolicy(Qt::NoFocus);
  _strip->setAutoFillBackground(true);
  QPalette ground = _strip->palette();
  ground.setColor(QPalette::Window, palette::surfaceContainer);
  _strip->setPalette(ground);
  auto* strip = new QVBoxLayout(_strip);
  strip->setContentsMargins(0, 6, 0, 8);
  strip->setSpacing(0);
  for (std::size_t i = 0; i < _options.tabs.size(); ++i) {
    const int at = static_cast<int>(i);
    auto* tab = new SidebarStripTab(
        _options.tabs[i], sidebarTabTooltip(_options.tabs[i].label, i), [this, at] { pressed(at); },
        [this, at] { selected(at); }, _strip);
    _tabs.push_back(tab);
    strip->addWidget(tab);
  }
  strip->addStretch(1);
  _toggle = new BrindleIconButton(icons::showAsPanel, _strip);
  _toggle->setObjectName(QStringLiteral("sidebar-toggle"));
  _toggle->setIconSize(20);
  _toggle->setBoxSize(40);
  _toggle->setOnPressed([this] { toggled(); });
  _toggle->setFocusPolicy(Qt::NoFocus);  // after the callback, which makes a press focusable
  strip->addWidget(_toggle, 0, Qt::AlignHCenter);

  _listening = _options.controller->listen([this] { changed(); });
  // Only lays out the first state. The host is told later, so the constructor makes no call to
  // onShown.
  refresh();
  // After the first frame, the host learns which panel is on screen.
  QPointer<TableSidebar> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->tell();
  });
}

TableSidebar::~TableSidebar() {
  // The controller's listener and the fade are stopped first, so neither calls into a sidebar that
  // is being taken apart.
  _listening = {};
  _fade->stop();
}

// An over-book label hides the panel whatever the controller says; the strip stays.
bool TableSidebar::panelShown() const { return !_overBook && _options.controller->open(); }

int TableSidebar::index() const {
  // The over-book label takes precedence over the controller's tab. A missing or unknown label
  // falls back to the first tab, so the result can serve as a page index.
  const std::optional<QString>& label = _overBook ? _overBook : _options.controller->tab();
  if (!label) return 0;
  const auto it = std::ranges::find_if(_options.tabs, [&](const SidebarTab& tab) { return tab.label == *label; });
  return it == _options.tabs.end() ? 0 : static_cast<int>(it - _options.tabs.begin());
}

QWidget* TableSidebar::panel() const { return _panel; }

QWidget* TableSidebar::panelOf(const QString& label) const {
  for (int i = 0; i < _stack->count(); ++i) {
    if (_stack->widget(i)->property("sidebarTab").toString() == label) return _stack->widget(i);
  }
  return nullptr;
}

SidebarStripTab* TableSidebar::stripTab(const QString& label) const {
  for (SidebarStripTab* tab : _tabs) {
    if (tab->label() == label) return tab;
  }
  return nullptr;
}

// _fadeAt is plain linear progress; the easing is applied here and nowhere else.
double TableSidebar::contentOpacity() const { return sidebarFadeCurve().valueForProgress(_fadeAt); }

QSize TableSidebar::sizeHint() const { return {stripWidth + (panelShown() ? panelWidth : 0), 400}; }

void TableSidebar::setOverBook(std::optional<QString> label) {
  // An unchanged label stops here, so the host may set it repeatedly without a new layout. An
  // empty one hands the choice back to the controller.
  if (label == _overBook) return;
  _overBook = std::move(label);
  changed();
}

void TableSidebar::changed() {
  // Kept before tell() overwrites _shown, so that the test below can see whether a different panel
  // came up.
  const std::optional<QString> before = _shown;
  refresh();
  // Until the first tell() a change is laid out without a report or a fade.
  if (!_told) return;
  tell();
  // Opening the panel or switching its tab fades the content in; closing leaves _shown empty and
  // skips this.
  if (_shown && _shown != before) {
    // From 0.26 of the range at the 150 ms rate, so about 111 ms.
    _fade->stop();
    if (BrindleMotion::reduced(this)) {
      _fadeAt = 1;
      _opacity->setEnabled(false);
      return;
    }
    _fadeAt = fadeFrom;
    _fade->setStartValue(fadeFrom);
    _fade->setDuration(static_cast<int>(std::lround(fadeMs * (1 - fadeFrom))));
    // Set before the effect is enabled, so the new content does not appear for a frame at its
    // former opacity.
    _opacity->setOpacity(contentOpacity());
    _opacity->setEnabled(true);
    _fade->start();
  }
}

void TableSidebar::refresh() {
  const bool shown = panelShown();
  const int at = index();
  // With an over-book label the panel is hidden, yet its tab stays lit and the toggle reads as on.
  const bool active = shown || _overBook.has_value();
  for (std::size_t i = 0; i < _tabs.size(); ++i) _tabs[i]->setSelected(active && static_cast<int>(i) == at);
  if (_stack->currentIndex() != at) _stack->setCurrentIndex(at);
  // The name is present while the panel is shown and cleared otherwise, so a lookup by it finds an
  // open panel.
  _panel->setObjectName(shown ? QStringLiteral("sidebar-panel") : QString());
  _panel->setVisible(shown);
  _toggle->setSelected(active);
  _toggle->setIcon(active ? icons::showAsPanel : icons::viewFullSize);
  _toggle->setTooltip((active ? QStringLiteral("Hide") : QStringLiteral("Show")) + QStringLiteral(" the panel (") +
                      AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("\\")}, false) + QLatin1Char(')'));
  // sizeHint() depends on whether the panel is shown, so the parent layout has to ask again. The
  // parts are then placed at once for the width the widget has now.
  updateGeometry();
  placeParts();
}

void TableSidebar::tell() {
  _told = true;
  std::optional<QString> now;
  // Stays empty while the panel is hidden, so a closing is reported as no label.
  if (panelShown()) now = _options.tabs[static_cast<std::size_t>(index())].label;
  if (now == _shown) return;
  // Stored before the callback, so a call that leads back here finds nothing new to report.
  _shown = now;
  if (_options.onShown) _options.onShown(_shown);
}

void TableSidebar::pressed(int at) {
  const QString& label = _options.tabs[static_cast<std::size_t>(at)].label;
  // The controller is left untouched here: the host decides what a press means while the label is
  // set.
  if (_overBook) {
    if (_options.onPressedOverBook) _options.onPressedOverBook(label);
    return;
  }
  // The host may take the press by returning true, and then the panel does not toggle.
  if (_options.onTabPressed && _options.onTabPressed(label)) return;
  // While no tab is stored the first tab shows, and a press on it only stores it.
  _options.controller->toggle(label);
}

void TableSidebar::selected(int at) {
  const QString& label = _options.tabs[static_cast<std::size_t>(at)].label;
  if (_overBook) {
    if (_options.onPressedOverBook) _options.onPressedOverBook(label);
    return;
  }
  // A resting drag shows the tab and does not toggle it, so it cannot close a panel that is
  // already open. onTabPressed is not asked.
  _options.controller->show(label);
}

void TableSidebar::toggled() {
  if (_overBook) {
    // No label tells the host that the toggle was pressed and not a tab.
    if (_options.onPressedOverBook) _options.onPressedOverBook(std::nullopt);
    return;
  }
  _options.controller->togglePanel();
}

void TableSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
}

void TableSidebar::placeParts() {
  const int panel = panelShown() ? panelWidth : 0;
  // The strip keeps its width and the panel takes what is left, up to panelWidth. If the widget is
  // narrower than the strip, the panel gets width 0. A hidden panel keeps its old geometry.
  if (panel > 0) _panel->setGeometry(0, 0, std::min(panel, std::max(0, width() - stripWidth)), height());
  _strip->setGeometry(std::max(0, width() - stripWidth), 0, stripWidth, height());
}

// The column of panels.

SidebarPanels::SidebarPanels(std::vector<QWidget*> panels, QWidget* reopen, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  makeScrollClear(*_scroll);
  _scroll->setFocusPolicy(Qt::NoFocus);
  _scroll->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QWidget(_scroll);
  column->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new SidebarColumn(column);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(0);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // Dividers stand between panels, so three panels get two; the reopen widget is added without
    // one.
    if (i > 0) {
      auto* divider = new QWidget(column);
      auto* line = new QVBoxLayout(divider);
      line->setContentsMargins(8, 6, 8, 6);
      line->addWidget(brindleDivider(divider));
      layout->addWidget(divider);
    }
    layout->addWidget(panels[i]);
  }
  if (reopen) layout->addWidget(reopen);
  // Takes the spare height, so that short panels stay at the top at their own size.
  layout->addStretch(1);
  setClearScrollWidget(*_scroll, column);
  outer->addWidget(_scroll);
}

int SidebarPanels::scrolled() const { return _scroll->verticalScrollBar()->value(); }

// The scroll bar holds the value within its range, so a position kept from a taller column ends up
// at the bottom.
void SidebarPanels::scrollTo(int y) { _scroll->verticalScrollBar()->setValue(y); }

}  // namespace app
