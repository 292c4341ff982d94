#pragma once
// Framing a new profile photo: the square crop with pan and zoom (`PhotoCrop`), the cut itself
// (`cropPhoto`: the square scaled to 256 × 256 and encoded as PNG, in a background worker through
// `cropPhotoBytes`), and the dialog that frames and saves it (`showPhotoCropDialog`).
//
//   co_await showPhotoCropDialog(this, bytes, [&profile](QByteArray png) { return profile.uploadPhoto(png); });
//   co_await showPhotoCropDialog(this, std::nullopt, {}, QStringLiteral("That file is over 5 MB. ..."));
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace app {

class BrindleButton;
class PanelProblem;

// The crop square on a picture: its zoom (1 to 4) and its centre in picture pixels, always inside the picture.
class PhotoCrop {
 public:
  static constexpr double minZoom = 1;
  static constexpr double maxZoom = 4;
  static constexpr double viewSide = 320;  // the crop view's side in logical pixels

  // Zoom 1 around the picture's centre: the largest square that fits, centred.
  static PhotoCrop centred(QSize picture);

  QSize picture() const { return _picture; }
  double zoom() const { return _zoom; }
  QPointF centre() const { return _centre; }
  // The picture's shorter side over the zoom.
  double side() const;
  QRectF rect() const;

  PhotoCrop zoomTo(double zoom) const;
  // The square moved as the picture follows the pointer: `delta` in logical pixels of the crop view.
  PhotoCrop panBy(QPointF delta) const;

  friend bool operator==(const PhotoCrop&, const PhotoCrop&) = default;

 private:
  static PhotoCrop at(QSize picture, QPointF centre, double zoom);

  QSize _picture;
  double _zoom = 1;
  QPointF _centre;
};

// The zoom after a wheel turn of `deltaY` logical pixels (positive: towards the user): zoom × 1.002^−deltaY.
double wheelPhotoZoom(double zoom, double deltaY);

inline constexpr int photoSide = 256;
inline constexpr qint64 photoFileLimit = 5 * 1024 * 1024;
// Photos are decoded with their shorter side at most this long: the crop at the largest zoom still has
// `photoSide` pixels to scale down from.
inline constexpr int photoDecodeSide = photoSide * static_cast<int>(PhotoCrop::maxZoom);
// More pixels than this (well over a camera's 8000 × 6000) are not a photo.
inline constexpr qint64 photoMaxPixels = qint64{12000} * 9000;

// The picture in `bytes` turned the way its orientation tag says, decoded under the app's allocation limit
// and scaled while decoding so its shorter side is at most `photoDecodeSide`; throws base::FormatError
// "That isn't an image." when it does not decode or claims more than `photoMaxPixels`.
QImage decodePhoto(const QByteArray& bytes);
// Cuts the square `rect` (picture pixels, clamped into the picture, at least 1 pixel) and scales it to
// 256 × 256 with averaging, up or down; the PNG bytes.
QByteArray cropPhoto(const QImage& image, const QRectF& rect);
// Decodes, turns and cuts in a background worker.
QCoro::Task<QByteArray> cropPhotoBytes(QByteArray bytes, QRectF rect);

using PhotoUpload = std::function<QCoro::Task<>(QByteArray png)>;

// The square view over the picture: the crop scaled to fill it, darkened outside its circle, with pan by
// drag, zoom by wheel and pinch. Repaints only when the picture or the square changes.
class PhotoCropView : public QWidget {
  Q_OBJECT

 public:
  PhotoCropView(QImage picture, std::function<void(PhotoCrop)> onChanged, QWidget* parent = nullptr);

  void setCrop(const PhotoCrop& crop);
  const PhotoCrop& crop() const { return _crop; }
  void setBusy(bool busy) { _busy = busy; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void change(const PhotoCrop& crop);

  QImage _picture;
  PhotoCrop _crop;
  std::function<void(PhotoCrop)> _onChanged;
  std::optional<QPointF> _dragFrom;
  double _gestureZoom = 1;
  bool _busy = false;
};

// The crop dialog, shown in a kit dialog by `showPhotoCropDialog`: decoding (a spinner), refused (the problem
// alone), framing, saving.
class PhotoCropDialog : public QWidget {
  Q_OBJECT

 public:
  PhotoCropDialog(std::optional<QByteArray> bytes, PhotoUpload upload, std::optional<QString> problem);

  void setButtons(BrindleButton* cancel, BrindleButton* save);
  bool isSaving() const { return _saving; }
  const std::optional<PhotoCrop>& crop() const { return _crop; }
  std::optional<QString> problem() const { return _problem; }
  PhotoCropView* view() const { return _view; }
  QSlider* zoomSlider() const { return _slider; }
  void setZoom(double zoom);
  // Runs Save; done when the dialog has closed or shows why it could not.
  QCoro::Task<> save();

 private:
  QCoro::Task<> decode();
  void refresh();

  std::optional<QByteArray> _bytes;
  PhotoUpload _upload;
  std::optional<QString> _problem;
  std::optional<PhotoCrop> _crop;
  bool _saving = false;
  QWidget* _spinner;
  PhotoCropView* _view = nullptr;
  QSlider* _slider = nullptr;
  QWidget* _framing;
  PanelProblem* _problemLine;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _saveButton = nullptr;
};

// Opens the crop dialog ("Crop your photo"); done when it closes. Without bytes, or with a problem, only
// Cancel can be used.
QCoro::Task<> showPhotoCropDialog(QWidget* context, std::optional<QByteArray> bytes, PhotoUpload upload,
                                  std::optional<QString> problem = std::nullopt);

}  // namespace app
