#include "vtt_app/book_pages/book_cover_views.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "vtt_app/book/reader/book_cover.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// The dark band along the cover's spine edge, over the board and the picture.
class CoverSpine final : public QWidget {
 public:
  explicit CoverSpine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor shade = palette::surfaceContainerLowest;
    shade.setAlphaF(0.85F);
    painter.fillRect(rect(), shade);
  }
};

QString rangeText(int low, int high) {
  return low == high ? QString::number(low) : QString::number(low) + QStringLiteral("\u2013") + QString::number(high);
}

void placeTitle(QWidget* title, const QRect& box, int padding, double fromTop) {
  const int width = std::max(1, box.width() - 2 * padding);
  const int height = readerPlacedHeight(*title, width);
  const int top = fromTop >= 0 ? static_cast<int>(fromTop * std::max(0, box.height() - height))
                               : box.height() - height + static_cast<int>(fromTop);
  title->setGeometry(box.left() + padding, box.top() + top, width, height);
}

}  // namespace

// ---- title ----

CoverTitle::CoverTitle(const QString& title, const std::optional<QString>& line, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* name = new ClampedText(title, AppFonts::title(kTitleSize, kReaderTitleColor), kTitleLines, Qt::AlignHCenter, this);
  name->setObjectName(QStringLiteral("book-reader-cover-name"));
  column->addWidget(name);
  column->addSpacing(12);
  column->addWidget(new BrindleNameRule(this), 0, Qt::AlignHCenter);
  if (line) {
    column->addSpacing(12);
    QLabel* text = styledLabel(*line, appTheme().text.bodyLarge.withColor(kReaderTitleColor), this);
    text->setObjectName(QStringLiteral("book-reader-cover-level-line"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    column->addWidget(text);
  }
}

// ---- board ----

CoverBoard::CoverBoard(const QString& title, const std::optional<QString>& line, QWidget* parent)
    : QWidget(parent), _title(new CoverTitle(title, line, this)) {
  setObjectName(QStringLiteral("book-reader-cover-board"));
}

void CoverBoard::resizeEvent(QResizeEvent*) { placeTitle(_title, rect(), kSidePadding, 0.4); }

void CoverBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kClosedBookColor);
  QColor gilt = palette::primary;
  gilt.setAlphaF(0.55F);
  painter.setPen(QPen(gilt, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(rect()).adjusted(kFrameInset + 0.5, kFrameInset + 0.5, -kFrameInset - 0.5, -kFrameInset - 0.5));
}

// ---- picture ----

BookCoverPicture::BookCoverPicture(const QByteArray& bytes, const QString& title, const std::optional<QString>& line, QWidget* parent)
    : QWidget(parent), _picture(decodePicture(bytes)), _bytes(bytes.size()) {
  if (_picture.isNull()) {
    _board = new CoverBoard(title, line, this);
    return;
  }
  setObjectName(QStringLiteral("book-reader-cover-image"));
  _title = new CoverTitle(title, line, this);
}

void BookCoverPicture::reveal() {
  if (BrindleMotion::reduced(this)) return;
  _opacity = new QGraphicsOpacityEffect(this);
  _opacity->setOpacity(0);
  setGraphicsEffect(_opacity);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(kFadeMs);
  _fade->setEasingCurve(QEasingCurve::OutCubic);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (_opacity) _opacity->setOpacity(value.toDouble());
  });
  // The effect draws through an offscreen picture; once opaque the page draws directly again.
  connect(_fade, &QVariantAnimation::finished, this, [this] {
    setGraphicsEffect(nullptr);
    _opacity = nullptr;
  });
  _fade->start();
}

bool BookCoverPicture::isFading() const { return _fade && _fade->state() == QAbstractAnimation::Running; }

void BookCoverPicture::resizeEvent(QResizeEvent*) {
  if (_board) _board->setGeometry(rect());
  if (_title) placeTitle(_title, rect(), CoverBoard::kSidePadding, -kBottomPadding);
}

void BookCoverPicture::paintEvent(QPaintEvent*) {
  if (_picture.isNull()) return;
  QPainter painter(this);
  const double ratio = painter.device()->devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (_drawn.size() != pixels || _drawn.devicePixelRatio() != ratio) {
    _drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _drawn.setDevicePixelRatio(ratio);
    _drawn.fill(Qt::transparent);
    QPainter drawing(&_drawn);
    drawing.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    drawing.setClipRect(box);
    paintPictureCovering(drawing, _picture, box);
    // Darkens the lower part so the title stays readable over any picture.
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.45, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 217));
    drawing.fillRect(box, shade);
  }
  painter.drawImage(QPointF(0, 0), _drawn);
}

// ---- the cover page ----

QString BookCoverBoard::levelLine(const BookHeader& header) {
  const QString levels = header.levelMin() == header.levelMax()
                             ? QStringLiteral("Level ") + QString::number(header.levelMin())
                             : QStringLiteral("Levels ") + rangeText(header.levelMin(), header.levelMax());
  return levels + QStringLiteral(" \u00B7 ") + rangeText(header.playersMin(), header.playersMax()) + QStringLiteral(" players");
}

BookCoverBoard::BookCoverBoard(platform::ProviderContainer& container, QString campaignId, QString title,
                               std::optional<BookHeader> header, QWidget* parent)
    : QWidget(parent), _title(std::move(title)) {
  setObjectName(QStringLiteral("book-reader-cover"));
  if (header) _line = levelLine(*header);
  markAsAccessibleWhole(this, QStringLiteral("Cover: ") + _title);
  _board = new CoverBoard(_title, _line, this);
  _spine = new CoverSpine(this);
  _cover = container.listen(
      bookCoverProvider(campaignId),
      [this](const platform::AsyncValue<std::optional<QByteArray>>& cover) {
        // An error, like no cover, leaves the board alone.
        showCover(cover.value() && !cover.hasError() ? *cover.value() : std::nullopt);
      },
      platform::ListenOptions{.fireImmediately = true});
  _built = true;
}

void BookCoverBoard::showCover(const std::optional<QByteArray>& bytes) {
  if (!bytes) {
    if (_picture) _picture->deleteLater();
    _picture = nullptr;
    return;
  }
  // The same picture (by its size in bytes) keeps its view; a new one replaces it and fades in.
  if (_picture && _picture->byteCount() == bytes->size()) return;
  if (_picture) _picture->deleteLater();
  _picture = new BookCoverPicture(*bytes, _title, _line, this);
  _picture->setGeometry(rect());
  _picture->show();
  _spine->raise();
  // Bytes already held when the page is built show at once: a cached cover never flashes.
  if (_picture->decoded() && _built) _picture->reveal();
}

void BookCoverBoard::resizeEvent(QResizeEvent*) {
  _board->setGeometry(rect());
  if (_picture) _picture->setGeometry(rect());
  _spine->setGeometry(0, 0, kSpineWidth, height());
}

}  // namespace app
