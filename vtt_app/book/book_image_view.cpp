/*
 * Shows one campaign picture as a part with a caption under it, and swaps the part as the
 * picture's bytes arrive. The view listens to the bytes provider for its asset and campaign;
 * `show` drops the old part, builds a tile, a loading box or a picture, and places it by hand. For
 * heights, the layout asks the view, the view asks its part, and a picture answers from its header
 * size and the height limit. Pixels are decoded late, while painting. An openable picture is the
 * same picture wrapped in a press that runs the caller's `open`.
 */
#include "vtt_app/book/book_image_view.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

const platform::AsyncFamily<QByteArray, HandoutImageKey> handoutImageProvider{
    platform::autoDispose, [](platform::Ref& ref, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
      // Watched before the first co_await; the source checks the asset id before it names a cache path.
      std::shared_ptr<RemoteAssetSource> source = ref.watch(campaignAssetsProvider(key.campaignId));
      tabletop::AssetKey file(key.assetId.toStdString(), "image");
      // The surrounding function is not a coroutine, so it is done with `ref` and `key`, both
      // references, when it returns. The inner coroutine captures nothing and takes the source and
      // the file key by value: they live in its own frame and keep the source alive until the read
      // has ended.
      return [](std::shared_ptr<RemoteAssetSource> held, tabletop::AssetKey wanted) -> QCoro::Task<QByteArray> {
        co_return co_await held->read(std::move(wanted));
      }(std::move(source), std::move(file));
    }};

std::optional<QString> bookPictureName(const BookBlock& block) {
  const QString caption = block.caption().trimmed();
  if (!caption.isEmpty()) return caption;
  const QString alt = block.alt().trimmed();
  if (!alt.isEmpty()) return alt;
  return std::nullopt;
}

// Trimming serves only the blank check here: a section title " Yard " comes back with its spaces,
// while a name taken from the block is already trimmed.
QString bookPictureTitle(const BookBlock& block, const QString& sectionTitle) {
  if (std::optional<QString> name = bookPictureName(block)) return *name;
  if (!sectionTitle.trimmed().isEmpty()) return sectionTitle;
  return QStringLiteral("Untitled section");
}

int bookDecodeWidth(double availableWidth, double pixelRatio) {
  // Infinity or NaN must leave before the cast below, since converting such a value to int is
  // undefined.
  if (!std::isfinite(availableWidth) || !std::isfinite(pixelRatio)) return 0;
  // For 300 wide at ratio 1.5: 450 ÷ 256 = 1.76, rounded up to 2, gives 512. Exactly 256 at ratio
  // 1 stays 256, and 257 goes to 512. A width of zero or a small negative one comes out as 0.
  const double width = std::ceil(pixelRatio * availableWidth / 256.0) * 256.0;
  return width < 1 ? 0 : static_cast<int>(width);
}

// Built once, on the first call, and shared by reference from then on. Only the colours are named
// here; the radius, heights, gap and fade time keep the defaults of the struct. The button's fill
// has alpha 240, from 0.94 × 255 = 239.7 rounded.
const BookImageStyle& BookImageStyle::standard() {
  static const BookImageStyle style{.tileFill = argb(0xFF3B332E),
                                    .tileBorder = argb(0xFF3B342E),
                                    .focusFrame = argb(0xFFC9AA71),
                                    .buttonFill = QColor(0x21, 0x1D, 0x1A, static_cast<int>(std::lround(0.94 * 255)))};
  return style;
}

namespace {

// "No image yet" or "Couldn't load it": an icon over a line of small text in a rounded, bordered box.
class ImageTile final : public QWidget {
 public:
  ImageTile(char32_t icon, QString text, int height, QWidget* parent)
      : QWidget(parent), _icon(icon), _text(std::move(text)) {
    setObjectName(QStringLiteral("book-image-tile"));
    // The text is painted, not held in a label, so the accessible name is what a screen reader
    // gets.
    setAccessibleName(_text);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const BookImageStyle& style = BookImageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.tileBorder, 1));
    painter.setBrush(style.tileFill);
    // The half-pixel inset puts the 1 wide border on pixel centres, so it is drawn sharp and is
    // not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    const TextStyle text = appTheme().text.bodySmall.withColor(palette::secondary);
    // Icon 24, gap 6 and one text line are centred as one block. With a line height of 18 in a
    // tile of 120, the block is 48, its top is 36 and the text starts at 36 + 30 = 66.
    const double block = 24 + 6 + text.lineHeight();
    const double top = (height() - block) / 2;
    paintIcon(painter, _icon, QRectF((width() - 24) / 2.0, top, 24, 24), palette::secondary);
    painter.setFont(text.font());
    painter.setPen(text.color);
    painter.drawText(QRectF(0, top + 30, width(), text.lineHeight()), Qt::AlignCenter, _text);
  }

 private:
  char32_t _icon;
  QString _text;
};

// A box 120 high with a thin bar in its middle while the picture loads: a gold stretch runs along it, or
// stands still in its middle when motion is reduced.
class LoadingBox final : public QWidget {
 public:
  LoadingBox(int height, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("book-image-loading"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _run = new QVariantAnimation(this);
    _run->setStartValue(0.0);
    _run->setEndValue(1.0);
    _run->setDuration(1200);
    // Minus one loops without end, so the animation runs until `hideEvent` stops it.
    _run->setLoopCount(-1);
    connect(_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  // Reduced motion is read each time the box is shown. If it is on, the animation is never started
  // and `paintEvent` sees a stopped state, which draws the still bar.
  void showEvent(QShowEvent*) override {
    if (!BrindleMotion::reduced(this)) _run->start();
  }
  void hideEvent(QHideEvent*) override { _run->stop(); }
  void paintEvent(QPaintEvent*) override {
    constexpr double track = 120;
    constexpr double stretch = 48;
    QPainter painter(this);
    const QRectF bar((width() - track) / 2.0, height() / 2.0 - 1.5, track, 3);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::secondaryContainer);
    painter.drawRoundedRect(bar, 1.5, 1.5);
    const bool running = _run->state() == QAbstractAnimation::Running;
    // The stretch enters from outside the left end and leaves past the right one. In a box 320
    // wide the bar begins at 100: the stretch's left edge runs from 52 to 52 + 168 = 220, the
    // bar's right end, so the loop restarts unseen. Standing still, it sits at 100 + 36 = 136.
    const double left = running ? bar.left() - stretch + _run->currentValue().toDouble() * (track + stretch)
                                : bar.left() + (track - stretch) / 2;
    // Without the clip, the part of the stretch that is beyond the bar's ends would show.
    painter.setClipRect(bar);
    painter.setBrush(palette::primary);
    painter.drawRoundedRect(QRectF(left, bar.top(), stretch, bar.height()), 1.5, 1.5);
  }

 private:
  QVariantAnimation* _run = nullptr;
};

// The picture fitted in its width and the height limit, centred, corners rounded; decoded only at the
// drawn width (in steps of 256 device pixels) and again only when that step changes.
class PicturePart final : public QWidget {
 public:
  PicturePart(QByteArray bytes, double heightLimit, QWidget* parent)
      : QWidget(parent), _bytes(std::move(bytes)), _limit(heightLimit) {
    setObjectName(QStringLiteral("book-image-picture"));
    // The buffer reads the member, since the parameter `bytes` has been moved from by now. Both
    // buffer and reader live only in the constructor; the bytes stay for later decoding.
    QBuffer buffer(&_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    _source = reader.size();  // from the header only
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // False when the header gave no usable size. `show` asks this before it keeps the part, and the
  // height and aspect calculations rely on it to avoid dividing by zero.
  bool readable() const { return _source.isValid() && !_source.isEmpty(); }
  int decodedWidth() const { return _decodedAt; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    if (!readable() || width <= 0) return 0;
    // An 800 × 400 picture at width 600 asks for 300. One of 1000 × 2000 at width 400 would need
    // 800 and is held to a limit of 480; `pictureRect` then narrows it instead of cropping.
    return static_cast<int>(std::min(_limit, std::round(width * double(_source.height()) / _source.width())));
  }
  QSize sizeHint() const override { return {256, heightForWidth(256)}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

  // Where the picture is drawn inside the view: as wide as fits the height limit, centred.
  QRectF pictureRect() const {
    if (!readable()) return {};
    const double aspect = double(_source.width()) / _source.height();
    double w = width();
    double h = w / aspect;
    // Taller than the widget: the height leads and the width follows. For 1000 × 2000 in a widget
    // of 400 × 480, h would be 800, so h becomes 480 and w 240, drawn from x = 80.
    if (h > height()) {
      h = height();
      w = h * aspect;
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
  }

  // Called from `paintEvent`, so a picture that is never painted is never decoded. At ratio 1 the
  // widths 300 and 400 both want 512 and share one decoded image. The ratio is read anew each
  // time, so a change of screen can also lead to a new decode.
  void decodeForWidth() {
    const int wanted = bookDecodeWidth(width(), devicePixelRatioF());
    if (wanted == _decodedAt && !_image.isNull()) return;
    _decodedAt = wanted;
    _image = decodePictureAt(wanted);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    decodeForWidth();
    if (_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = pictureRect();
    QPainterPath shape;
    shape.addRoundedRect(box, BookImageStyle::standard().radius, BookImageStyle::standard().radius);
    // The image is clipped, not masked, so the rounded corners leave whatever lies behind the
    // widget visible.
    painter.setClipPath(shape);
    painter.drawImage(box, _image);
  }

 private:
  QImage decodePictureAt(int width) const;

  QByteArray _bytes;
  double _limit;
  QSize _source;
  QImage _image;
  int _decodedAt = 0;
};

QImage PicturePart::decodePictureAt(int width) const { return decodePicture(_bytes, width); }

// The openable picture: one button for assistive technologies, a tap or Enter or Space opens it, and while
// hovered or focused a "View full size" button sits in its lower corner (a gold frame marks the focus).
class OpenablePicture final : public BrindlePress {
 public:
  OpenablePicture(std::function<QCoro::Task<void>()> open, const QString& label, const std::optional<QString>& key,
                  PicturePart* picture, QWidget* parent)
      : BrindlePress(parent), _open(std::move(open)), _picture(picture) {
    setObjectName(QStringLiteral("openable picture"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSemantics(BrindleSemantics{.label = label});
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The press takes ownership here, so deleting the press deletes the picture. This comes before
    // the frame and the box are made, because later children are stacked above earlier ones.
    picture->setParent(this);
    // Clicks and hovering pass through the picture to the press, which handles them for the whole
    // area.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    const BookImageStyle& style = BookImageStyle::standard();
    _frame = new QWidget(this);
    _frame->setObjectName(QStringLiteral("book-image-focus"));
    _frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame and the button's box are plain widgets without a class of their own; `eventFilter`
    // paints both.
    _frame->installEventFilter(this);
    _frame->hide();

    _box = new QWidget(this);
    _box->setObjectName(QStringLiteral("book-image-open-box"));
    _box->setFixedSize(30, 30);
    _box->installEventFilter(this);
    _button = new BrindleIconButton(icons::viewFullSize, _box);
    _button->setTooltip(QStringLiteral("View full size"));
    _button->setIconSize(16);
    _button->setBoxSize(28);
    _button->setGeometry(1, 1, 28, 28);
    if (key) _button->setObjectName(*key);
    _button->setOnPressed([this] { openPicture(); });
    // Out of the keyboard's way: the picture itself takes the focus and opens on Enter or Space.
    _button->setFocusPolicy(Qt::NoFocus);
    // The effect is set on the box, so its fill, border and button fade together. Opacity 0 does
    // not hide a widget from the mouse, so the box is also made transparent for mouse events until
    // it is wanted.
    _effect = new QGraphicsOpacityEffect(_box);
    _effect->setOpacity(0);
    _box->setGraphicsEffect(_effect);
    _box->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _fade = new QPropertyAnimation(_effect, "opacity", this);
    _fade->setDuration(style.openMotion);

    setOnTap([this] { openPicture(); });
    connect(this, &BrindlePress::pressStateChanged, this, [this] { follow(); });
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return _picture->heightForWidth(width); }
  QSize sizeHint() const override { return _picture->sizeHint(); }
  QSize minimumSizeHint() const override { return {0, 0}; }
  // Whether the open button shows (it fades in and out).
  bool buttonShown() const { return _wanted; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    _picture->setGeometry(rect());
    place();
  }
  void paintPress(QPainter&, const BrindlePressState&) override {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only the frame and the box have this filter installed, so whatever is not the frame is the
    // box. Returning true ends the paint event here, and the widget's own painting does not run.
    if (event->type() != QEvent::Paint) return false;
    const BookImageStyle& style = BookImageStyle::standard();
    auto* widget = static_cast<QWidget*>(watched);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    if (watched == _frame) {
      painter.setPen(QPen(style.focusFrame, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.75, 0.75, -0.75, -0.75), style.radius, style.radius);
    } else {
      painter.setPen(QPen(style.tileBorder, 1));
      painter.setBrush(style.buttonFill);
      painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    }
    return true;
  }

 private:
  void place() {
    const QRect picture = _picture->pictureRect().toAlignedRect().intersected(rect());
    _frame->setGeometry(picture);
    // `QRect::right()` is the last pixel inside, hence the + 1 to reach the true edge. For a
    // picture 400 wide at x = 0, the box starts at 400 − 8 − 30 = 362, leaving 8 to the edge; the
    // same holds at the bottom.
    _box->move(picture.right() + 1 - 8 - _box->width(), picture.bottom() + 1 - 8 - _box->height());
  }

  void follow() {
    const BrindlePressState state = pressState();
    // Set before the early return below: focus can come or go while the pointer stays over the
    // picture, and then `wanted` does not change but the frame must.
    _frame->setVisible(state.focused);
    const bool wanted = state.hovered || state.focused;
    if (wanted == _wanted) return;
    _wanted = wanted;
    _box->setAttribute(Qt::WA_TransparentForMouseEvents, !wanted);
    _fade->stop();
    if (BrindleMotion::reduced(this)) {
      _effect->setOpacity(wanted ? 1 : 0);
      return;
    }
    // Starts from the opacity reached so far, so leaving in the middle of a fade in turns it round
    // without a jump.
    _fade->setStartValue(_effect->opacity());
    _fade->setEndValue(wanted ? 1.0 : 0.0);
    _fade->start();
  }

  // Shared by the press's tap and the corner button. `_opening` stays set until the task of `open`
  // ends, so a second activation meanwhile does nothing.
  void openPicture() {
    if (_opening) return;
    _opening = true;
    QPointer<OpenablePicture> self(this);
    // The widget may be destroyed while the full-size view is open, so the coroutine holds a
    // guarded pointer and its own copy of `open`, both as parameters. Captures would die with the
    // temporary lambda. A failure is kept until the flag is cleared, then rethrown to `detach`;
    // the focus returns only after success.
    platform::detach([](QPointer<OpenablePicture> self, std::function<QCoro::Task<void>()> open) -> QCoro::Task<void> {
      std::exception_ptr failure;
      try {
        co_await open();
      } catch (...) {
        failure = std::current_exception();
      }
      if (self) self->_opening = false;
      if (failure) std::rethrow_exception(failure);
      if (!self) co_return;
      self->_opening = false;
      if (self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    }(self, _open), "Opening a book picture", {});
  }

  std::function<QCoro::Task<void>()> _open;
  PicturePart* _picture;
  QWidget* _frame = nullptr;
  QWidget* _box = nullptr;
  BrindleIconButton* _button = nullptr;
  QGraphicsOpacityEffect* _effect = nullptr;
  QPropertyAnimation* _fade = nullptr;
  bool _wanted = false;
  bool _opening = false;
};

}  // namespace

BookImageView::BookImageView(platform::ProviderContainer* container, BookImageOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("book-image"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Placed by hand (`place`): a layout would answer the parent's height-for-width in place of this view.
  if (!_options.caption.isEmpty()) {
    _caption = styledLabel(_options.caption, appTheme().text.bodySmall.withColor(palette::onSurface), this);
    _caption->setObjectName(QStringLiteral("book-image-caption-line"));
    _caption->setWordWrap(true);
  }
  if (!_options.assetId) {
    show(Shown::none);
  } else if (!container) {
    show(Shown::failed);
  } else {
    // The caption exists by now, which matters because the listener fires at once, inside this
    // constructor, and `show` places the caption too. A value is tested before an error, so a
    // state that has both shows the picture.
    _bytes = container->listen(
        handoutImageProvider({*_options.assetId, _options.campaignId}),
        [this](const platform::AsyncValue<QByteArray>& value) {
          if (value.hasValue()) {
            show(Shown::picture, *value.value());
          } else if (value.hasError()) {
            show(Shown::failed);
          } else {
            show(Shown::loading);
          }
        },
        {.fireImmediately = true});
  }
}

// Replaces the part as a whole, even when the state is the same as before. The old one is hidden
// at once but deleted only from the event loop, so one of its own events may still be on the
// stack.
void BookImageView::show(Shown shown, const QByteArray& bytes) {
  const BookImageStyle& style = BookImageStyle::standard();
  if (_part) {
    _part->hide();
    _part->deleteLater();
  }
  _part = _picture = _openable = nullptr;
  const int tile = _options.size == BrindleRichSize::large ? style.largeTile : style.tile;
  // Made before the switch, so bytes that are no picture can turn the state into `failed` before
  // it is stored.
  auto* picture = shown == Shown::picture ? new PicturePart(bytes, _options.heightLimit, this) : nullptr;
  if (picture && !picture->readable()) {
    delete picture;
    picture = nullptr;
    shown = Shown::failed;
  }
  _shown = shown;
  switch (shown) {
    case Shown::none:
      _part = new ImageTile(icons::loading, QStringLiteral("No image yet"), tile, this);
      break;
    case Shown::loading:
      _part = new LoadingBox(style.loadingHeight, this);
      break;
    case Shown::failed:
      // When quiet, `_part` stays null: it takes no height, and a caption moves up to the top
      // without the gap.
      if (!_options.quiet) _part = new ImageTile(icons::failed, QStringLiteral("Couldn't load it"), tile, this);
      break;
    case Shown::picture:
      _picture = picture;
      if (_options.open) {
        _openable = new OpenablePicture(_options.open, _options.openLabel.value_or(_options.alt), _options.openKey,
                                        picture, this);
        _part = _openable;
      } else {
        _part = picture;
        if (!_options.alt.isEmpty()) picture->setAccessibleName(_options.alt);
      }
      break;
  }
  // A child added to a parent that is already on screen stays hidden until it is shown explicitly.
  if (_part) _part->setVisible(true);
  place();
  // The new part may want another height, so the parent's layout is told to ask again.
  updateGeometry();
}

int BookImageView::partHeight(int width) const {
  if (!_part) return 0;
  const int wanted = _part->hasHeightForWidth() ? _part->heightForWidth(width) : _part->sizeHint().height();
  // Tiles and the loading box have no layout, so their size hint is −1. It is raised to 0 and then
  // clamped to their fixed height: minimum and maximum are both 120, giving 120.
  return std::clamp(std::max(wanted, 0), _part->minimumHeight(), _part->maximumHeight());
}

// The part at the top, then the caption (6 below a part that shows).
void BookImageView::place() {
  const int width = this->width();
  const int part = partHeight(width);
  if (_part) _part->setGeometry(0, 0, width, part);
  if (_caption) {
    const int top = _part ? part + BookImageStyle::standard().captionGap : 0;
    _caption->setGeometry(0, top, width, _caption->heightForWidth(width));
  }
}

void BookImageView::resizeEvent(QResizeEvent*) { place(); }

void BookImageView::setAlt(const QString& alt) {
  _options.alt = alt;
  // A picture inside a press is left alone, as the press carries the label. That label follows the
  // alternative text only while no open label was given.
  if (_picture && !_openable) _picture->setAccessibleName(alt);
  if (_openable && !_options.openLabel)
    static_cast<BrindlePress*>(_openable)->setSemantics(BrindleSemantics{.label = alt});
}

int BookImageView::decodedWidth() const {
  // `_picture` is set only in the picture case of `show`, and to a `PicturePart`, which makes the
  // cast valid.
  return _picture ? static_cast<const PicturePart*>(_picture)->decodedWidth() : 0;
}

// Must add up the same pieces as `place`, or the caption is cut off or leaves a gap. An 800 × 400
// picture at width 320 with a caption line of 18 gives 160 + 6 + 18 = 184.
int BookImageView::heightForWidth(int width) const {
  int height = partHeight(width);
  if (_caption) height += (_part ? BookImageStyle::standard().captionGap : 0) + _caption->heightForWidth(width);
  return height;
}

QSize BookImageView::sizeHint() const { return {320, heightForWidth(320)}; }
QSize BookImageView::minimumSizeHint() const { return {0, 0}; }

}  // namespace app
