#include "vtt_app/book_pages/page_turn.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>
#include <algorithm>

#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr double kPi = std::numbers::pi;

// Below this the turning page is edge-on and draws nothing.
constexpr double kEdgeOn = 1e-4;

}  // namespace

PageTurn::PageTurn(QWidget* parent) : QWidget(parent), _turn(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("book-reader-page-turn"));
  _turn->setStartValue(0.0);
  _turn->setEndValue(1.0);
  _turn->setDuration(kTurnMs);
  connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(_turn, &QVariantAnimation::finished, this, [this] { finishTurn(); });
}

PageTurn::~PageTurn() { _turn->stop(); }

QTransform PageTurn::hinge(double angle) {
  // The 4 × 4 perspective (w gains 0.0012 per unit of depth) times the rotation about the vertical axis,
  // reduced to the plane z = 0 the page lies in: z' = −x sin a, so x' = x cos a and w = 1 − 0.0012 · x sin a;
  // every turn's angle has the page's free edge recede from the eye.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return QTransform(c, 0, -kPerspective * s, 0, 1, 0, 0, 0, 1);
}

QTransform PageTurn::hingeAbout(double angle, QPointF origin) {
  return QTransform::fromTranslate(-origin.x(), -origin.y()) * hinge(angle) *
         QTransform::fromTranslate(origin.x(), origin.y());
}

double PageTurn::progress() const { return turning() ? _turn->currentValue().toDouble() : 0.0; }

int PageTurn::duration() const { return _turn->duration(); }

QWidget* PageTurn::pageAt(PageSide side) const {
  const auto found = _rest.find(side);
  return found == _rest.end() ? nullptr : found->second;
}

const QPixmap* PageTurn::pictureOf(std::optional<std::size_t> leaf, PageSide side) const {
  const auto found = _cache.find(CacheKey{leaf, side});
  return found == _cache.end() ? nullptr : &found->second;
}

QSize PageTurn::sizeHint() const {
  const QSize page = _pages.pageSize;
  return _spread ? QSize(2 * page.width(), page.height()) : page;
}

void PageTurn::configure(int position, bool spread, PageTurnPages pages) {
  const bool sameMode = spread == _spread;
  const int previous = _position;
  _pages = std::move(pages);
  _position = position;
  _spread = spread;
  setFixedSize(sizeHint());
  // The first position, like a new mode, shows at once.
  if (!sameMode || !_configured) {
    _configured = true;
    _turn->stop();
    _from.reset();
    _cache.clear();
    showAtRest();
    return;
  }
  if (position == previous) {
    if (!turning() && !restStands()) showAtRest();
    return;
  }
  startTurn(previous);
}

void PageTurn::clearRest() {
  for (auto& [side, view] : _rest) delete view;
  _rest.clear();
  _restLeaves.clear();
}

QWidget* PageTurn::buildPage(std::size_t leaf, PageSide side, QWidget* parent) {
  QWidget* view = _pages.pageBuilder(leaf, side);
  ++_built;
  view->setParent(parent);
  view->setFixedSize(_pages.pageSize);
  return view;
}

bool PageTurn::restStands() const {
  if (!_pages.keeps || !_pages.pagesOf || _rest.empty()) return false;
  const auto [left, right] = _pages.pagesOf(_position);
  std::map<PageSide, std::size_t> wanted;
  if (_spread && left) wanted[PageSide::left] = *left;
  if (right) wanted[_spread ? PageSide::right : PageSide::single] = *right;
  if (wanted != _restLeaves) return false;
  return std::all_of(_rest.begin(), _rest.end(), [this](const auto& side) {
    return side.second->size() == _pages.pageSize && _pages.keeps(_restLeaves.at(side.first));
  });
}

void PageTurn::showAtRest() {
  clearRest();
  // At rest the view draws nothing itself: its pages are its children.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (!_pages.pagesOf || !_pages.pageBuilder) return;
  const auto [left, right] = _pages.pagesOf(_position);
  const int width = _pages.pageSize.width();
  const auto place = [&](std::optional<std::size_t> leaf, PageSide side, int x) {
    if (!leaf) return;
    QWidget* view = buildPage(*leaf, side, this);
    view->move(x, 0);
    view->show();
    _rest[side] = view;
    _restLeaves[side] = *leaf;
  };
  if (_spread) {
    place(left, PageSide::left, 0);
    place(right, PageSide::right, width);
  } else {
    place(right, PageSide::single, 0);
  }
  update();
}

void PageTurn::startTurn(int from) {
  const bool wasTurning = turning();
  _turn->stop();
  // The views at rest are the old position's pages exactly: their pictures need no new build.
  std::map<CacheKey, QPixmap> kept;
  if (!wasTurning) {
    for (const auto& [side, view] : _rest) kept[CacheKey{_restLeaves[side], side}] = view->grab();
  } else {
    // A turn during a turn starts from the previous target, whose pictures this turn already holds.
    const std::vector<CacheKey> keys = keysAt(from);
    for (auto& [key, picture] : _cache) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) kept[key] = std::move(picture);
    }
  }
  _cache = std::move(kept);
  clearRest();
  _from = from;
  _reduced = BrindleMotion::reduced(this);
  _turn->setDuration(_reduced ? kReducedMs : kTurnMs);
  // Every page of both positions is built and rendered now, so that frames only draw pictures.
  for (int at : {from, _position}) {
    for (const CacheKey& key : keysAt(at)) picture(key.leaf, key.side);
  }
  setAttribute(Qt::WA_OpaquePaintEvent, coveredByBase());
  _turn->start();
  update();
}

std::vector<PageTurn::CacheKey> PageTurn::keysAt(int position) const {
  const LeafPair pair = _pages.pagesOf ? _pages.pagesOf(position) : LeafPair();
  if (!_spread) return {CacheKey{pair.second, PageSide::single}};
  return {CacheKey{pair.first, PageSide::left}, CacheKey{pair.second, PageSide::right}};
}

bool PageTurn::coveredByBase() const {
  if (_reduced || !_from) return false;
  const bool forward = *_from < _position;
  const LeafPair before = _pages.pagesOf ? _pages.pagesOf(*_from) : LeafPair();
  const LeafPair after = _pages.pagesOf ? _pages.pagesOf(_position) : LeafPair();
  const auto opaque = [this](std::optional<std::size_t> leaf, PageSide side) {
    const QPixmap* page = pictureOf(leaf, side);
    return leaf && page && !page->isNull() && !page->hasAlphaChannel();
  };
  if (!_spread) return opaque(forward ? after.second : before.second, PageSide::single);
  return opaque(forward ? before.first : after.first, PageSide::left) &&
         opaque(forward ? after.second : before.second, PageSide::right);
}

void PageTurn::finishTurn() {
  if (!turning()) return;
  _from.reset();
  _cache.clear();
  showAtRest();
}

const QPixmap& PageTurn::picture(std::optional<std::size_t> leaf, PageSide side) {
  const CacheKey key{leaf, side};
  if (const auto found = _cache.find(key); found != _cache.end()) return found->second;
  QPixmap& picture = _cache[key];
  if (!leaf || !_pages.pageBuilder) return picture;
  // Laid out and polished inside this view, never shown: rendered once, then only its picture is drawn.
  QWidget holder;
  holder.resize(_pages.pageSize);
  QWidget* view = buildPage(*leaf, side, &holder);
  picture = view->grab();
  return picture;
}

void PageTurn::drawAt(QPainter& painter, int position, double opacity) {
  if (!_pages.pagesOf) return;
  const auto [left, right] = _pages.pagesOf(position);
  const QSizeF page(_pages.pageSize);
  painter.setOpacity(opacity);
  if (_spread) {
    painter.drawPixmap(QRectF(QPointF(0, 0), page), picture(left, PageSide::left), QRectF());
    painter.drawPixmap(QRectF(QPointF(page.width(), 0), page), picture(right, PageSide::right), QRectF());
  } else {
    painter.drawPixmap(QRectF(QPointF(0, 0), page), picture(right, PageSide::single), QRectF());
  }
  painter.setOpacity(1);
}

void PageTurn::drawShadow(QPainter& painter, const QRectF& page, bool right, double strength) {
  strength = std::clamp(strength, 0.0, 1.0);
  if (strength <= 0) return;
  QLinearGradient shade(right ? page.topLeft() : page.topRight(), right ? page.topRight() : page.topLeft());
  shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, static_cast<float>(strength)));
  shade.setColorAt(0.6, QColor::fromRgbF(0, 0, 0, 0));
  painter.fillRect(page, shade);
}

void PageTurn::drawTurning(QPainter& painter, const QPixmap& page, const QRectF& at, const QTransform& hinge,
                           double darken) {
  if (std::abs(hinge.m11()) < kEdgeOn) return;
  painter.save();
  painter.setTransform(hinge, true);
  if (!page.isNull()) painter.drawPixmap(at, page, QRectF());
  painter.restore();
  // The shade is the page's own outline, mapped once: a plain polygon fills far faster than a rectangle under
  // a projective transform.
  if (darken > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(darken, 0.0, 1.0))));
    painter.drawPolygon(hinge.map(QPolygonF(at)));
  }
}

PageTurn::Frame PageTurn::frame() const {
  Frame out;
  if (!turning()) return out;
  out.t = progress();
  out.fade = _reduced;
  if (_reduced) return out;
  const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(out.t);
  const bool forward = *_from < _position;
  const LeafPair before = _pages.pagesOf ? _pages.pagesOf(*_from) : LeafPair();
  const LeafPair after = _pages.pagesOf ? _pages.pagesOf(_position) : LeafPair();
  const QSizeF size(_pages.pageSize);
  const QRectF leftHalf(QPointF(0, 0), size);
  if (!_spread) {
    // Forward the old page swings away from flat to edge-on; back the new page swings in.
    const double theta = (forward ? eased : 1 - eased) * kPi / 2;
    const double s = std::sin(theta);
    out.baseRight = forward ? after.second : before.second;
    out.shadowOnRight = true;
    out.shadow = kShadow * s;
    out.turning = {.leaf = forward ? before.second : after.second, .side = PageSide::single, .angle = -theta,
                   .at = leftHalf, .hinge = QPointF(0, size.height() / 2), .darken = kDarken * s};
    return out;
  }
  const double c = eased * kPi;
  const bool firstHalf = c < kPi / 2;
  const double s = std::sin(c);
  const QRectF rightHalf(QPointF(size.width(), 0), size);
  out.baseLeft = forward ? before.first : after.first;
  out.baseRight = forward ? after.second : before.second;
  out.shadowOnRight = forward == firstHalf;
  out.shadow = kShadow * s;
  // Forward the old right page rises from the right half (hinged at its left edge), then the new left page
  // comes down on the left half (hinged at its right edge); back the other way round. Both hinges stand on
  // the spine.
  TurningPage& turning = out.turning;
  turning.hinge = QPointF(size.width(), size.height() / 2);
  turning.darken = kDarken * s;
  if (forward && firstHalf) {
    turning.leaf = before.second, turning.side = PageSide::right, turning.angle = -c;
  } else if (forward) {
    turning.leaf = after.first, turning.side = PageSide::left, turning.angle = kPi - c;
  } else if (firstHalf) {
    turning.leaf = before.first, turning.side = PageSide::left, turning.angle = c;
  } else {
    turning.leaf = after.second, turning.side = PageSide::right, turning.angle = -(kPi - c);
  }
  turning.at = turning.side == PageSide::right ? rightHalf : leftHalf;
  return out;
}

void PageTurn::paintFrame(QPainter& painter) {
  if (!turning()) return;
  // Smooth sampling keeps the turning text readable; the page's edges need no antialiasing at this speed.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const Frame now = frame();
  if (now.fade) {
    drawAt(painter, *_from, 1 - now.t);
    drawAt(painter, _position, now.t);
    return;
  }
  const QSizeF size(_pages.pageSize);
  const QRectF leftHalf(QPointF(0, 0), size);
  const QRectF rightHalf(QPointF(_spread ? size.width() : 0, 0), size);
  const PageSide rightSide = _spread ? PageSide::right : PageSide::single;
  if (_spread) painter.drawPixmap(leftHalf, picture(now.baseLeft, PageSide::left), QRectF());
  painter.drawPixmap(rightHalf, picture(now.baseRight, rightSide), QRectF());
  drawShadow(painter, now.shadowOnRight ? rightHalf : leftHalf, now.shadowOnRight, now.shadow);
  drawTurning(painter, picture(now.turning.leaf, now.turning.side), now.turning.at,
              hingeAbout(now.turning.angle, now.turning.hinge), now.turning.darken);
}

void PageTurn::paintEvent(QPaintEvent*) {
  if (!turning()) return;
  QPainter painter(this);
  paintFrame(painter);
}

}  // namespace app
