/*
 * Paints the map pins with QPainter, one frame at a time. For each pin, render() fetches the
 * cached key and title layouts, moves the painter to the pin in world units and undoes the zoom,
 * so that the painting after it works in screen pixels. A revealed pin goes straight to
 * paintPin(), a hidden one through paintDimmed(), which calls paintPin() on a picture of its own.
 * Shadows are blurred on the CPU and kept for one device pixel ratio, so render() must drop the
 * old ones before it paints a pin at another ratio.
 */
#include "vtt_app/tabletop/pins/pin_layer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The pill: 10 px off the pin's centre, the text 12 px into it and 8 px before its end, 4 px above and
// below the text.
constexpr double pillLeft = 10;
// The text thus starts 22 px right of the centre, clear of the diamond's corner at 14. The pill's
// left end at 10 lies under the diamond, which is painted later.
constexpr double pillTextInset = 12;
constexpr double pillEndInset = 8;
constexpr double pillPadding = 4;

// `half` runs from the centre to a corner. The path is centred on the origin because the painter
// is moved to the pin first, and closed so that the last corner is joined like the others.
QPainterPath diamondOf(double half) {
  QPainterPath path;
  path.moveTo(0, -half);
  path.lineTo(half, 0);
  path.lineTo(0, half);
  path.lineTo(-half, 0);
  path.closeSubpath();
  return path;
}

// A key or a title is one line whatever it holds.
QString oneLine(const std::string& text) {
  QString line = QString::fromStdString(text);
  for (QChar& c : line) {
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  }
  return line;
}

// Plain text keeps a title such as "<b>" as typed. Preparing with the font makes size() measure in
// that font; painting must set the same font, or Qt lays the text out again.
QStaticText laidOut(const QString& text, const QFont& font) {
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.prepare(QTransform(), font);
  return laid;
}

// One pass of a Gaussian blur along rows (`step` 1) or columns (`step` the row length) of `from`.
void blurPass(const std::vector<float>& from, std::vector<float>& to, int lines, int length, int lineStep, int step,
              const std::vector<float>& kernel) {
  // The kernel has 2 * radius + 1 weights, so 43 of them give a radius of 21.
  const int radius = static_cast<int>(kernel.size() / 2);
  for (int line = 0; line < lines; ++line) {
    const int base = line * lineStep;
    for (int i = 0; i < length; ++i) {
      float sum = 0;
      // The window is cut at both ends of the line, which counts everything outside the picture as
      // transparent. At i = 2 with radius 21 it starts at j = 0 and kernel index 19.
      const int first = std::max(0, i - radius);
      const int last = std::min(length - 1, i + radius);
      for (int j = first; j <= last; ++j) sum += from[base + j * step] * kernel[j - i + radius];
      to[base + i * step] = sum;
    }
  }
}

}  // namespace

PinLayer::PinLayer(const TabletopCamera& camera, TablePins& pins)
    : _camera(camera), _pins(pins), _diamond(diamondOf(reach)), _ring(diamondOf(ringReach)), _text(palette::onSurface) {
  setPriority(drawingPriority);
  _fill = palette::surfaceContainerLow;
  _fill.setAlphaF(0.94F);
  _outline = QPen(palette::onSurface, 1.0);
  _outline.setJoinStyle(Qt::MiterJoin);
  QColor white(Qt::white);
  white.setAlphaF(0.6F);
  _ringPen = QPen(white, 1.5);
  _ringPen.setJoinStyle(Qt::MiterJoin);
  _keyFont = appTheme().text.labelSmall.font();
  _keyFont.setPixelSize(11);
  _keyFont.setWeight(QFont::DemiBold);
  _titleFont = appTheme().text.bodySmall.font();
  _titleFont.setPixelSize(12);
  // The listeners ignore the value they get: render() reads the pins and the hover afresh, so
  // asking for a frame is enough.
  _pinsListening = _pins.pins.listen([this](const std::vector<tabletop::MapPin>&) { requestRender(); });
  _hoverListening = _pins.hovered.listen([this](const std::optional<std::string>&) { requestRender(); });
  _dragListening = _pins.dragTo.listen([this](const std::optional<tabletop::WorldPoint>&) { requestRender(); });
}

PinLayer::~PinLayer() = default;

// The returned reference stays good while other keys are added, since a std::map does not move its
// entries. onRemove() ends it.
const PinLayer::Key& PinLayer::keyOf(const std::string& key) {
  auto found = _keys.find(key);
  if (found == _keys.end()) {
    QStaticText text = laidOut(oneLine(key), _keyFont);
    const QSizeF size = text.size();
    found = _keys.emplace(key, Key{std::move(text), size}).first;
  }
  return found->second;
}

// Cached under the full title, not the cut one. The shadow is left empty because its pixel ratio
// is known only when painting, which is also why the reference is not const.
PinLayer::Title& PinLayer::titleOf(const std::string& title) {
  auto found = _titles.find(title);
  if (found == _titles.end()) {
    const QString cut = QFontMetricsF(_titleFont).elidedText(oneLine(title), Qt::ElideRight, titleMaxWidth);
    QStaticText text = laidOut(cut, _titleFont);
    const QSizeF size = text.size();
    QPainterPath pill;
    const double height = size.height() + 2 * pillPadding;
    // Text 100 px wide and 16 px high gives a pill from x = 10 to 130 and y = -12 to 12. Its
    // radius of 12 is half the height, so the ends are half circles.
    pill.addRoundedRect(
        QRectF(pillLeft, -size.height() / 2 - pillPadding, pillTextInset + size.width() + pillEndInset, height),
        height / 2, height / 2);
    found = _titles.emplace(title, Title{std::move(text), size, std::move(pill), std::nullopt}).first;
  }
  return found->second;
}

namespace {

// The shape filled in the shadow colour, blurred and dropped below it, as a picture at `ratio` device
// pixels per screen pixel; `origin` gets its top-left in the shape's coordinates.
QImage shadowPicture(const QPainterPath& shape, double ratio, QPointF& origin) {
  // Three sigma is 21 px, as far as the kernel reaches, so the blur fades out inside the picture.
  // The diamond's 28 px box becomes 70 px, or 140 pixels at ratio 2.
  const double margin = std::ceil(3 * PinLayer::shadowSigma);
  const QRectF box = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
  const int width = static_cast<int>(std::ceil(box.width() * ratio));
  const int height = static_cast<int>(std::ceil(box.height() * ratio));
  QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // The block ends this painter before the mask's pixels are read. Only their alpha is used.
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    painter.translate(-box.topLeft());
    painter.fillPath(shape, Qt::black);
  }
  const double sigma = PinLayer::shadowSigma * ratio;
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  float total = 0;
  for (int i = -radius; i <= radius; ++i) {
    const float weight = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    kernel[static_cast<std::size_t>(i + radius)] = weight;
    total += weight;
  }
  // The weights must add up to 1, or the blur would make the shadow as a whole darker or lighter.
  for (float& weight : kernel) weight /= total;

  std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = static_cast<float>(qAlpha(row[x]));
  }
  std::vector<float> across(alpha.size());
  // A Gaussian blur can be split into rows, then columns: with radius 21 that is 86 products a
  // pixel instead of 1849. Each pass needs a separate target, because a pixel still reads its
  // neighbours' old values.
  blurPass(alpha, across, height, width, width, 1, kernel);
  blurPass(across, alpha, width, height, 1, width, kernel);

  const QColor colour = [] {
    QColor shade = palette::shadow;
    shade.setAlpha(0x66);
    return shade;
  }();
  QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Rounding in the float sums can go slightly past 255, hence the clamp. Half coverage gives
      // an alpha of 0.5 * 102 = 51.
      const double coverage = std::clamp(alpha[static_cast<std::size_t>(y * width + x)] / 255.0, 0.0, 1.0);
      const int a = static_cast<int>(std::lround(coverage * colour.alpha()));
      // Premultiplied: a black shade is its alpha alone.
      row[x] = qRgba(0, 0, 0, a);
    }
  }
  shadow.setDevicePixelRatio(ratio);
  // The drop is only in the origin, not in the pixels: the diamond's picture starts at (-35, -31)
  // instead of (-35, -35).
  origin = box.topLeft() + QPointF(0, PinLayer::shadowDrop);
  return shadow;
}

QRectF screenRectOf(const QImage& picture, QPointF origin) {
  return QRectF(origin, QSizeF(picture.width(), picture.height()) / picture.devicePixelRatio());
}

}  // namespace

// `ratio` counts only when the shadow is made. A shadow already there is returned as it is, so
// render() has to reset it when the ratio changes.
const PinLayer::Shadow& PinLayer::shadowOf(Title& title, double ratio) {
  if (!title.shadow) {
    Shadow made;
    made.image = shadowPicture(title.pill, ratio, made.origin);
    title.shadow = std::move(made);
  }
  return *title.shadow;
}

// Paints from back to front, the pill before the diamond that overlaps it. It leaves its font and
// pen set on the painter; render() restores its own and paintDimmed() throws its painter away.
void PinLayer::paintPin(QPainter& painter, const Key& key, Title* title, double ratio) {
  if (title != nullptr) {
    const Shadow& shadow = shadowOf(*title, ratio);
    painter.drawImage(shadow.origin, shadow.image);
    painter.fillPath(title->pill, _fill);
    painter.setFont(_titleFont);
    painter.setPen(_text);
    painter.drawStaticText(QPointF(pillLeft + pillTextInset, -title->size.height() / 2), title->text);
  }
  if (!_diamondShadow) {
    Shadow made;
    made.image = shadowPicture(_diamond, ratio, made.origin);
    _diamondShadow = std::move(made);
  }
  painter.drawImage(_diamondShadow->origin, _diamondShadow->image);
  painter.fillPath(_diamond, _fill);
  painter.strokePath(_diamond, _outline);
  painter.setFont(_keyFont);
  painter.setPen(_text);
  const double width = key.size.width();
  if (width > keyMaxWidth) {
    painter.save();
    // Scaling about the origin keeps the key centred: a key 40 px wide is drawn at half size, from
    // -10 to 10.
    painter.scale(keyMaxWidth / width, keyMaxWidth / width);
    painter.drawStaticText(QPointF(-width / 2, -key.size.height() / 2), key.text);
    painter.restore();
  } else {
    painter.drawStaticText(QPointF(-width / 2, -key.size.height() / 2), key.text);
  }
}

// Through one picture, so that the pill, the diamond and their shadows fade as one and do not show
// through each other.
void PinLayer::paintDimmed(QPainter& painter, const Key& key, Title* title, double ratio) {
  // The shadow has to exist before the bounds can be measured, so it is made here if paintPin()
  // has not done so yet.
  if (!_diamondShadow) {
    Shadow made;
    made.image = shadowPicture(_diamond, ratio, made.origin);
    _diamondShadow = std::move(made);
  }
  // The shadows' rectangles are enough as bounds: their 21 px margin, less the 4 px drop, still
  // encloses the shapes and the outline.
  QRectF bounds = screenRectOf(_diamondShadow->image, _diamondShadow->origin);
  if (title != nullptr) {
    const Shadow& shadow = shadowOf(*title, ratio);
    bounds = bounds.united(screenRectOf(shadow.image, shadow.origin));
  }
  bounds = QRectF(QPointF(std::floor(bounds.left()), std::floor(bounds.top())),
                  QPointF(std::ceil(bounds.right()), std::ceil(bounds.bottom())));
  const QSize pixels(static_cast<int>(std::ceil(bounds.width() * ratio)),
                     static_cast<int>(std::ceil(bounds.height() * ratio)));
  // One picture for every dimmed pin, grown to the largest.
  if (_layer.width() < pixels.width() || _layer.height() < pixels.height() || _layer.devicePixelRatio() != ratio) {
    // Each side only grows while the ratio stays: after 100 x 70, a pin needing 70 x 90 makes it
    // 100 x 90.
    _layer = QImage(std::max(pixels.width(), _layer.width()), std::max(pixels.height(), _layer.height()),
                    QImage::Format_ARGB32_Premultiplied);
    _layer.setDevicePixelRatio(ratio);
  }
  const QRectF used(QPointF(0, 0), bounds.size());
  {
    QPainter layer(&_layer);
    // Source mode replaces the pixels. Painting transparent over them in the normal mode would
    // leave the previous pin in the picture.
    layer.setCompositionMode(QPainter::CompositionMode_Source);
    layer.fillRect(used, Qt::transparent);
    layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    layer.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    layer.setClipRect(used);
    layer.translate(-bounds.topLeft());
    paintPin(layer, key, title, ratio);
  }
  const double opacity = painter.opacity();
  // Multiplied into the painter's own opacity, so a fade set by the caller still holds. 140 / 255
  // is about 55 %.
  painter.setOpacity(opacity * hiddenAlpha / 255.0);
  // The source rectangle counts the picture's own pixels, hence the ratio, and takes only the part
  // used by this pin.
  painter.drawImage(bounds, _layer, QRectF(QPointF(0, 0), bounds.size() * ratio));
  painter.setOpacity(opacity);
}

void PinLayer::render(QPainter& painter) {
  // Cleared before the early return, so that drawn() is empty after a frame without pins.
  _drawn.clear();
  const std::vector<tabletop::MapPin> shown = _pins.shown();
  if (shown.empty()) return;
  const double zoom = _camera.state().zoom();
  const std::optional<std::string>& hovered = _pins.hovered.value();
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // The stored ratio starts at 0, so the first frame with pins comes through here too.
  if (ratio != _shadowRatio) {
    _diamondShadow.reset();
    for (auto& [text, title] : _titles) title.shadow.reset();
    _shadowRatio = ratio;
  }

  for (const tabletop::MapPin& pin : shown) {
    const Key& key = keyOf(pin.areaKey());
    Title* title = pin.title().empty() ? nullptr : &titleOf(pin.title());
    const bool ringed = pin.id() == hovered;
    painter.save();
    painter.translate(pin.position().x(), pin.position().y());
    // Cancels the camera's zoom: at zoom 2 the diamond's 14 units cover 7 world units, which are
    // 14 px on screen.
    painter.scale(1 / zoom, 1 / zoom);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (pin.revealed()) {
      paintPin(painter, key, title, ratio);
    } else {
      paintDimmed(painter, key, title, ratio);
    }
    if (ringed) {
      // Stroked after the dimming, so the ring has its full strength on a hidden pin as well.
      painter.setBrush(Qt::NoBrush);
      painter.strokePath(_ring, _ringPen);
    }
    painter.restore();
    if (!pin.revealed()) {
      // The painter is back in world units after restore(), so the 14 px to the tag's corner are
      // divided by the zoom.
      _hiddenTag.paint(painter, {pin.position().x() - reach / zoom, pin.position().y() - reach / zoom}, zoom);
    }
    _drawn.push_back(DrawnPin{.id = pin.id(),
                              .title = title != nullptr ? title->text.text() : QString(),
                              .titleWidth = title != nullptr ? title->size.width() : 0,
                              .keyWidth = std::min(key.size.width(), keyMaxWidth),
                              .hidden = !pin.revealed(),
                              .ringed = ringed});
  }
}

// Only caches are emptied here; a later render() fills them again as it needs them.
void PinLayer::onRemove() {
  _keys.clear();
  _titles.clear();
  _diamondShadow.reset();
  _layer = QImage();
  _hiddenTag.dispose();
}

}  // namespace app
