#include "vtt_app/tabletop/tokens/token_art.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <array>
#include <cstdint>

namespace app {

namespace {

constexpr std::array<QRgb, 8> artColours{0xFFC0392B, 0xFF2980B9, 0xFF27AE60, 0xFF8E44AD,
                                         0xFFD35400, 0xFF16A085, 0xFF7F8C8D, 0xFFB7950B};

// The word's first grapheme cluster, so a letter with its combining marks or an emoji stays whole.
QString firstCharacterOf(const QString& word) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
  const qsizetype end = finder.toNextBoundary();
  // An empty word yields no boundary (-1), so the word is returned as it is.
  return word.left(end > 0 ? end : word.size());
}

}  // namespace

QString TokenArt::initials(const QString& name) {
  const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString letters;
  for (qsizetype i = 0; i < words.size() && i < 2; ++i) letters += firstCharacterOf(words[i]).toUpper();
  return letters.isEmpty() ? QStringLiteral("?") : letters;
}

QColor TokenArt::colorFor(const std::string& id, const std::string& name) {
  const QString text = QString::fromStdString(name.empty() ? id : name);
  std::uint32_t h = 0;
  // Unsigned wrap-around loses only bits above the mask. For "Go", h is 71, then 71 * 31 + 111 =
  // 2312, and 2312 % 8 = 0 picks the first colour.
  for (const QChar unit : text) h = (h * 31 + unit.unicode()) & 0x7FFFFFFFu;
  return QColor::fromRgba(artColours[h % artColours.size()]);
}

QString TokenArt::keyFor(const std::string& id, const std::string& name) {
  return QStringLiteral("placeholder:") + initials(QString::fromStdString(name)) + QLatin1Char(':') +
         QString::number(colorFor(id, name).rgba());
}

QImage TokenArt::render(const std::string& id, const std::string& name) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QPointF centre(side / 2.0, side / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colorFor(id, name));
  painter.drawEllipse(centre, 124, 124);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 8));
  // The 8-wide pen spans radii 118 to 126, covering the disc's edge at 124 and staying inside the
  // image's half side of 128.
  painter.drawEllipse(centre, 122, 122);
  QFont font = QGuiApplication::font();
  // 97.28 px; a pixel size takes whole numbers only, so the painter scales a larger one down.
  font.setPixelSize(973);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.translate(centre);
  painter.scale(0.1, 0.1);
  // Under the 0.1 scale this rectangle of -1280 to 1280 is the whole image, so the text is centred
  // on the disc.
  painter.drawText(QRectF(-side * 5.0, -side * 5.0, side * 10.0, side * 10.0), Qt::AlignCenter,
                   initials(QString::fromStdString(name)));
  return image;
}

}  // namespace app
