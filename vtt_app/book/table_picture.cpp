/*
 * Shows the picture on the table in a view that fits it, zooms and pans it, and fades it in. A
 * record's asset is listened to twice, for its bytes and for its size: the size sets the fit, and
 * the first paint with both at hand starts a decode on a worker thread, whose frame comes back
 * through the event loop. Buttons, keys and pointer input all end in a few operations that change
 * the zoom and the offset, clamp them and call place(), which lays out the parts and emits
 * looksChanged(). A generation number, raised whenever the bytes change, keeps late decodes out.
 * The controller sends keys to the one view attached last.
 */
#include "vtt_app/book/table_picture.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "tabletop_core/picture_pan.h"
#include "vtt_app/book/on_table_title.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

const platform::AsyncFamily<std::optional<QSize>, HandoutImageKey> handoutImageSizeProvider{
    platform::autoDispose, [](platform::Ref& ref, const HandoutImageKey& key) -> QCoro::Task<std::optional<QSize>> {
      // Watching the bytes has the size worked out again when they are loaded anew, for instance
      // after a retry.
      auto bytes = ref.watch(handoutImageProvider(key).future());
      // The task is handed over as a parameter so that the inner coroutine's own frame keeps it.
      // The lambda captures nothing, since the closure is gone by the time the coroutine resumes.
      return [](QCoro::Task<QByteArray> pending) -> QCoro::Task<std::optional<QSize>> {
        co_return TablePicture::sizeOf(co_await std::move(pending));
      }(std::move(bytes));
    }};

// ---- geometry ----

TablePictureFit TablePictureFit::of(QSizeF view, QSizeF picture) {
  TablePictureFit fit;
  fit.view = view;
  // Held to at least 1, so a view smaller than its margins still gives a scale above 0;
  // actualSize() divides by that scale.
  fit.available = QSizeF(std::max(view.width() - 2 * margin, 1.0), std::max(view.height() - 2 * margin - captionHeight, 1.0));
  // Written as "not greater than 0" so that a NaN size falls back to the assumed one too.
  if (!(picture.width() > 0) || !(picture.height() > 0)) picture = assumedPicture;
  // The tighter side decides, and the cap of 1 keeps a small picture from being enlarged. With
  // 1000 x 600 available, a 1600 x 1000 picture gets min(0.625, 0.6, 1) = 0.6 and is shown at 960
  // x 600.
  fit.fitScale = std::min({fit.available.width() / picture.width(), fit.available.height() / picture.height(), 1.0});
  fit.fitted = picture * fit.fitScale;
  // Centres picture and caption as one block. The fitted height cancels out, so the picture's
  // centre lies at half of the view's height less captionHeight, whatever its shape.
  fit.rest = QPointF(view.width() / 2,
                     (view.height() - fit.fitted.height() - captionHeight) / 2 + fit.fitted.height() / 2);
  return fit;
}

QPointF TablePictureFit::clamp(QPointF wanted, double zoom) const {
  // The wanted point and the result are both offsets from rest, not positions in the view; each
  // axis is limited on its own.
  const QSizeF shown = fitted * zoom;
  return {tabletop::PicturePan::clamp(view.width(), rest.x(), wanted.x(), available.width(), shown.width()),
          tabletop::PicturePan::clamp(view.height(), rest.y(), wanted.y(), available.height(), shown.height())};
}

bool TablePictureFit::canPan(double zoom) const {
  const QSizeF shown = fitted * zoom;
  // Measured against the whole view, not the area inside the margins: a picture that only reaches
  // into the margins has nothing out of sight to pan to. The half pixel absorbs rounding.
  return shown.width() > view.width() + 0.5 || shown.height() > view.height() + 0.5;
}

int TablePictureFit::decodeWidth(double viewWidth, double pixelRatio, int pictureWidth) {
  // Twice the view's width keeps detail for zooming in without decoding a huge picture whole. A
  // view 1100 wide at ratio 1.5 asks for 3300: a 5000 wide picture is decoded at 3300, a 1600 wide
  // one at its own 1600.
  const double twice = std::ceil(viewWidth * pixelRatio * 2);
  const double width = std::min(static_cast<double>(pictureWidth), twice);
  return std::isfinite(width) && width >= 1 ? static_cast<int>(width) : 0;
}

// ---- keys ----

namespace {

// The key a shifted key stands for on the keyboard it was typed on: Qt names Shift+1, Shift+0 and Shift+=
// by what they type ("!", ")" and "+").
int tablePictureUnshifted(int key) {
  switch (key) {
    case Qt::Key_Exclam:
      return Qt::Key_1;
    case Qt::Key_ParenRight:
      return Qt::Key_0;
    case Qt::Key_Plus:
      return Qt::Key_Equal;
    default:
      return key;
  }
}

std::optional<TablePictureAction> tablePictureActionOf(int key, Qt::KeyboardModifiers modifiers, bool down) {
  if (!down) return std::nullopt;
  // Combinations with these modifiers are left to whoever else handles keys.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  // A keypad key is matched as it is, since the keypad's plus has a row of its own. On the main
  // keys Shift+1 arrives as "!" with shift, turns into 1 with shift, and so finds the fit row.
  const int physical = keypad ? key : tablePictureUnshifted(key);
  for (const TablePictureKey& row : TablePictureController::keyTable()) {
    if (row.keypad == keypad && row.key == physical && row.shift == shift) return row.action;
  }
  return std::nullopt;
}

// Whether neither the view nor anything around it is hidden (a cover that faded out keeps its view).
bool tablePictureInSight(const QWidget* view) {
  // A child of a hidden widget does not count as hidden itself, so the ancestors are asked one by
  // one.
  for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
    if (widget->isHidden()) return false;
  }
  return true;
}

}  // namespace

// Plus on the main keys is looked up as Equal, so Equal needs a row with shift and one without:
// layouts differ in whether plus takes shift.
const std::vector<TablePictureKey>& TablePictureController::keyTable() {
  static const std::vector<TablePictureKey> table{
      {Qt::Key_Equal, false, false, TablePictureAction::zoomIn},
      {Qt::Key_Equal, false, true, TablePictureAction::zoomIn},
      {Qt::Key_Plus, true, false, TablePictureAction::zoomIn},
      {Qt::Key_Minus, false, false, TablePictureAction::zoomOut},
      {Qt::Key_Minus, true, false, TablePictureAction::zoomOut},
      {Qt::Key_1, false, true, TablePictureAction::fit},
      {Qt::Key_0, false, true, TablePictureAction::actualSize},
  };
  return table;
}

std::optional<TablePictureAction> TablePictureController::actionOf(const QKeyEvent& event) {
  return tablePictureActionOf(event.key(), event.modifiers(), event.type() == QEvent::KeyPress);
}

std::optional<TablePictureAction> TablePictureController::actionOf(const platform::KeyEvent& event) {
  return tablePictureActionOf(event.key, event.modifiers, event.down);
}

bool TablePictureController::handleKey(const QKeyEvent& event) {
  // False tells the caller that the key was not used. A view out of sight takes none, so a cover
  // that has faded out does not swallow keys.
  if (!_view || !tablePictureInSight(_view)) return false;
  const std::optional<TablePictureAction> action = actionOf(event);
  if (!action) return false;
  _view->run(*action);
  return true;
}

bool TablePictureController::handleKey(const platform::KeyEvent& event) {
  // The same steps as the overload for Qt's events; a change to one belongs in the other as well.
  if (!_view || !tablePictureInSight(_view)) return false;
  const std::optional<TablePictureAction> action = actionOf(event);
  if (!action) return false;
  _view->run(*action);
  return true;
}

TablePictureController::~TablePictureController() = default;

// The last view attached wins; the controller does not own it.
void TablePictureController::attach(TablePicture* view) { _view = view; }

void TablePictureController::detach(TablePicture* view) {
  // In a cross-fade the old view is destroyed after the new one has attached, so only the view now
  // held may clear the pointer.
  if (_view == view) _view = nullptr;
}

const TablePictureStyle& TablePictureStyle::standard() {
  static const TablePictureStyle style{.surface = palette::surfaceContainerLowest,
                                       .placeholder = palette::surfaceContainerHigh,
                                       .clusterFill = QColor(0x14, 0x12, 0x11, 0xE6),
                                       .clusterBorder = palette::outlineVariant};
  return style;
}

// ---- parts ----

namespace {

// The title under the picture: one centred line in the title face with a dark glow, cut with an ellipsis;
// it fades by its own opacity, so pointer input passes through to the picture.
class TablePictureCaption final : public QLabel {
 public:
  explicit TablePictureCaption(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("table-picture-title"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A title with markup in it is shown letter for letter.
    setTextFormat(Qt::PlainText);
    _style = AppFonts::title(20, palette::onSurface);
    setFont(_style.font());
  }

  void setOpacity(double opacity) {
    _opacity = opacity;
    update();
  }
  double opacity() const { return _opacity; }
  // The whole view's opacity, times its own.
  void setViewOpacity(double opacity) {
    _viewOpacity = opacity;
    update();
  }
  int lineHeight() const { return static_cast<int>(std::ceil(_style.lineHeight())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_opacity * _viewOpacity <= 0) return;
    const double ratio = devicePixelRatioF();
    // The glow is a few wide strokes of the text's outline: drawn once for a text, width and scale, then
    // copied, so a fade or a pan does not stroke the glyphs again.
    if (_drawn.isNull() || _drawnText != text() || _drawn.size() != size() * ratio ||
        _drawn.devicePixelRatio() != ratio) {
      // The pixmap is made in device pixels, and the ratio set on it lets the code below draw in
      // logical units. The style is no part of the test above because it is set only in the
      // constructor.
      _drawn = QPixmap(size() * ratio);
      _drawn.setDevicePixelRatio(ratio);
      _drawn.fill(Qt::transparent);
      _drawnText = text();
      QPainter glyphs(&_drawn);
      glyphs.setRenderHint(QPainter::Antialiasing);
      const QFont font = _style.font();
      const QFontMetricsF metrics(font);
      const QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
      const double x = (width() - metrics.horizontalAdvance(shown)) / 2;
      // addText() places text by its baseline, so the ascent is added to the top of the centred
      // line.
      const double y = (height() - metrics.height()) / 2 + metrics.ascent();
      QPainterPath path;
      path.addText(QPointF(x, y), font, shown);
      // The widest and faintest stroke goes first, so the alphas add up towards the letters and
      // the glow thins out away from them.
      for (const auto& [stroke, alpha] : std::array<std::pair<double, int>, 3>{{{8.0, 40}, {5.0, 70}, {2.5, 120}}}) {
        QColor glow = palette::shadow;
        glow.setAlpha(alpha);
        glyphs.strokePath(path, QPen(glow, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      }
      glyphs.fillPath(path, _style.color);
    }
    QPainter painter(this);
    // The kept picture is drawn at full strength and both opacities are applied as it is copied,
    // so a fade leaves it valid. Half of each gives a quarter.
    painter.setOpacity(_opacity * _viewOpacity);
    painter.drawPixmap(0, 0, _drawn);
  }

 private:
  QPixmap _drawn;
  QString _drawnText;
  TextStyle _style;
  double _opacity = 1;
  double _viewOpacity = 1;
};

BrindleIconButton* tablePictureButton(char32_t icon, const char* key, const QString& tooltip,
                                      std::function<void()> onPressed, QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setTooltip(tooltip);
  button->setIconSize(18);
  button->setBoxSize(32);
  button->setOnPressed(std::move(onPressed));
  // After the callback, which makes a press focusable: the keys stay with the host.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// ---- the view ----

TablePicture::TablePicture(platform::ProviderContainer* container, QString campaignId, protocol::OnTableDto record,
                           TablePictureController& controller, std::optional<QString> label, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _record(std::move(record)),
      _controller(controller),
      _label(std::move(label)),
      _decodeGeneration(std::make_shared<int>(0)) {
  setObjectName(QStringLiteral("table-picture"));
  // The view fills its whole area, so Qt need not draw what lies behind it. setOpacity() takes
  // this back below full opacity.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);

  // An unpainted layer over the whole view that takes the pointer input, handled in eventFilter().
  // Made first, it lies under the caption, the buttons and the failure message, so the buttons get
  // their own clicks.
  _pan = new QWidget(this);
  _pan->setObjectName(QStringLiteral("table-picture-pan"));
  _pan->setMouseTracking(true);
  _pan->setAttribute(Qt::WA_AcceptTouchEvents);
  _pan->installEventFilter(this);

  auto* caption = new TablePictureCaption(this);
  _caption = caption;

  _cluster = new TablePicturePanel(QStringLiteral("table-picture-zoom-cluster"), this);
  auto* row = new QHBoxLayout(_cluster);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(0);
  _zoomOut = tablePictureButton(icons::remove, "table-picture-zoom-out", QStringLiteral("Zoom out (\u2212)"),
                                [this] { zoomStep(-1); }, _cluster);
  _zoomLabel = styledLabel(QString(), AppFonts::body(13, 500, palette::onSurface), _cluster);
  _zoomLabel->setObjectName(QStringLiteral("table-picture-zoom"));
  _zoomLabel->setAlignment(Qt::AlignCenter);
  // A fixed width keeps the buttons from shifting as the percentage changes length.
  _zoomLabel->setFixedWidth(48);
  _zoomIn = tablePictureButton(icons::add, "table-picture-zoom-in", QStringLiteral("Zoom in (+)"),
                               [this] { zoomStep(1); }, _cluster);
  QWidget* divider = brindleDivider(_cluster, Qt::Vertical);
  divider->setObjectName(QStringLiteral("table-picture-zoom-divider"));
  divider->setFixedHeight(20);
  _fitButton = tablePictureButton(icons::placeInView, "table-picture-fit", QStringLiteral("Fit (Shift+1)"),
                                  [this] { fitPicture(); }, _cluster);
  row->addWidget(_zoomOut);
  row->addWidget(_zoomLabel);
  row->addWidget(_zoomIn);
  row->addSpacing(4);
  row->addWidget(divider, 0, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(_fitButton);
  _cluster->adjustSize();

  _failure = new QWidget(this);
  _failure->setObjectName(QStringLiteral("table-picture-failure"));
  auto* failure = new QVBoxLayout(_failure);
  failure->setContentsMargins(0, 0, 0, 0);
  failure->setSpacing(8);
  QLabel* message = styledLabel(QStringLiteral("The picture couldn't be loaded."),
                                appTheme().text.bodyMedium.withColor(palette::secondary), _failure);
  message->setObjectName(QStringLiteral("table-picture-failed"));
  message->setAlignment(Qt::AlignCenter);
  _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::text, _failure);
  _retry->setObjectName(QStringLiteral("table-picture-retry"));
  _retry->setOnPressed([this] {
    // The view is still listening, so the new load reaches it through the subscriptions it has;
    // nothing else needs resetting here.
    if (_container) _container->invalidate(handoutImageProvider({QString::fromStdString(_record.assetId()), _campaignId}));
  });
  failure->addWidget(message);
  failure->addWidget(_retry, 0, Qt::AlignHCenter);
  _failure->hide();

  _pictureFade = new QVariantAnimation(this);
  _pictureFade->setStartValue(0.0);
  _pictureFade->setEndValue(1.0);
  _pictureFade->setDuration(TablePictureStyle::standard().pictureFade);
  connect(_pictureFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _pictureOpacity = value.toDouble();
    update();
    emit looksChanged();
  });

  _captionFadeAnimation = new QVariantAnimation(this);
  _captionFadeAnimation->setDuration(TablePictureStyle::standard().captionFade);
  _captionFadeAnimation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_captionFadeAnimation, &QVariantAnimation::valueChanged, this, [this, caption](const QVariant& value) {
    caption->setOpacity(value.toDouble());
    emit looksChanged();
  });
  // stop() does not emit finished(), so this runs only for a fade that reached its end. The test
  // for the caption's state keeps one that faded in from being hidden.
  connect(_captionFadeAnimation, &QVariantAnimation::finished, this, [this, caption] {
    if (!_captionShown && _bytesState != Bytes::failed) caption->hide();
  });

  // Given its own record, this finds neither asset nor title changed and only fills in the texts,
  // so loading is started separately below.
  setRecord(_record);
  attachController();
  // Comes last because the listeners fire at once and lay out the parts built above.
  listenToPicture();
}

TablePicture::~TablePicture() {
  // Makes the number held by any decode still under way out of date.
  ++*_decodeGeneration;
  _controller.detach(this);
}

void TablePicture::attachController() { _controller.attach(this); }

void TablePicture::setRecord(protocol::OnTableDto record) {
  // Compared before the move overwrites the old record. With the same asset the bytes, the frame
  // and the zoom stay as they are.
  const bool newAsset = record.assetId() != _record.assetId();
  const bool newTitle = record.title() != _record.title();
  _record = std::move(record);
  const QString title = QString::fromStdString(_record.title());
  _caption->setText(title);
  _caption->setToolTip(title);
  _caption->setAccessibleName(title);
  setAccessibleName(_label.value_or(QStringLiteral("On the table: ") + onTableTitleOf(_record)));
  attachController();
  if (newAsset) listenToPicture();
  if (newTitle) emit looksChanged();
}

// Moves the picture alone: place() leaves the drop out, so the caption and the buttons stay put
// during a slide.
void TablePicture::setDrop(double drop) {
  if (drop == _drop) return;
  _drop = drop;
  update();
}

void TablePicture::listenToPicture() {
  // The zoom and the offset are not reset here; layOut() only clamps the offset to the new
  // picture's limits.
  ++*_decodeGeneration;
  _bytes.clear();
  _frame = {};
  _decodedAt = -1;
  _decoding = -1;
  _size.reset();
  _bytesState = Bytes::loading;
  // The old subscriptions go before the new ones are made, so nothing from the previous asset can
  // write into the state just cleared.
  _bytesSub = {};
  _sizeSub = {};
  if (!_container) {
    _bytesState = Bytes::failed;
    layOut();
    return;
  }
  const HandoutImageKey key{QString::fromStdString(_record.assetId()), _campaignId};
  _bytesSub = _container->listen(
      handoutImageProvider(key),
      [this](const platform::AsyncValue<QByteArray>& value) {
        const Bytes was = _bytesState;
        if (value.hasValue()) {
          // The same bytes delivered again keep the decoded frame. Different ones drop it and
          // raise the generation, so that a decode of the old bytes is turned away.
          if (_bytesState != Bytes::loaded || *value.value() != _bytes) {
            ++*_decodeGeneration;
            _bytes = *value.value();
            _frame = {};
            _decodedAt = -1;
            _decoding = -1;
          }
          _bytesState = Bytes::loaded;
        } else if (value.hasError()) {
          // An error replaces even a loaded picture, whereas a reload in progress, in the branch
          // below, leaves it on show.
          _bytesState = Bytes::failed;
        } else if (_bytesState != Bytes::loaded) {
          _bytesState = Bytes::loading;
        }
        // The state decides whether the failure message or the buttons show and where the caption
        // goes, so the parts are laid out again only when it changes.
        if (was != _bytesState) layOut();
        update();
        emit looksChanged();
      },
      {.fireImmediately = true});
  _sizeSub = _container->listen(
      handoutImageSizeProvider(key),
      [this](const platform::AsyncValue<std::optional<QSize>>& value) {
        // While the size is loading or cannot be had, the layout goes by the assumed picture size.
        std::optional<QSize> size = value.hasValue() ? *value.value() : std::nullopt;
        if (size == _size) return;
        _size = size;
        layOut();
      },
      {.fireImmediately = true});
}

std::optional<QSize> TablePicture::sizeOf(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  if (!reader.canRead()) return std::nullopt;
  // The reader reports the size without the picture being decoded here. Formats that cannot tell
  // give an invalid size, which ends as no size.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  return size;
}

QSizeF TablePicture::pictureSize() const {
  return _size ? QSizeF(*_size) : TablePictureFit::assumedPicture;
}

QRectF TablePicture::pictureRect() const {
  const QSizeF shown = _fit.fitted * _zoom;
  // With rest (550, 370), offset (10, 0), a drop of 24 and 960 x 600 shown, the centre is (560,
  // 394) and the top left corner (80, 94).
  const QPointF centre = _fit.rest + _offset + QPointF(0, _drop);
  return {centre - QPointF(shown.width() / 2, shown.height() / 2), shown};
}

QString TablePicture::zoomText() const {
  // The percentage is of the picture's own pixels, not of the fitted size: a fit scale of 0.6
  // reads 60% at zoom 1 and 120% at zoom 2.
  return QString::number(std::lround(_fit.fitScale * _zoom * 100)) + QLatin1Char('%');
}

// ---- operations ----

void TablePicture::zoomTo(QPointF focal, double target) {
  // std::clamp cannot mend a NaN, so such targets are dropped before it.
  if (!std::isfinite(target)) return;
  const double zoom = std::clamp(target, TablePictureFit::minZoom, TablePictureFit::maxZoom);
  if (zoom == _zoom) return;
  const QPointF centre = _fit.rest + _offset;
  // Keeps the spot under the focal point in place. With the centre at x 550 and the focal point at
  // 650, going from zoom 1 to 2 moves the centre to 650 - 100 * 2 = 450, and what was 100 to its
  // right is now 200 to its right, at 650 again.
  const QPointF moved = focal - (focal - centre) * (zoom / _zoom);
  _zoom = zoom;
  // Clamped at the new zoom, since the limits depend on the size shown. Near an edge this may pull
  // the picture away from the focal point.
  _offset = _fit.clamp(moved - _fit.rest, _zoom);
  place();
}

void TablePicture::zoomStep(int steps) {
  zoomTo(QPointF(_fit.view.width() / 2, _fit.view.height() / 2),
         _zoom * std::pow(TablePictureStyle::standard().zoomStep, steps));
}

void TablePicture::fitPicture() {
  if (isFitted()) return;
  _zoom = 1;
  _offset = {};
  place();
}

// Zoom counts from the fitted size, so one picture pixel per logical pixel is the inverse of the
// fit scale: 1 / 0.6 is about 1.67. zoomTo() still holds it to the zoom limits.
void TablePicture::actualSize() { zoomTo(_fit.rest, 1 / _fit.fitScale); }

void TablePicture::toggleAt(QPointF point) {
  if (isFitted()) {
    zoomTo(point, 1 / _fit.fitScale);
  } else {
    fitPicture();
  }
}

void TablePicture::panBy(QPointF delta) {
  if (!canPan()) return;
  const QPointF offset = _fit.clamp(_offset + delta, _zoom);
  // A drag against the edge changes nothing after clamping, so it causes no layout or repaint.
  if (offset == _offset) return;
  _offset = offset;
  place();
}

void TablePicture::run(TablePictureAction action) {
  switch (action) {
    case TablePictureAction::zoomIn:
      zoomStep(1);
      break;
    case TablePictureAction::zoomOut:
      zoomStep(-1);
      break;
    case TablePictureAction::fit:
      fitPicture();
      break;
    case TablePictureAction::actualSize:
      actualSize();
      break;
  }
}

void TablePicture::pinch(double scale, QPointF at) {
  if (scale > 0 && std::isfinite(scale)) zoomTo(at, _zoom * scale);
}

void TablePicture::trackpadStart() { _lastTrackpadScale = 1; }

void TablePicture::trackpadUpdate(QPointF pan, double scale, QPointF at) {
  if (!pan.isNull()) panBy(pan);
  if (!(_lastTrackpadScale > 0) || !std::isfinite(scale)) return;
  // The scale runs on from the start of the gesture while zooming needs the change since the last
  // update: 1.2 followed by 1.5 zooms by 1.25.
  const double ratio = scale / _lastTrackpadScale;
  _lastTrackpadScale = scale;
  if (ratio != 1 && ratio > 0) zoomTo(at, _zoom * ratio);
}

// ---- layout and drawing ----

void TablePicture::layOut() {
  // The fit depends on the view's size and the picture's size, so this runs when either changes.
  // The zoom is kept, while the offset is clamped again because its limits have moved.
  _fit = TablePictureFit::of(QSizeF(size()), pictureSize());
  _offset = _fit.clamp(_offset, _zoom);
  place();
}

void TablePicture::resizeEvent(QResizeEvent*) {
  _pan->setGeometry(rect());
  layOut();
}

void TablePicture::place() {
  const bool failed = _bytesState == Bytes::failed;
  auto* caption = static_cast<TablePictureCaption*>(_caption);
  const int line = caption->lineHeight();
  const int side = static_cast<int>(TablePictureFit::margin);
  if (failed) {
    const int top = static_cast<int>(std::lround(height() / 2.0 - TablePictureFit::captionHeight - 24));
    caption->setGeometry(side, top, std::max(0, width() - 2 * side), line);
    const QSize hint = _failure->sizeHint();
    _failure->setGeometry((width() - hint.width()) / 2, top + line + 12, hint.width(), hint.height());
  } else {
    const QSizeF shown = _fit.fitted * _zoom;
    // The caption hangs 12 below the picture's lower edge and follows it through zoom and pan.
    const double top = _fit.rest.y() + _offset.y() + shown.height() / 2 + 12;
    caption->setGeometry(side, static_cast<int>(std::lround(top)), std::max(0, width() - 2 * side), line);
  }
  _failure->setVisible(failed);
  _cluster->setVisible(!failed);
  const QSize cluster = _cluster->sizeHint();
  const int inset = TablePictureStyle::standard().clusterInset;
  _cluster->setGeometry(width() - inset - cluster.width(), height() - inset - cluster.height(), cluster.width(),
                        cluster.height());
  _cluster->raise();
  _zoomLabel->setText(zoomText());
  refreshCaption(true);
  refreshCursor();
  update();
  // Tells whoever keeps a copy of this view, such as a fading cover, that the copy is out of date.
  emit looksChanged();
}

void TablePicture::refreshCaption(bool animate) {
  auto* caption = static_cast<TablePictureCaption*>(_caption);
  // The title shows only while the whole height fits above it. With 600 available, a picture
  // fitted at 600 has its title at zoom 1 and loses it at 1.1, where it is 660 high. A failed
  // picture keeps its title.
  const bool shown = _bytesState == Bytes::failed || _fit.fitted.height() * _zoom <= _fit.available.height() + 0.5;
  if (shown == _captionShown) return;
  _captionShown = shown;
  _captionFadeAnimation->stop();
  if (shown) caption->show();
  // A view that is not on screen takes the end state at once, so no caption fade is left to play
  // when it appears.
  if (!animate || BrindleMotion::reduced(this) || !isVisible()) {
    caption->setOpacity(shown ? 1 : 0);
    caption->setVisible(shown);
    return;
  }
  // Starts from the present opacity, so a fade that turns round half way does not jump.
  _captionFadeAnimation->setStartValue(caption->opacity());
  _captionFadeAnimation->setEndValue(shown ? 1.0 : 0.0);
  _captionFadeAnimation->start();
}

void TablePicture::refreshCursor() {
  const Qt::CursorShape shape = _dragging ? Qt::ClosedHandCursor : canPan() ? Qt::OpenHandCursor : Qt::ArrowCursor;
  if (_pan->cursor().shape() != shape) _pan->setCursor(shape);
}

void TablePicture::decodeIfNeeded() {
  if (_bytesState != Bytes::loaded || !_size) return;
  const int wanted = TablePictureFit::decodeWidth(width(), devicePixelRatioF(), _size->width());
  // Called from each paint, so it must do nothing while the frame of this width is at hand or on
  // its way. The zoom plays no part in the width wanted.
  if (wanted == _decodedAt || wanted == _decoding) return;
  _decoding = wanted;
  const int generation = *_decodeGeneration;
  // Decoded on a worker; the answer comes back through the event loop to a view that may be gone by then.
  QPointer<TablePicture> self(this);
  // The worker has its own copy of the byte array, so a new picture may replace _bytes meanwhile.
  // The view is only touched in the inner lambda, which runs on the application's thread.
  QThreadPool::globalInstance()->start([self, bytes = _bytes, wanted, generation] {
    QImage frame = decodePicture(bytes, wanted);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, frame = std::move(frame), wanted, generation]() mutable {
          if (self) self->frameDecoded(std::move(frame), wanted, generation);
        },
        Qt::QueuedConnection);
  });
}

void TablePicture::frameDecoded(QImage frame, int width, int generation) {
  if (generation != *_decodeGeneration) return;
  if (_decoding == width) _decoding = -1;
  // Recorded even if the frame is null, so a picture that cannot be decoded is not tried again on
  // each paint.
  _decodedAt = width;
  const bool first = _frame.isNull();
  _frame = std::move(frame);
  // Only the first frame fades in; one decoded anew for another view width replaces the old
  // without a flicker.
  if (first && !_frame.isNull() && !BrindleMotion::reduced(this)) {
    _pictureOpacity = 0;
    _pictureFade->start();
  }
  update();
  emit frameShown();
  emit looksChanged();
}

void TablePicture::setOpacity(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (opacity == _opacity) return;
  _opacity = opacity;
  // Below full opacity what lies under the view shows through, so it is painted first.
  setAttribute(Qt::WA_OpaquePaintEvent, _opacity >= 1);
  static_cast<TablePictureCaption*>(_caption)->setViewOpacity(_opacity);
  // These parts are child widgets that the view's own painter does not reach, so each gets an
  // opacity effect. It is removed at full opacity, as an effect has its widget drawn by way of an
  // extra buffer; the caption handles its own opacity.
  for (QWidget* part : {_cluster, _failure}) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(part->graphicsEffect());
    if (_opacity >= 1) {
      if (effect) part->setGraphicsEffect(nullptr);
      continue;
    }
    if (!effect) {
      effect = new QGraphicsOpacityEffect(part);
      part->setGraphicsEffect(effect);
    }
    effect->setOpacity(_opacity);
  }
  update();
}

// The frame scaled once to the size it is drawn at, so that a still picture (or one sliding in) is a plain
// copy each paint; a picture zoomed far past the view is drawn from the frame directly, clipped to the view.
const QPixmap* TablePicture::scaledFrame(QSize device) {
  if (_frame.isNull() || device.isEmpty()) return nullptr;
  // A view of 1100 x 760 at ratio 1 keeps scaled copies up to 2200 x 1520. Beyond that the copy
  // would cost much memory for parts that lie out of sight, so it is dropped and the caller draws
  // the frame itself.
  const QSize limit = size() * devicePixelRatioF() * 2;
  if (device.width() > limit.width() || device.height() > limit.height()) {
    _scaled = {};
    return nullptr;
  }
  // The cache key changes with the frame, so a new frame that is drawn at the same size still gets
  // a new copy.
  if (_scaled.isNull() || _scaled.size() != device || _scaledFrom != _frame.cacheKey()) {
    _scaled = QPixmap::fromImage(_frame.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    _scaledFrom = _frame.cacheKey();
  }
  return &_scaled;
}

void TablePicture::paintEvent(QPaintEvent*) {
  // Decoding starts from painting, so a view that is never shown does not decode.
  decodeIfNeeded();
  QPainter painter(this);
  painter.setOpacity(_opacity);
  const Look look{size(), pictureRect(), _frame.cacheKey(), _bytesState, devicePixelRatioF()};
  const bool pictureFading = _pictureFade->state() == QAbstractAnimation::Running;
  // The same look drawn again (the view at rest, under a fade or what moves over it) is one copy of a kept
  // picture: the painter's fill of the whole view goes through Qt's worker threads and waits for them.
  if (!pictureFading && look == _lookDrawn) {
    // The first paint of a look goes straight to the screen and only notes it; the second makes
    // the kept picture and later ones copy it. A pan, whose look differs each time, therefore
    // never pays for one. Opacity is no part of the look, since the painter applies it to the
    // copy.
    if (_look.isNull()) {
      _look = QPixmap(QSize(static_cast<int>(std::ceil(width() * look.ratio)), static_cast<int>(std::ceil(height() * look.ratio))));
      _look.setDevicePixelRatio(look.ratio);
      QPainter into(&_look);
      paintLook(into, false);
    }
    painter.drawPixmap(QPointF(), _look);
    return;
  }
  _lookDrawn = look;
  _look = {};
  paintLook(painter, pictureFading);
}

void TablePicture::paintLook(QPainter& painter, bool pictureFading) {
  const TablePictureStyle& style = TablePictureStyle::standard();
  // Read at entry so that the picture's own fade multiplies the opacity the caller has set instead
  // of replacing it.
  const double opacity = painter.opacity();
  painter.fillRect(rect(), style.surface);
  if (_bytesState == Bytes::failed) return;
  const QRectF box = pictureRect();
  // A soft shadow: a few widening, fading rings round the picture (only the rings: the picture covers the rest).
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QColor shade = palette::shadow;
  shade.setAlpha(22);
  painter.setBrush(shade);
  // The rings reach out 12, 9, 6 and 3 and sit 4 lower than the picture. They overlap near its
  // edge, where their alphas add up, so the shadow is darkest there.
  for (int ring = 4; ring >= 1; --ring) {
    const double grow = ring * 3.0;
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRoundedRect(box.adjusted(-grow, -grow + 4, grow, grow + 4), grow, grow);
    // The odd-even rule cuts this rectangle out of the ring. It is 1 smaller on each side than the
    // picture, so no gap shows between the shadow and the picture's edge.
    band.addRect(box.adjusted(1, 1, -1, -1));
    painter.drawPath(band);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (_frame.isNull() || pictureFading) painter.fillRect(box, style.placeholder);
  if (_frame.isNull()) return;
  painter.setOpacity(opacity * (pictureFading ? _pictureOpacity : 1.0));
  const double ratio = devicePixelRatioF();
  // The size alone decides the scaled copy, so a slide or a pan that keeps the size reuses it.
  const QSize device(std::max(1, static_cast<int>(std::lround(box.width() * ratio))),
                     std::max(1, static_cast<int>(std::lround(box.height() * ratio))));
  if (const QPixmap* scaled = scaledFrame(device)) {
    // Put on a whole device pixel so that the scaled copy is not resampled and blurred: at ratio
    // 1.5 a left edge of 80.3 is 120.45 device pixels, drawn at 120, which is 80.
    const QPointF at(std::round(box.left() * ratio) / ratio, std::round(box.top() * ratio) / ratio);
    painter.drawPixmap(QRectF(at, QSizeF(device) / ratio), *scaled, QRectF(QPointF(), QSizeF(device)));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(rect());
  painter.drawImage(box, _frame);
}

// ---- pointer input ----

void TablePicture::pointerDown(QPointF at) {
  _lastDown = at;
  // The view never takes focus itself, so a press hands it to the tabletop around it and the keys
  // go on working.
  if (QWidget* focus = TabletopFocus::maybeOf(this)) focus->setFocus(Qt::MouseFocusReason);
}

bool TablePicture::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _pan) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pointerDown(mouse->position());
      _dragFrom = mouse->position();
      _pressed = true;
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!_pressed) return false;
      const QPointF delta = mouse->position() - _dragFrom;
      if (!_dragging) {
        // Until the pointer has gone far enough _dragFrom stays at the press, so small moves add
        // up, and the first pan covers the whole distance since then.
        if (!canPan() || delta.manhattanLength() < QApplication::startDragDistance()) return true;
        _dragging = true;
        refreshCursor();
      }
      _dragFrom = mouse->position();
      panBy(delta);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      _pressed = false;
      if (_dragging) {
        _dragging = false;
        refreshCursor();
      }
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      _lastDown = mouse->position();
      // The first double-click from the fitted view goes to actual size around the pointer; the
      // next one goes back to the fit.
      if (_bytesState != Bytes::failed) toggleAt(_lastDown.value_or(_fit.rest));
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const double dy = CameraControls::wheelScrollOf(*wheel);
      if (dy != 0) zoomTo(wheel->position(), _zoom * CameraControls::wheelZoomFactor(dy));
      return true;
    }
    case QEvent::NativeGesture: {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
          trackpadStart();
          break;
        case Qt::ZoomNativeGesture:
          // Each update carries the change of the pinch's scale: the ratio to the last update is 1 + value.
          pinch(1 + gesture->value(), gesture->position());
          break;
        case Qt::PanNativeGesture:
          // Passing the last scale back makes the ratio 1, so this update pans and does not zoom.
          trackpadUpdate(gesture->delta(), _lastTrackpadScale, gesture->position());
          break;
        default:
          break;
      }
      return true;
    }
    case QEvent::Leave:
      return false;
    default:
      return false;
  }
}

TablePicturePanel::TablePicturePanel(const QString& objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(objectName);
}

void TablePicturePanel::paintEvent(QPaintEvent*) {
  const TablePictureStyle& style = TablePictureStyle::standard();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(style.clusterBorder, 1));
  painter.setBrush(style.clusterFill);
  // The half pixel inset centres the 1 wide border on whole pixels, which keeps it sharp and
  // inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace app
