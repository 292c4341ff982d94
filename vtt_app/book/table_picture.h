#pragma once
// One picture shown large: on every player's table in place of the map (`TableCover`) and in the full-window
// picture viewer. Fitted with its title under it, never enlarged above its own pixel size when fitted; zoomed
// between a quarter and four times the fitted size around a point (keys, wheel, pinch, trackpad, double
// click) and panned only as far as its edges reach the view's. The host forwards keys through the view's
// `TablePictureController`.
//
//   TablePictureController controller;
//   auto* view = new TablePicture(&container, campaignId, record, controller, std::nullopt, parent);
//   if (controller.handleKey(event)) return;   // in the host's key handler
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/game/game_events.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_protocol/table_show.h"

class QKeyEvent;
class QLabel;
class QVariantAnimation;

namespace app {

class BrindleButton;
class BrindleIconButton;
class TablePicture;

// The pixel size of a picture from its header alone, none before the bytes are there or when the header
// cannot be read; kept while watched.
extern const platform::AsyncFamily<std::optional<QSize>, HandoutImageKey> handoutImageSizeProvider;

// Where a picture rests in a view of a given size, fitted with its caption under it.
struct TablePictureFit {
  static constexpr double captionHeight = 20 * 1.15 + 12;  // the title at 20 with its line height, and 12
  static constexpr double margin = 32;                     // on each side of the available area
  static constexpr double minZoom = 0.25;
  static constexpr double maxZoom = 4;
  // Used while the real size is not known.
  static constexpr QSizeF assumedPicture{1600, 1200};

  QSizeF view;
  QSizeF available;  // where the fitted picture may go
  double fitScale = 1;
  QSizeF fitted;  // at zoom 1
  QPointF rest;   // the fitted picture's centre

  static TablePictureFit of(QSizeF view, QSizeF picture);
  // The offset allowed for `wanted` at `zoom` (the picture's centre from its resting centre).
  QPointF clamp(QPointF wanted, double zoom) const;
  // Whether the picture at `zoom` is larger than the view (by more than half a pixel) along either axis.
  bool canPan(double zoom) const;
  // The width to decode at: the smaller of the picture's width and twice the view width in device pixels.
  static int decodeWidth(double viewWidth, double pixelRatio, int pictureWidth);
};

enum class TablePictureAction { zoomIn, zoomOut, fit, actualSize };

// One row of the keys a covered table and the picture viewer take.
struct TablePictureKey {
  int key;      // Qt::Key of the unshifted key
  bool keypad;  // on the numeric keypad
  bool shift;
  TablePictureAction action;
};

// The handle through which the screen hosting a `TablePicture` hands it keys. The newest view attached wins.
class TablePictureController {
 public:
  TablePictureController() = default;
  TablePictureController(const TablePictureController&) = delete;
  TablePictureController& operator=(const TablePictureController&) = delete;
  ~TablePictureController();

  // "=" and Shift+"=" and keypad "+" zoom in, "-" and keypad "-" zoom out, Shift+1 fits, Shift+0 shows the
  // actual size; never with Control, Alt or Meta.
  static const std::vector<TablePictureKey>& keyTable();
  // The action of a key press or auto-repeat; none for a release and for any other key. Keys are matched by
  // the key and Shift, so Shift+1 counts whether it arrives as "1" or as "!".
  static std::optional<TablePictureAction> actionOf(const QKeyEvent& event);
  static std::optional<TablePictureAction> actionOf(const platform::KeyEvent& event);

  // Runs the key's action on the attached view: true when it was one of the table's keys and a view is
  // attached and not hidden, false otherwise (the host's other handlers then see it).
  bool handleKey(const QKeyEvent& event);
  // The same for a key the table's camera controls hand on.
  bool handleKey(const platform::KeyEvent& event);

  TablePicture* attached() const { return _view; }

 private:
  friend class TablePicture;
  void attach(TablePicture* view);
  void detach(TablePicture* view);

  QPointer<TablePicture> _view;
};

struct TablePictureStyle {
  QColor surface;          // near black, the whole view
  QColor placeholder;      // dark grey while the bytes load or fail to decode
  QColor clusterFill;      // the zoom cluster's panel
  QColor clusterBorder;
  int clusterInset = 16;
  int captionFade = 150;   // ms
  int pictureFade = 150;   // ms
  double zoomStep = 1.25;

  static const TablePictureStyle& standard();
};

// The small dark rounded panel that controls over a picture sit on (the zoom cluster, the viewer's close).
class TablePicturePanel final : public QWidget {
 public:
  TablePicturePanel(const QString& objectName, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TablePicture final : public QWidget {
  Q_OBJECT

 public:
  enum class Bytes { loading, loaded, failed };

  // `container` may be none (the picture shows as failed); it and `controller` must outlive the view.
  // `label` none: "On the table: <title>".
  TablePicture(platform::ProviderContainer* container, QString campaignId, protocol::OnTableDto record,
               TablePictureController& controller, std::optional<QString> label = std::nullopt,
               QWidget* parent = nullptr);
  ~TablePicture() override;

  // A new title or asset of the same source keeps the zoom and pan.
  void setRecord(protocol::OnTableDto record);
  const protocol::OnTableDto& record() const { return _record; }
  // The picture is drawn this many pixels lower (the cover's slide-in).
  void setDrop(double drop);
  double drop() const { return _drop; }
  // The opacity the whole view is drawn at (a cover's fade); what lies under it shows through.
  void setOpacity(double opacity);
  double opacity() const { return _opacity; }
  // Attaches the view to the controller again (the newest view wins).
  void attachController();

  // The pixel size from the header alone: none before the bytes arrived or for an unreadable header.
  static std::optional<QSize> sizeOf(const QByteArray& bytes);

  // What a zoom, pan and layout left.
  double zoom() const { return _zoom; }
  QPointF offset() const { return _offset; }
  const TablePictureFit& fit() const { return _fit; }
  QSizeF pictureSize() const;
  QRectF pictureRect() const;  // where the picture is drawn
  bool canPan() const { return _fit.canPan(_zoom); }
  bool isFitted() const { return _zoom == 1 && _offset == QPointF(); }
  bool dragging() const { return _dragging; }
  Bytes bytes() const { return _bytesState; }
  int decodedWidth() const { return _decodedAt; }
  bool captionShown() const { return _captionShown; }
  // The zoom as a share of the picture's own pixel size: "26%".
  QString zoomText() const;

  // The operations the keys, buttons and pointer run.
  void zoomTo(QPointF focal, double target);
  void zoomStep(int steps);
  void fitPicture();
  void actualSize();
  void toggleAt(QPointF point);
  void panBy(QPointF delta);
  void run(TablePictureAction action);
  // A pinch's change of scale at a point.
  void pinch(double scale, QPointF at);
  // A trackpad's combined pan and zoom: `scale` is the gesture's scale since it started.
  void trackpadStart();
  void trackpadUpdate(QPointF pan, double scale, QPointF at);

  QLabel* caption() const { return _caption; }
  QWidget* panSurface() const { return _pan; }
  QWidget* zoomCluster() const { return _cluster; }
  QLabel* zoomLabel() const { return _zoomLabel; }
  QWidget* failure() const { return _failure; }

  // Each decoded frame (tests wait for it).
 signals:
  void frameShown();
  // What the view shows changed, apart from its opacity and drop (a kept picture of it is then stale).
  void looksChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void listenToPicture();
  void layOut();
  void place();
  void refreshCaption(bool animate);
  void refreshCursor();
  void decodeIfNeeded();
  void pointerDown(QPointF at);
  void frameDecoded(QImage frame, int width, int generation);
  const QPixmap* scaledFrame(QSize device);
  void paintLook(QPainter& painter, bool pictureFading);

  // What the view's own drawing depends on, apart from its opacity.
  struct Look {
    QSize size;
    QRectF box;
    qint64 frame = 0;
    Bytes bytes = Bytes::loading;
    double ratio = 0;
    bool operator==(const Look&) const = default;
  };

  platform::ProviderContainer* _container;
  QString _campaignId;
  protocol::OnTableDto _record;
  TablePictureController& _controller;
  std::optional<QString> _label;
  double _drop = 0;

  double _zoom = 1;
  QPointF _offset;
  TablePictureFit _fit;
  bool _dragging = false;
  std::optional<QPointF> _lastDown;
  bool _pressed = false;
  QPointF _dragFrom;
  double _lastTrackpadScale = 1;

  Bytes _bytesState = Bytes::loading;
  QByteArray _bytes;
  std::optional<QSize> _size;
  QImage _frame;
  QPixmap _scaled;  // the frame at the size it was last drawn
  qint64 _scaledFrom = 0;
  double _opacity = 1;
  // The surface, shadow and picture as drawn the last time, kept once the same look is drawn twice (also
  // while the view is hidden: the cover shows it again with one copy).
  Look _lookDrawn;
  QPixmap _look;
  int _decodedAt = -1;
  int _decoding = -1;  // the width a worker decodes at, -1 for none
  std::shared_ptr<int> _decodeGeneration;
  double _pictureOpacity = 1;
  QVariantAnimation* _pictureFade = nullptr;
  bool _captionShown = true;

  QWidget* _pan = nullptr;
  QLabel* _caption = nullptr;
  QVariantAnimation* _captionFadeAnimation = nullptr;
  QWidget* _cluster = nullptr;
  BrindleIconButton* _zoomOut = nullptr;
  QLabel* _zoomLabel = nullptr;
  BrindleIconButton* _zoomIn = nullptr;
  BrindleIconButton* _fitButton = nullptr;
  QWidget* _failure = nullptr;
  BrindleButton* _retry = nullptr;
  platform::Subscription _bytesSub;
  platform::Subscription _sizeSub;
};

}  // namespace app
