/*
 * Decodes a picked photo, lets the user frame a square of it by dragging, zooming or a slider, and
 * turns that square into a PNG for the upload callback. The crop is a value in pixels of the
 * decoded picture, clamped whenever it is made. The view reports its changes to the dialog, and
 * the dialog's slider sets the view without a report back, so the two don't loop. Decoding and
 * cropping run in a worker, and each coroutine checks that the dialog still exists before touching
 * it again.
 */
#include "vtt_app/settings_page/photo_crop.h"

#include <QBuffer>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/assets/worker_task.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_spinner.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

const QString kUnreadablePhoto = QStringLiteral("That file isn't a picture we can read. Pick a PNG, JPEG or WebP.");
// The slider holds whole numbers, so zoom 1.15 is stored as 115.
constexpr int kSliderSteps = 100;  // slider units per zoom step

}  // namespace

// The other ways to make a crop go through here, so the square stays inside the picture. For a 400
// by 300 picture at zoom 1, half is 150: the centre's x may run from 150 to 250, while y is fixed
// at 150.
PhotoCrop PhotoCrop::at(QSize picture, QPointF centre, double zoom) {
  PhotoCrop crop;
  crop._picture = picture;
  crop._zoom = std::clamp(zoom, minZoom, maxZoom);
  const double half = std::min(picture.width(), picture.height()) / crop._zoom / 2;
  // The inner max keeps the upper bound from falling below the lower one, for which std::clamp is
  // undefined.
  crop._centre = QPointF(std::clamp(centre.x(), half, std::max(half, picture.width() - half)),
                         std::clamp(centre.y(), half, std::max(half, picture.height() - half)));
  return crop;
}

PhotoCrop PhotoCrop::centred(QSize picture) {
  return at(picture, QPointF(picture.width() / 2.0, picture.height() / 2.0), 1);
}

double PhotoCrop::side() const { return std::min(_picture.width(), _picture.height()) / _zoom; }

QRectF PhotoCrop::rect() const {
  const double s = side();
  return {_centre.x() - s / 2, _centre.y() - s / 2, s, s};
}

PhotoCrop PhotoCrop::zoomTo(double zoom) const { return at(_picture, _centre, zoom); }

// The drag is in view pixels and the centre in picture pixels, hence the scaling. It is subtracted
// because the picture follows the pointer: with a side half of viewSide, dragging 10 to the right
// moves the centre 5 to the left.
PhotoCrop PhotoCrop::panBy(QPointF delta) const { return at(_picture, _centre - delta * side() / viewSide, _zoom); }

// Being a power, equal scrolls multiply the zoom by equal factors, and scrolling back by the same
// amount restores it. The limits are applied later, by zoomTo().
double wheelPhotoZoom(double zoom, double deltaY) { return zoom * std::pow(1.002, -deltaY); }

QImage decodePhoto(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(pictureDecodeLimitMegabytes);
  reader.setAutoTransform(true);  // the orientation tag's turn, as the preview shows it
  // A camera's photo is decoded no larger than the crop can use (JPEG and WebP scale while decoding), so it
  // fits under the allocation limit; what claims more pixels than any camera takes is refused unread.
  const QSize stored = reader.size();
  // The size is the stored one, before the orientation turn; a quarter turn changes neither the
  // pixel count nor the shorter side. A format that can't tell its size beforehand skips this
  // block and is bounded by the allocation limit.
  if (stored.isValid()) {
    // Multiplied in 64 bits, since 50000 by 50000 already overflows a 32-bit int.
    if (qint64{stored.width()} * stored.height() > photoMaxPixels) throw base::FormatError("That isn't an image.");
    const int shorter = std::min(stored.width(), stored.height());
    if (shorter > photoDecodeSide) {
      // Expanding makes the shorter side photoDecodeSide and lets the longer one exceed it, so the
      // square at zoom 1 has that full side.
      reader.setScaledSize(stored.scaled(photoDecodeSide, photoDecodeSide, Qt::KeepAspectRatioByExpanding));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) throw base::FormatError("That isn't an image.");
  return image;
}

QByteArray cropPhoto(const QImage& image, const QRectF& rect) {
  const int width = image.width();
  const int height = image.height();
  const int x = std::clamp(static_cast<int>(std::lround(rect.left())), 0, std::max(0, width - 1));
  const int y = std::clamp(static_cast<int>(std::lround(rect.top())), 0, std::max(0, height - 1));
  int s = static_cast<int>(std::lround(rect.width()));
  // Rounding corner and side separately can overshoot by a pixel: in a picture 400 wide, left
  // 100.5 and side 299.5 become 101 and 300, and this cuts the side to 299. At least one pixel is
  // kept.
  s = std::max(std::min({s, width - x, height - y}), 1);
  const QImage square = image.copy(x, y, s, s).convertToFormat(QImage::Format_ARGB32);
  const QImage scaled = square.scaled(photoSide, photoSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(scaled)) throw std::runtime_error(("Could not encode the photo: " + writer.errorString()).toStdString());
  return out;
}

// Decodes the bytes a second time rather than taking the preview's image. The rectangle still fits
// because decodePhoto() scales the same bytes to the same size.
QCoro::Task<QByteArray> cropPhotoBytes(QByteArray bytes, QRectF rect) {
  const double left = rect.left();
  const double top = rect.top();
  const double width = rect.width();
  const std::function<QByteArray()> work = [bytes = std::move(bytes), left, top, width] {
    return cropPhoto(decodePhoto(bytes), QRectF(left, top, width, width));
  };
  co_return co_await inWorker(work);
}

// The crop is measured from the member, as the parameter has been moved from by then; _picture
// must therefore be initialised before _crop.
PhotoCropView::PhotoCropView(QImage picture, std::function<void(PhotoCrop)> onChanged, QWidget* parent)
    : QWidget(parent),
      _picture(std::move(picture)),
      _crop(PhotoCrop::centred(_picture.size())),
      _onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("crop.view"));
  setFixedSize(static_cast<int>(PhotoCrop::viewSide), static_cast<int>(PhotoCrop::viewSide));
  setCursor(Qt::SizeAllCursor);
  // Qt no longer clears the background, so paintEvent() has to cover every pixel, which its first
  // fill does even under a transparent picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  grabGesture(Qt::PinchGesture);
  setAccessibleName(QStringLiteral("Photo framing"));
}

void PhotoCropView::setCrop(const PhotoCrop& crop) {
  if (crop == _crop) return;
  _crop = crop;
  update();
}

// For changes made by the user in the view: these are reported, while setCrop() stays silent.
void PhotoCropView::change(const PhotoCrop& crop) {
  if (crop == _crop) return;
  setCrop(crop);
  if (_onChanged) _onChanged(_crop);
}

void PhotoCropView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette::dark);
  painter.drawImage(QRectF(rect()), _picture, _crop.rect());
  QPainterPath outside;
  outside.addRect(QRectF(rect()));
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  QColor wash = palette::dark;
  wash.setAlphaF(0.7);
  // The circle is only a guide; the corners under the wash are still part of the saved square.
  painter.fillPath(outside.subtracted(circle), wash);
  QColor ring = palette::onSurface;
  ring.setAlphaF(0.5);
  painter.setPen(QPen(ring, 1));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so the ring isn't cut off at the widget's edges.
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PhotoCropView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _dragFrom = event->position();
  _gestureZoom = _crop.zoom();
  event->accept();
}

void PhotoCropView::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragFrom) return QWidget::mouseMoveEvent(event);
  const QPointF at = event->position();
  const QPointF delta = at - *_dragFrom;
  // Moved on even while busy, so a drag that lasts beyond a save doesn't jump by the distance
  // covered meanwhile.
  _dragFrom = at;
  if (!_busy) change(_crop.panBy(delta));
  event->accept();
}

void PhotoCropView::mouseReleaseEvent(QMouseEvent* event) {
  _dragFrom.reset();
  QWidget::mouseReleaseEvent(event);
}

void PhotoCropView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (_busy) return;
  // Positive towards the user, in logical pixels: a trackpad's as it is, a wheel's notch as 100.
  const double dy =
      !event->pixelDelta().isNull() ? -event->pixelDelta().y() : -event->angleDelta().y() * 100.0 / 120.0;
  // One wheel notch away from the user makes dy -100, which takes zoom 1 to about 1.22. A purely
  // sideways scroll leaves dy at 0.
  if (dy != 0) change(_crop.zoomTo(wheelPhotoZoom(_crop.zoom(), dy)));
}

bool PhotoCropView::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      if (pinch->state() == Qt::GestureStarted) _gestureZoom = _crop.zoom();
      if (!_busy) {
        const QPointF moved = pinch->centerPoint() - pinch->lastCenterPoint();
        PhotoCrop next = _crop;
        if (pinch->state() != Qt::GestureStarted) next = next.panBy(moved);
        // The total factor counts from the start of the pinch, so it multiplies the zoom kept
        // then: from 1.5, factors of 1.2 and 1.4 give 1.8 and 2.1, within the zoom limits. Using
        // the current zoom would compound them.
        change(next.zoomTo(_gestureZoom * pinch->totalScaleFactor()));
      }
      gestures->accept(pinch);
    }
    return true;
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    // Here the value is the change since the previous event, so it applies to the current zoom:
    // 0.05 enlarges it by 5%.
    if (gesture->gestureType() == Qt::ZoomNativeGesture && !_busy) change(_crop.zoomTo(_crop.zoom() * (1 + gesture->value())));
    return true;
  }
  return QWidget::event(event);
}

PhotoCropDialog::PhotoCropDialog(std::optional<QByteArray> bytes, PhotoUpload upload, std::optional<QString> problem)
    : _bytes(std::move(bytes)), _upload(std::move(upload)), _problem(std::move(problem)) {
  setObjectName(QStringLiteral("crop"));
  setFixedWidth(static_cast<int>(PhotoCrop::viewSide));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _spinner = new QWidget(this);
  _spinner->setFixedSize(static_cast<int>(PhotoCrop::viewSide), static_cast<int>(PhotoCrop::viewSide));
  auto* centre = new QVBoxLayout(_spinner);
  centre->addWidget(new BrindleSpinner(28, palette::primary, _spinner), 0, Qt::AlignCenter);
  column->addWidget(_spinner);
  _framing = new QWidget(this);
  auto* framing = new QVBoxLayout(_framing);
  framing->setContentsMargins(0, 0, 0, 0);
  framing->setSpacing(8);
  column->addWidget(_framing);
  _problemLine = new PanelProblem(QString(), false, this);
  _problemLine->setObjectName(QStringLiteral("crop.problem"));
  column->addWidget(_problemLine);
  // Runs before the view, slider and buttons exist; refresh() checks for each of them.
  refresh();
  if (_bytes && !_problem) platform::detach(decode(), "Reading a photo", AppLog::shared().failureSink("app"));
}

// The dialog can be closed while the worker runs, so the bytes are copied into the coroutine and
// members are used only after self is checked.
QCoro::Task<> PhotoCropDialog::decode() {
  QPointer<PhotoCropDialog> self = this;
  const QByteArray bytes = *_bytes;
  const std::function<QImage()> work = [bytes] { return decodePhoto(bytes); };
  QImage picture;
  try {
    picture = co_await inWorker(work);
  } catch (...) {
    if (self) {
      _problem = kUnreadablePhoto;
      refresh();
    }
    co_return;
  }
  if (!self) co_return;  // the picture goes with this frame
  _crop = PhotoCrop::centred(picture.size());
  auto* view = new PhotoCropView(std::move(picture), [this](PhotoCrop crop) {
    _crop = crop;
    if (_slider) {
      // Without the blocker the slider's rounded value would return through setZoom(): a pinch to
      // 1.234 sets 123 and would pull the zoom back to 1.23.
      const QSignalBlocker quiet(_slider);
      _slider->setValue(static_cast<int>(std::lround(crop.zoom() * kSliderSteps)));
    }
  }, _framing);
  _view = view;
  _framing->layout()->addWidget(view);
  auto* zoomRow = new QHBoxLayout;
  zoomRow->setContentsMargins(0, 0, 0, 0);
  zoomRow->setSpacing(12);
  auto* label = new QLabel(QStringLiteral("Zoom"), _framing);
  label->setFont(appTheme().text.labelMedium.font());
  zoomRow->addWidget(label);
  _slider = new QSlider(Qt::Horizontal, _framing);
  _slider->setObjectName(QStringLiteral("crop.zoom"));
  _slider->setAccessibleName(QStringLiteral("Zoom"));
  _slider->setRange(static_cast<int>(PhotoCrop::minZoom * kSliderSteps), static_cast<int>(PhotoCrop::maxZoom * kSliderSteps));
  // Matches the zoom of 1 that centred() starts with, and is set before the connection so it
  // doesn't call setZoom().
  _slider->setValue(kSliderSteps);
  connect(_slider, &QSlider::valueChanged, this, [this](int value) { setZoom(double(value) / kSliderSteps); });
  zoomRow->addWidget(_slider, 1);
  qobject_cast<QVBoxLayout*>(_framing->layout())->addLayout(zoomRow);
  refresh();
}

// The slider's way into the view. Ignored during a save, whose rectangle is already taken.
void PhotoCropDialog::setZoom(double zoom) {
  if (!_crop || _saving) return;
  _crop = _crop->zoomTo(zoom);
  if (_view) _view->setCrop(*_crop);
  if (_slider) {
    const QSignalBlocker quiet(_slider);
    _slider->setValue(static_cast<int>(std::lround(_crop->zoom() * kSliderSteps)));
  }
}

void PhotoCropDialog::setButtons(BrindleButton* cancel, BrindleButton* save) {
  _cancel = cancel;
  _saveButton = save;
  refresh();
}

// Derives what is shown and enabled from the picture, problem and saving state, so it must follow
// a change to any of them. An empty function leaves a button with no action.
void PhotoCropDialog::refresh() {
  _spinner->setVisible(!_view && !_problem);
  _framing->setVisible(_view != nullptr);
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
  if (_view) _view->setBusy(_saving);
  if (_slider) _slider->setEnabled(!_saving);
  if (_cancel) _cancel->setOnPressed(_saving ? std::function<void()>() : [this] { closeBrindleDialog(this); });
  if (_saveButton) {
    _saveButton->setLabel(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    const bool ready = !_saving && _crop && _bytes && _upload;
    _saveButton->setOnPressed(ready ? [this] { platform::detach(save(), "Saving a photo", AppLog::shared().failureSink("app")); }
                                    : std::function<void()>());
  }
}

QCoro::Task<> PhotoCropDialog::save() {
  if (!_crop || !_bytes || !_upload || _saving) co_return;
  QPointer<PhotoCropDialog> self = this;
  _saving = true;
  _problem.reset();
  refresh();
  // Kept in the coroutine's frame, so the callback and its captures last until the upload ends
  // even if the dialog is gone.
  const PhotoUpload upload = _upload;
  std::exception_ptr failure;
  try {
    const QByteArray png = co_await cropPhotoBytes(*_bytes, _crop->rect());
    // A dialog that vanished during the crop means nothing is uploaded.
    if (!self) co_return;
    co_await upload(png);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared on both outcomes, and before closing, because the route's guard refuses to pop while a
  // save runs. After a failure the crop remains, so the user can press Save again.
  _saving = false;
  if (failure) {
    _problem = QStringLiteral("Couldn't save your photo. ") + describeError(failure);
    refresh();
    co_return;
  }
  refresh();
  closeBrindleDialog(this, true);
}

QCoro::Task<> showPhotoCropDialog(QWidget* context, std::optional<QByteArray> bytes, PhotoUpload upload,
                                  std::optional<QString> problem) {
  auto* body = new PhotoCropDialog(std::move(bytes), std::move(upload), std::move(problem));
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("crop.cancel"));
  auto* save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::tonal);
  save->setObjectName(QStringLiteral("crop.save"));
  body->setButtons(cancel, save);
  auto* dialog = new BrindleDialog(QStringLiteral("Crop your photo"), body, {cancel, save});
  dialog->setObjectName(QStringLiteral("crop.dialog"));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true);
  if (!route) co_return;
  QPointer<PhotoCropDialog> guard = body;
  // The guard may be asked after the body is deleted; a missing body doesn't hold the route open.
  route->setPopGuard([guard] { return !guard || !guard->isSaving(); });
  (void)co_await route->result();
}

}  // namespace app
