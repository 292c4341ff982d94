#include "vtt_app/title/title_views.h"

#include <QAccessible>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/title/title_map_drawings.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/shown_fade.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// The panel decoration, shared by every panel form.
constexpr QColor kTitlePanelFill = argb(0xF52E2724);  // 0xFF2E2724 at 96 %
constexpr QColor kTitlePanelBorder = argb(0x66C9AA71);
constexpr QColor kTitlePanelShadow = argb(0x99000000);
constexpr double kTitlePanelRadius = 8;
constexpr QColor kTitleProblemIcon = argb(0xFFE5635A);
constexpr QColor kTitleProblemText = argb(0xFFF6C9C4);

QPainterPath titlePanelOutline(const QRectF& box) {
  QPainterPath outline;
  outline.addRoundedRect(box, kTitlePanelRadius, kTitlePanelRadius);
  return outline;
}

// A drawing of `size` logical pixels at `ratio`, kept while both stay: what the panel forms draw the same on
// every paint. Filling or stroking a path as large as a page goes through the raster engine's threaded span
// fills, whose hand-off to its worker threads cost more than the drawing on every keystroke; a kept image is
// drawn with one plain blend.
QImage keptTitleDrawing(QImage kept, QSize size, qreal ratio, const std::function<void(QPainter&, QRectF)>& draw) {
  const QSize pixels = (QSizeF(size) * ratio).toSize();
  if (!kept.isNull() && kept.size() == pixels && kept.devicePixelRatio() == ratio) return kept;
  QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return drawn;
}

// How far the panel's rounded corners reach in from its sides.
constexpr int kTitleCornerReach = static_cast<int>(kTitlePanelRadius) + 2;

// Paints `draw` (the outline of a box, drawn) on a widget of `size` from its kept drawing: the kept pixels in
// `parts`, and `draw` itself in the four corner squares, where its antialiased curves blended through an image
// would land a colour step away from drawing them directly. Each corner is drawn from a small box sharing
// that corner, whose curve there is the whole one's, so only the corner is rasterised. A fractional pixel
// ratio or a panel too small for corners draws directly.
void paintKeptTitleDrawing(QPainter& painter, const QRegion& region, QImage& kept, QSize size, qreal ratio,
                           const std::vector<QRect>& parts, const std::function<void(QPainter&, QRectF)>& draw) {
  const int reach = kTitleCornerReach;
  const int w = size.width();
  const int h = size.height();
  const int box = 2 * reach + 2;
  if (ratio != 1 || w <= 2 * box || h <= 2 * box) {
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return;
  }
  kept = keptTitleDrawing(std::move(kept), size, ratio, draw);
  for (const QRect& part : parts) drawImageByRects(painter, kept, region, part);
  for (const QPoint& at : {QPoint(0, 0), QPoint(w - box, 0), QPoint(0, h - box), QPoint(w - box, h - box)}) {
    const QRect corner(at.x() == 0 ? 0 : w - reach, at.y() == 0 ? 0 : h - reach, reach, reach);
    if (!region.intersects(corner)) continue;
    painter.save();
    painter.setClipRect(corner, Qt::IntersectClip);
    draw(painter, QRectF(at, QSizeF(box, box)));
    painter.restore();
  }
}

// The gilt edge over a clipped panel's child, which would otherwise cover it; it takes no input.
class TitlePanelEdge final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (size().isEmpty()) return;
    // The edge lies along the sides: only those strips are blended.
    const int reach = kTitleCornerReach;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    paintKeptTitleDrawing(painter, event->region(), _drawn, size(), devicePixelRatioF(),
                          {QRect(reach, 0, w - 2 * reach, reach), QRect(reach, h - reach, w - 2 * reach, reach),
                           QRect(0, reach, reach, h - 2 * reach), QRect(w - reach, reach, reach, h - 2 * reach)},
                          [](QPainter& on, QRectF box) {
                            on.setRenderHint(QPainter::Antialiasing);
                            on.setPen(QPen(kTitlePanelBorder, 1));
                            on.setBrush(Qt::NoBrush);
                            on.drawPath(titlePanelOutline(box.adjusted(0.5, 0.5, -0.5, -0.5)));
                          });
  }

 private:
  QImage _drawn;
};

bool isShownInside(const QWidget* widget, const QWidget* page) {
  return widget && page && (widget == page || page->isAncestorOf(widget)) && widget->isVisibleTo(page->window());
}

// The panel's soft shadow, as Qt's drop-shadow effect draws it (offset 20 down, blur radius 60), painted by a
// sibling stacked just under the panel. As an effect it made Qt paint the whole panel into a picture on every
// paint inside it, a keystroke's caret included, and blur it again, which cost most of a frame of the builder.
// The shadow is made once per size: the panel is all but opaque within its outline (its fill at 96 %), so what
// its content adds to its alpha changes the shadow by less than one colour step.
class TitlePanelShadow final : public QWidget {
 public:
  explicit TitlePanelShadow(QWidget* panel) : _panel(panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    panel->installEventFilter(this);
    connect(panel, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _panel) {
      switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: follow(); break;
        default: break;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent* event) override {
    if (!_panel) return;
    const qreal ratio = devicePixelRatioF();
    if (_shadow.isNull() || _shadowFor != _panel->size() || _shadow.devicePixelRatio() != ratio) {
      _shadowFor = _panel->size();
      _shadow = shadowOf(*_panel, size(), ratio);
    }
    // A kept ground under the panel covers the shadow there.
    QRegion region = event->region();
    const auto* panel = qobject_cast<TitleClippedPanel*>(_panel.data());
    if (panel && panel->ground() && panel->ground()->covering()) region -= QRect(panel->pos() - pos(), panel->size());
    QPainter painter(this);
    drawImageByRects(painter, _shadow, region, rect());
  }

 private:
  static constexpr int kOffset = 20;
  static constexpr int kBlur = 60;
  // The blur around the panel moved down by the offset: what Qt's drop shadow drew within.
  static constexpr QMargins kAround{kBlur, kBlur - kOffset, kBlur, kBlur + kOffset};

  void follow() {
    QWidget* parent = _panel->parentWidget();
    if (!parent) {
      hide();
      return;
    }
    if (parentWidget() != parent) setParent(parent);
    setGeometry(_panel->geometry().marginsAdded(kAround));
    stackUnder(_panel);
    setVisible(_panel->isVisibleTo(parent));
  }

  // The steps of Qt's drop-shadow filter on the panel's picture: moved by the offset, blurred, then filled
  // with the shadow colour through its alpha. The blur effect scales its radius by 2.5 where the drop
  // shadow's filter does not.
  static QImage shadowOf(QWidget& panel, QSize size, qreal ratio) {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    QImage moved(pixels, QImage::Format_ARGB32_Premultiplied);
    moved.setDevicePixelRatio(ratio);
    moved.fill(0);
    // The shadow is that of the panel's own painting, not of a kept ground's picture of what lies under it.
    auto* clipped = qobject_cast<TitleClippedPanel*>(&panel);
    KeptGround* ground = clipped ? clipped->ground() : nullptr;
    if (ground) ground->setAside(true);
    panel.render(&moved, QPoint(kAround.left(), kAround.top() + kOffset), QRegion(), QWidget::DrawChildren);
    if (ground) ground->setAside(false);
    moved.setDevicePixelRatio(1);
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(moved));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(kBlur * ratio / 2.5);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    item->setGraphicsEffect(blur);
    QImage blurred(moved.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(0);
    const QRectF whole(QPointF(0, 0), QSizeF(moved.size()));
    QPainter blurrer(&blurred);
    scene.render(&blurrer, whole, whole);
    blurrer.setCompositionMode(QPainter::CompositionMode_SourceIn);
    blurrer.fillRect(blurred.rect(), kTitlePanelShadow);
    blurrer.end();
    blurred.setDevicePixelRatio(ratio);
    return blurred;
  }

  QPointer<QWidget> _panel;
  QImage _shadow;
  QSize _shadowFor;
};

void addTitlePanelShadow(QWidget* widget) { new TitlePanelShadow(widget); }

// What the page's panel lies on: it draws the panel's shadow, which would be cut off at the edges of the
// settle-in around the panel if the panel drew it itself; the shadow fades in with the panel.
class TitlePanelBed final : public QWidget {
 public:
  void hold(TitleSettleIn* settle, QWidget* panel) {
    _settle = settle;
    _panel = panel;
    // A step of the settle-in changes only the shadow: the bed repaints where it was and where it goes, not
    // the whole page (and the map under it) on every frame of the fade.
    connect(settle, &TitleSettleIn::progressChanged, this, [this] { updateShadow(); });
    settle->installEventFilter(this);
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((watched == _panel || watched == _settle) && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
      updateShadow();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    _painted = QRect();
    if (!_settle || !_panel || !_settle->isVisible() || _settle->progress() <= 0) return;
    QColor shade = kTitlePanelShadow;
    shade.setAlphaF(static_cast<float>(shade.alphaF() * _settle->progress()));
    const QRectF box(_panel->mapTo(this, QPoint(0, 0)), _panel->size());
    QPainter painter(this);
    _shadow.paint(painter, shadowOf(shade), box, kTitlePanelRadius);
    _painted = shadowArea();
  }

 private:
  static RaisedShadow shadowOf(QColor shade) { return RaisedShadow{.color = shade, .offset = 20, .blur = 60}; }

  // Where the shadow of the panel's box falls now, with a pixel to spare for its rounding.
  QRect shadowArea() const {
    if (!_panel) return {};
    const QRect box(_panel->mapTo(this, QPoint(0, 0)), _panel->size());
    return box.marginsAdded(shadowOf(kTitlePanelShadow).margins()).adjusted(-1, -1, 1, 1);
  }

  void updateShadow() {
    update(QRegion(_painted) + shadowArea());
  }

  KeptRaisedShadow _shadow;
  QPointer<TitleSettleIn> _settle;
  QPointer<QWidget> _panel;
  QRect _painted;  // what the last paint covered with the shadow
};

class TitleRoute final : public Route {
 public:
  TitleRoute(std::unique_ptr<QWidget> page, RouteSettings settings) : Route(std::move(page), std::move(settings)) {}

 protected:
  // The page shows at once; its panel settles in by itself.
  int transitionDuration(bool) const override { return 0; }
  TransitionFrame frame(const TransitionState&) const override { return {}; }
};

}  // namespace

namespace {

// The map's picture, read once per path: every title page shows the same packaged picture, and reading it
// was a good part of a page's first frame.
QImage titleMapPicture(const QString& path) {
  static QHash<QString, QImage> pictures;
  auto found = pictures.constFind(path);
  if (found == pictures.constEnd()) found = pictures.insert(path, QImage(path));
  return *found;
}

}  // namespace

TitleMapBackdrop::TitleMapBackdrop(QWidget* parent, const QString& path)
    : QWidget(parent), _picture(titleMapPicture(path)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A page standing in for its size's drawing takes it when it lands.
  connect(&TitleMapDrawings::shared(), &TitleMapDrawings::landed, this, [this] {
    if (_drawnFor != drawingKey() && TitleMapDrawings::shared().holds(drawingKey())) update();
  });
}

std::vector<int> TitleMapBackdrop::gridLines(int length, int spacing) {
  std::vector<int> lines;
  for (int x = (length / 2) % spacing; x < length; x += spacing) lines.push_back(x);
  return lines;
}

TitleMapDrawings::Key TitleMapBackdrop::drawingKey() const {
  return {.picture = _picture.cacheKey(), .size = size(), .ratio = devicePixelRatioF()};
}

bool TitleMapBackdrop::isStandingIn() const { return !size().isEmpty() && _drawnFor != drawingKey(); }

void TitleMapBackdrop::paintEvent(QPaintEvent* event) {
  // Drawn once per size and kept: scaling the map smoothly cost most of a frame of every page on it, and a
  // page repaints its backdrop behind any change it makes.
  QPainter painter(this);
  const TitleMapDrawings::Key key = drawingKey();
  const QSize pixels = key.pixels();
  if (pixels.isEmpty()) {
    paintTitleMap(painter, size(), _picture);
    return;
  }
  if (_drawnFor != key) {
    TitleMapDrawings& drawings = TitleMapDrawings::shared();
    QImage drawn = drawings.find(key);
    if (drawn.isNull() && qsizetype{pixels.width()} * pixels.height() <= TitleMapDrawings::kDrawnAtOnce) {
      drawn = drawings.drawNow(key, _picture);
    }
    if (!drawn.isNull()) {
      _drawn = std::move(drawn);
      _drawnFor = key;
    } else {
      // Until its own lands, the nearest drawing stretched over the page: the map as it stood a moment ago.
      drawings.request(key, _picture);
      painter.drawImage(QRectF(rect()), drawings.standIn(key, _picture));
      return;
    }
  }
  drawImageByRects(painter, _drawn, event->region(), rect());
}

TitleBackdrop::TitleBackdrop(QWidget* child, QWidget* parent)
    : BrindleScreen(new TitleMapBackdrop, {.background = app::palette::dark}, parent),
      _map(static_cast<TitleMapBackdrop*>(body())),
      _content(child) {
  auto* fill = new QVBoxLayout(_map);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(child);
}

TitlePanel::TitlePanel(std::vector<QWidget*> children, std::optional<int> width, int padding, QWidget* parent)
    : QWidget(parent) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(padding, padding, padding, padding);
  _column->setSpacing(0);
  if (width) setFixedWidth(*width);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  for (QWidget* child : children) addWidget(child);
}

void TitlePanel::addWidget(QWidget* child) { _column->addWidget(child); }

int TitlePanel::heightAt(int width, int fallback) const {
  return _column->hasHeightForWidth() ? _column->totalHeightForWidth(width) : fallback;
}

QSize TitlePanel::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  const int width = hasFixedWidth() ? minimumWidth() : hint.width();
  return {width, heightAt(width, hint.height())};
}

QSize TitlePanel::minimumSizeHint() const {
  const QSize hint = QWidget::minimumSizeHint();
  const int width = hasFixedWidth() ? minimumWidth() : hint.width();
  return {hint.width(), heightAt(width, hint.height())};
}

bool TitlePanel::hasHeightForWidth() const { return !hasFixedWidth() && QWidget::hasHeightForWidth(); }
void TitlePanel::addSpace(int height) { _column->addSpacing(height); }

void TitlePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(kTitlePanelBorder, 1));
  painter.setBrush(kTitlePanelFill);
  painter.drawRoundedRect(box, kTitlePanelRadius, kTitlePanelRadius);
}

TitleClippedPanel::TitleClippedPanel(QWidget* child, bool ownSurface, QWidget* parent)
    : QWidget(parent), _child(child) {
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(child);
  // The spread's child draws on the panel's fill; the surface leaves the child's own background alone.
  if (ownSurface) child->setAutoFillBackground(false);
  _edge = new TitlePanelEdge(this);
  _edge->setAttribute(Qt::WA_TransparentForMouseEvents);
  addTitlePanelShadow(this);
}

void TitleClippedPanel::paintEvent(QPaintEvent* event) {
  if (size().isEmpty()) return;
  const int reach = kTitleCornerReach;
  const int w = width();
  const int h = height();
  QPainter painter(this);
  paintKeptTitleDrawing(painter, event->region(), _fill, size(), devicePixelRatioF(),
                        {QRect(reach, 0, w - 2 * reach, h), QRect(0, reach, reach, h - 2 * reach),
                         QRect(w - reach, reach, reach, h - 2 * reach)},
                        [](QPainter& on, QRectF box) {
                          on.setRenderHint(QPainter::Antialiasing);
                          on.setPen(Qt::NoPen);
                          on.setBrush(kTitlePanelFill);
                          on.drawPath(titlePanelOutline(box));
                        });
}

void TitleClippedPanel::keepGround() {
  if (_ground) return;
  _ground = new KeptGround(this);
  _ground->setAttribute(Qt::WA_TransparentForMouseEvents);
  _ground->setGeometry(rect());
  _ground->lower();
  _ground->show();
}

void TitleClippedPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_ground) _ground->setGeometry(rect());
  // Child widgets cannot be clipped to a path: the corners are cut by a mask.
  _child->setMask(QRegion(titlePanelOutline(QRectF(QPointF(0, 0), size())).toFillPolygon().toPolygon()));
  _edge->setGeometry(rect());
  _edge->raise();
}

TitleSettleIn::TitleSettleIn(QWidget* child, int delayMs, QWidget* parent)
    : QWidget(parent), _child(child), _delay(std::max(0, delayMs)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, rise);
  layout->setSpacing(0);
  layout->addWidget(child);
  _child->setParent(this);
}

double TitleSettleIn::progressAt(int elapsedMs, int delayMs) {
  if (elapsedMs <= delayMs) return 0;
  const double t = std::min(1.0, static_cast<double>(elapsedMs - delayMs) / duration);
  return curves::easeOutCubic(t);
}

void TitleSettleIn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  if (BrindleMotion::reduced(this)) {
    apply(1);
    return;
  }
  // Only the part on show is faded: the panel of a long page is far taller than the screen.
  setGraphicsEffect(new ShownFadeEffect(this));
  apply(0);
  _animation = new QVariantAnimation(this);
  _animation->setStartValue(0);
  _animation->setEndValue(_delay + duration);
  _animation->setDuration(_delay + duration);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { apply(progressAt(value.toInt(), _delay)); });
  connect(_animation, &QVariantAnimation::finished, this, [this] { apply(1); });
  _animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TitleSettleIn::apply(double v) {
  _progress = v;
  emit progressChanged(v);
  // Drawn (1 − v) × 8 lower: the space below the child moves above it.
  const int down = static_cast<int>(std::lround((1 - v) * rise));
  layout()->setContentsMargins(0, down, 0, rise - down);
  if (auto* opacity = qobject_cast<ShownFadeEffect*>(graphicsEffect())) {
    if (v >= 1) {
      setGraphicsEffect(nullptr);  // nothing left to fade: paint the panel directly again
    } else {
      opacity->setOpacity(v);
    }
  }
}

TitleScreen::TitleScreen(std::vector<QWidget*> children, int width, QWidget* parent)
    : TitleBackdrop(new QWidget, parent), _width(width) {
  QWidget* holder = content();
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(holder);
  makeScrollClear(*_scroll);
  _scroll->setAttribute(Qt::WA_TranslucentBackground);
  _scroll->setStyleSheet(QString());
  layout->addWidget(_scroll);

  auto* content = new TitlePanelBed;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 72, 24, 24);
  column->setSpacing(0);
  _panel = new TitlePanel(std::move(children), std::nullopt, 36);
  _settle = new TitleSettleIn(_panel);
  content->hold(_settle, _panel);
  column->addWidget(_settle, 0, Qt::AlignHCenter | Qt::AlignTop);
  column->addStretch(1);
  setClearScrollWidget(*_scroll, content);  // the map shows through
  // Content that grows past the window brings the scroll bar, which narrows the viewport and the bed: only
  // what the bar covers and where the panel moves is drawn again then, not the whole map under the page. The
  // bed paints nothing but the shadow, which follows the panel's moves and resizes by itself.
  _scroll->viewport()->setAttribute(Qt::WA_StaticContents);
  content->setAttribute(Qt::WA_StaticContents);
  fitPanel();
  setMenuButton(new GameMenuButton(true));
}

void TitleScreen::setMenuButton(QWidget* button) {
  delete _menuButton;
  _menuButton = button;
  button->setParent(this);
  button->show();
  placeMenuButton();
}

void TitleScreen::resizeEvent(QResizeEvent* event) {
  TitleBackdrop::resizeEvent(event);
  fitPanel();
  placeMenuButton();
}

void TitleScreen::fitPanel() {
  const int available = width() - 48;
  _panel->setFixedWidth(std::max(0, std::min(_width, available > 0 ? available : _width)));
}

void TitleScreen::placeMenuButton() {
  if (!_menuButton) return;
  const QSize size = _menuButton->sizeHint();
  _menuButton->resize(size);
  const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - 16 - size.width();
  _menuButton->move(x, 16);
  _menuButton->raise();
}

TitleHeading::TitleHeading(const QString& text, int size, const QColor& color, QWidget* parent) : QLabel(parent) {
  const TextStyle style = AppFonts::title(size, color);
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(style.font());
  setAlignment(Qt::AlignHCenter);
  setWordWrap(true);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color);
  setPalette(colours);
  setAccessibleName(text);
  markAsHeading(this);
}

TitlePrimaryButton::TitlePrimaryButton(QString label, bool discordMark, QWidget* parent)
    : BrindleButton(std::move(label), BrindleButtonKind::title, parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (discordMark) setIcon(icons::discordMark);
}

TitleBackLink::TitleBackLink(QString label, QWidget* parent)
    : BrindleButton(std::move(label), BrindleButtonKind::text, parent) {
  setIcon(icons::backArrow);
  setColor(app::palette::secondary);
  setMinimumButtonHeight(28);
  setPadding(QMargins(2, 0, 8, 0));
  setTextStyle(appTheme().text.bodySmall.withColor(app::palette::secondary));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setOnPressed([this] {
    if (PageStack* stack = PageStack::of(this); stack && stack->canPop()) stack->maybePop();
  });
}

PanelProblem::PanelProblem(const QString& text, bool centred, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* mark = new QWidget(this);
  mark->setFixedSize(18, 19);
  struct Painter : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint) return false;
      QPainter painter(static_cast<QWidget*>(watched));
      paintIcon(painter, icons::errorMark, QRectF(0, 1, 18, 18), kTitleProblemIcon);
      return true;
    }
  };
  mark->installEventFilter(new Painter(mark));
  _text = new QLabel(this);
  _text->setTextFormat(Qt::PlainText);
  _text->setWordWrap(true);
  _text->setFont(appTheme().text.bodyMedium.font());
  QPalette colours = _text->palette();
  colours.setColor(QPalette::WindowText, kTitleProblemText);
  _text->setPalette(colours);
  _text->setText(text);
  if (centred) {
    row->addStretch(1);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(_text, 0, Qt::AlignTop);
    row->addStretch(1);
  } else {
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(_text, 1, Qt::AlignTop);
  }
}

void PanelProblem::setText(const QString& text) { _text->setText(text); }
QString PanelProblem::text() const { return _text->text(); }

DiscordMark::DiscordMark(int size, QColor color, QWidget* parent) : QWidget(parent), _size(size), _color(color) {
  setFixedSize(size, size);
}

void DiscordMark::setColor(const QColor& color) {
  if (color == _color) return;
  _color = color;
  update();
}

void DiscordMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintIcon(painter, icons::discordMark, QRectF(0, 0, _size, _size), _color);
}

QLabel* titleText(const QString& text, const TextStyle& style, QWidget* parent, bool centred) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color);
  label->setPalette(colours);
  if (centred) label->setAlignment(Qt::AlignHCenter);
  return label;
}

QWidget* titleProgressLine(const QString& text, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* column = titleColumn(line);
  auto* bar = new QProgressBar(line);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  column->addWidget(bar);
  column->addSpacing(12);
  column->addWidget(titleText(text, appTheme().text.bodySmall, line));
  return line;
}

QVBoxLayout* titleColumn(QWidget* widget) {
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

void settleTitleFocus(QWidget* pageNode, std::vector<QPointer<QWidget>> fields) {
  if (!pageNode) return;
  QPointer<QWidget> page(pageNode);
  Route* route = Route::of(pageNode);
  QPointer<QWidget> routePage(route ? route->page() : nullptr);
  auto settle = [page, route, routePage, fields = std::move(fields)] {
    if (!page || !page->isVisible()) return;
    if (route && (!routePage || !route->isCurrent())) return;
    QWidget* focused = page->window()->focusWidget();
    if (focused && focused != page && page->isAncestorOf(focused)) return;
    // A menu or popover opened since the settle was asked holds the keys in the overlay: leave them there.
    if (const Overlay* overlay = Overlay::of(page); focused && overlay && overlay->isAncestorOf(focused)) return;
    for (const QPointer<QWidget>& field : fields) {
      if (isShownInside(field, page)) {
        field->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    if (focused != page) page->setFocus(Qt::OtherFocusReason);
  };
  // Posted events (layout, paint) run before a zero timer: the first turn ends the frame, the second is the
  // one more turn after it.
  QTimer::singleShot(0, pageNode, [page, settle] {
    if (page) QTimer::singleShot(0, page, settle);
  });
}

Route* openTitlePage(QWidget* context, std::unique_ptr<QWidget> page, QString name) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  return stack->push(std::make_unique<TitleRoute>(std::move(page), RouteSettings{std::move(name), {}}));
}

}  // namespace app
