/*
 * Turns a code point and a colour into a drawn glyph. The drawings are read from the resources
 * once, on first use, and kept by code point. Painting finds or builds a renderer for the glyph in
 * that colour and applies any transparency on the painter. Icons handed to Qt's widgets go through
 * an engine that ends in the same painting function.
 */
#include "vtt_app/ui/brindle_icons.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace app {

namespace {

// Each glyph is "<code point in hex>.svg" under this resource folder, drawn in black on a 24-unit square.
constexpr const char* kIconFolder = ":/assets/icons";

const std::map<char32_t, QByteArray>& glyphSources() {
  static const std::map<char32_t, QByteArray> sources = [] {
    std::map<char32_t, QByteArray> found;
    const QDir folder(QString::fromLatin1(kIconFolder));
    for (const QString& name : folder.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
      bool ok = false;
      // Drops the ".svg": "e019.svg" gives 0xE019. A name that is not hexadecimal is skipped.
      const uint codePoint = name.chopped(4).toUInt(&ok, 16);
      if (!ok) continue;
      QFile file(folder.filePath(name));
      if (file.open(QIODevice::ReadOnly)) found.emplace(static_cast<char32_t>(codePoint), file.readAll());
    }
    return found;
  }();
  return sources;
}

// Renderers by glyph and opaque colour: the drawings are black, so a colour is the same document with its
// black replaced. Few colours are in use; the cache starts over if a caller ever cycles through many.
QSvgRenderer* rendererFor(char32_t codePoint, QRgb opaque) {
  static std::map<std::pair<char32_t, QRgb>, std::unique_ptr<QSvgRenderer>> renderers;
  const auto key = std::make_pair(codePoint, opaque);
  if (const auto it = renderers.find(key); it != renderers.end()) return it->second.get();
  const auto source = glyphSources().find(codePoint);
  if (source == glyphSources().end()) return nullptr;
  // This destroys renderers handed out earlier, so a returned pointer must be used before the next
  // call and not kept.
  if (renderers.size() >= 512) renderers.clear();
  QByteArray document = source->second;
  document.replace("#000000", QColor(opaque).name(QColor::HexRgb).toLatin1());
  auto renderer = std::make_unique<QSvgRenderer>(document);
  // A failed parse is not cached, so it is tried again at the next paint.
  if (!renderer->isValid()) return nullptr;
  return renderers.emplace(key, std::move(renderer)).first->second.get();
}

class GlyphEngine : public QIconEngine {
 public:
  GlyphEngine(char32_t codePoint, QColor color) : _codePoint(codePoint), _color(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor color = _color;
    if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.38f);
    const double side = std::min(rect.width(), rect.height());
    // Centres the largest square that fits: a 30 × 20 rect at the origin gives a side of 20 at x
    // 5, y 0.
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    paintIcon(*painter, _codePoint, box, color);
  }
  // `size` is in device pixels; the glyph fills it.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap drawn = pixmap(size, mode, state);
    drawn.setDevicePixelRatio(scale);
    return drawn;
  }
  QIconEngine* clone() const override { return new GlyphEngine(_codePoint, _color); }

 private:
  char32_t _codePoint;
  QColor _color;
};

}  // namespace

bool hasIcon(char32_t codePoint) { return glyphSources().contains(codePoint); }

std::vector<char32_t> iconCodePoints() {
  std::vector<char32_t> points;
  for (const auto& [codePoint, source] : glyphSources()) points.push_back(codePoint);
  return points;
}

void paintIcon(QPainter& painter, char32_t codePoint, const QRectF& box, const QColor& color) {
  if (box.isEmpty() || color.alpha() == 0) return;
  // rgb() leaves out the alpha, so one renderer serves a colour at every transparency.
  QSvgRenderer* renderer = rendererFor(codePoint, color.rgb());
  if (!renderer) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplied, not just set, so a faded painter still counts: 0.5 on the painter and 0.5 in the
  // colour draw at 0.25.
  painter.setOpacity(painter.opacity() * color.alphaF());
  renderer->render(&painter, box);
  painter.restore();
}

// The QIcon takes ownership of the engine.
QIcon brindleIcon(char32_t codePoint, const QColor& color) { return QIcon(new GlyphEngine(codePoint, color)); }

}  // namespace app
