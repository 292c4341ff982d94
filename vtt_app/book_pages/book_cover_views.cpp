#include "vtt_app/book_pages/book_cover_views.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <utility>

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
  // Filled whole with an opaque colour: what lies under it is never painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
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

QImage drawCoverPicture(const QImage& picture, QSize size, double ratio) {
  QImage drawn((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  QPainter drawing(&drawn);
  drawing.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(QPointF(0, 0), QSizeF(size));
  drawing.setClipRect(box);
  paintPictureCovering(drawing, picture, box);
  // Darkens the lower part so the title stays readable over any picture.
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(0.45, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 217));
  drawing.fillRect(box, shade);
  return drawn;
}

BookCoverPicture::BookCoverPicture(const QByteArray& bytes, const QString& title, const std::optional<QString>& line, QWidget* parent)
    : BookCoverPicture(decodePicture(bytes), bytes.size(), title, line, parent) {}

BookCoverPicture::BookCoverPicture(QImage picture, qsizetype byteCount, const QString& title,
                                   const std::optional<QString>& line, QWidget* parent)
    : QWidget(parent), _picture(std::move(picture)), _bytes(byteCount) {
  if (_picture.isNull()) {
    _board = new CoverBoard(title, line, this);
    return;
  }
  setObjectName(QStringLiteral("book-reader-cover-image"));
  _title = new CoverTitle(title, line, this);
}

void BookCoverPicture::reveal() {
  if (BrindleMotion::reduced(this)) return;
  _fadeOpacity = 0;
  if (_title) _title->hide();
  _fade = new QVariantAnimation(this);
  _fade->setDuration(kFadeMs);
  _fade->setEasingCurve(QEasingCurve::OutCubic);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _fadeOpacity = value.toDouble();
    update();
  });
  connect(_fade, &QVariantAnimation::finished, this, [this] {
    _fadeOpacity = 1;
    _titled = {};
    if (_title) _title->show();
    updateOpaque();
    update();
  });
  updateOpaque();
  _fade->start();
}

bool BookCoverPicture::isFading() const { return _fade && _fade->state() == QAbstractAnimation::Running; }

QSize BookCoverPicture::devicePixels() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

bool BookCoverPicture::drawnForSize() const {
  return _picture.isNull() || (_drawn.size() == devicePixels() && _drawn.devicePixelRatio() == devicePixelRatioF());
}

void BookCoverPicture::prepare(std::function<void()> done) {
  if (done) _onDrawn = std::move(done);
  if (drawnForSize()) {
    if (auto ready = std::exchange(_onDrawn, {})) ready();
    return;
  }
  const QSize pixels = devicePixels();
  if (pixels.isEmpty()) return;
  if (static_cast<qsizetype>(pixels.width()) * pixels.height() <= kDrawnAtOnce) {
    _drawn = drawCoverPicture(_picture, size(), devicePixelRatioF());
    if (auto ready = std::exchange(_onDrawn, {})) ready();
    return;
  }
  // Scaling a large picture takes longer than a frame: a worker draws it. One at a time; the one landing
  // asks again when the size has changed meanwhile.
  if (_drawing) return;
  _drawing = pixels;
  const QPointer<BookCoverPicture> self(this);
  QThreadPool::globalInstance()->start([self, picture = _picture, size = size(), ratio = devicePixelRatioF()] {
    QImage drawing = drawCoverPicture(picture, size, ratio);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, drawing = std::move(drawing)]() mutable {
          if (self) self->drawn(std::move(drawing));
        },
        Qt::QueuedConnection);
  });
}

void BookCoverPicture::drawn(QImage drawing) {
  _drawing.reset();
  // Even for a size since left it is the nearest drawing to stretch until the next one lands.
  _drawn = std::move(drawing);
  updateOpaque();
  update();
  prepare();
}

// An opaque picture drawn over the whole view hides what is under it: the board and the page behind it are
// not painted.
void BookCoverPicture::updateOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, !_drawn.isNull() && !_picture.hasAlphaChannel() && _fadeOpacity >= 1);
}

void BookCoverPicture::paintPicture(QPainter& painter) const {
  if (drawnForSize()) {
    painter.drawImage(QPointF(0, 0), _drawn);
  } else if (!_drawn.isNull()) {
    // Until the drawing for this size lands, the last one stretched over the box.
    painter.drawImage(QRectF(rect()), _drawn);
  }
}

const QImage& BookCoverPicture::titledForFade() {
  const QRect box = _title->geometry();
  if (_titled.isNull() || _titledFor != std::pair(box, _drawn.cacheKey())) {
    const double ratio = devicePixelRatioF();
    _titled = QImage((QSizeF(box.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    _titled.setDevicePixelRatio(ratio);
    _titled.fill(Qt::transparent);
    QPainter into(&_titled);
    into.translate(-box.topLeft());
    paintPicture(into);
    into.end();
    _title->render(&_titled, QPoint(), QRegion(), QWidget::DrawChildren);
    _titledFor = {box, _drawn.cacheKey()};
  }
  return _titled;
}

void BookCoverPicture::resizeEvent(QResizeEvent*) {
  if (_board) _board->setGeometry(rect());
  if (_title) placeTitle(_title, rect(), CoverBoard::kSidePadding, -kBottomPadding);
  prepare();
}

void BookCoverPicture::paintEvent(QPaintEvent*) {
  if (_picture.isNull()) return;
  prepare();
  const bool fading = _fadeOpacity < 1 && _title;
  const QImage* titled = fading ? &titledForFade() : nullptr;
  QPainter painter(this);
  painter.setOpacity(_fadeOpacity);
  if (titled) painter.setClipRegion(QRegion(rect()) - _title->geometry());
  paintPicture(painter);
  if (titled) {
    painter.setClipping(false);
    painter.drawImage(_title->geometry().topLeft(), *titled);
  }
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
}

struct DecodedCover {
  QByteArray bytes;
  QImage picture;
};

namespace {

// The cover decoded last, while a page holds it: the page made again (the reader turning back to it, the
// window's size changed) shows it without decoding it again.
std::weak_ptr<const DecodedCover>& lastDecodedCover() {
  static std::weak_ptr<const DecodedCover> last;
  return last;
}

}  // namespace

void BookCoverBoard::showCover(const std::optional<QByteArray>& bytes) {
  if (!bytes) {
    ++*_generation;
    _decoding.reset();
    for (BookCoverPicture* shown : {std::exchange(_picture, nullptr), std::exchange(_incoming, nullptr)}) {
      if (shown) shown->deleteLater();
    }
    _decoded.reset();
    return;
  }
  // The same picture (by its size in bytes) keeps its view; a new one replaces it.
  const BookCoverPicture* latest = _incoming ? _incoming : _picture;
  if (_decoding ? *_decoding == bytes->size() : latest && latest->byteCount() == bytes->size()) return;
  const int generation = ++*_generation;
  if (std::shared_ptr<const DecodedCover> last = lastDecodedCover().lock(); last && last->bytes == *bytes) {
    _decoding.reset();
    decoded(std::move(last), generation);
    return;
  }
  // A large picture takes longer than a frame to decode: a worker decodes it while the board shows.
  _decoding = bytes->size();
  const QPointer<BookCoverBoard> self(this);
  QThreadPool::globalInstance()->start([self, bytes = *bytes, generation] {
    auto cover = std::make_shared<const DecodedCover>(DecodedCover{.bytes = bytes, .picture = decodePicture(bytes)});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, cover = std::move(cover), generation]() mutable {
          if (self) self->decoded(std::move(cover), generation);
        },
        Qt::QueuedConnection);
  });
}

void BookCoverBoard::decoded(std::shared_ptr<const DecodedCover> cover, int generation) {
  if (generation != *_generation) return;
  _decoding.reset();
  lastDecodedCover() = cover;
  _decoded = cover;
  if (_incoming) _incoming->deleteLater();
  // Drawn for the page while hidden, then shown over the board.
  _incoming = new BookCoverPicture(cover->picture, cover->bytes.size(), _title, _line, this);
  _incoming->hide();
  _incoming->setGeometry(rect());
  const QPointer<BookCoverPicture> incoming = _incoming;
  _incoming->prepare([this, incoming] {
    if (incoming && incoming == _incoming) takeIncoming();
  });
}

void BookCoverBoard::takeIncoming() {
  if (_picture) _picture->deleteLater();
  _picture = std::exchange(_incoming, nullptr);
  _picture->show();
  _spine->raise();
  // Onto a page on screen the picture fades in; one ready before the page shows (a cover decoded already,
  // a page made ahead) is there at once, and a cached cover never flashes.
  if (isVisible()) _picture->reveal();
}

void BookCoverBoard::resizeEvent(QResizeEvent*) {
  _board->setGeometry(rect());
  if (_picture) _picture->setGeometry(rect());
  if (_incoming) {
    _incoming->setGeometry(rect());
    _incoming->prepare();
  }
  _spine->setGeometry(0, 0, kSpineWidth, height());
}

}  // namespace app
