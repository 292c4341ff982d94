/*
 * Works out how a handout's picture and text share a window, builds the widget that shows them,
 * and opens that widget in a dialog. The size rule is a pure function from window, picture and
 * room to a mode and sizes; the widget calls it again on each change and rebuilds its arrangement
 * just when the mode differs. Picture and text sit in boxes that are moved between arrangements,
 * so they survive a rebuild. Those boxes have no lasting parent, which is why the reader deletes
 * them itself. The dialog tells the reader how much height its own frame takes before it is
 * pushed.
 */
#include "vtt_app/book/handout_reader.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/handout_picture_viewer.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace app {

// Width is settled first, then height, then the mode, and the picture's scale last. The mode
// depends on the width and the picture's shape but not on the height, so a smaller room shrinks
// the picture without switching the arrangement.
HandoutReaderLayout HandoutReaderLayout::of(bool hasText, std::optional<QSizeF> picture, QSizeF available,
                                            std::optional<double> roomHeight) {
  // The order of the three steps matters, since each may override the one before. A window 1920
  // wide gives 1344, cut to 1280; 1000 gives 700; 300 gives 210, raised to 520, cut to 172 by the
  // side margins, then raised to the floor of 232.
  double w = std::clamp(0.7 * available.width(), 520.0, 1280.0);
  w = std::min(w, available.width() - 128);
  w = std::max(w, 232.0);
  double h = std::max(available.height() - 176, 160.0);
  // The room can lower the height but not raise it, and it is applied after the floor of 160, so a
  // smaller room wins over that floor. An infinite or NaN room is ignored.
  if (roomHeight && std::isfinite(*roomHeight)) h = std::min(h, *roomHeight);
  const double t = std::min(w, 640.0);
  // A picture with a side of 0 counts as none, which also keeps the divisions below from dividing
  // by zero.
  if (picture && picture->width() > 0 && picture->height() > 0) {
    const double pw = picture->width();
    const double ph = picture->height();
    // Text goes under a picture wider than 1.2 times its height, or under a picture of any shape
    // when the reader is narrower than 880.
    if (hasText && (pw / ph > 1.2 || w < 880)) {
      // The picture gets at most 60% of the height, and the 1.0 keeps it from being enlarged. For
      // 1600 × 900 in 1280 × 904 the factors are 0.8 and about 0.603, so it is drawn about 964 ×
      // 542.
      const double s = std::min({w / pw, 0.6 * h / ph, 1.0});
      return {HandoutReaderMode::stacked, w, h, QSizeF(pw * s, ph * s), t};
    }
    if (hasText) {
      // The picture gets at most 55% of the width. For 1000 × 1500 in 1280 × 904 the height
      // decides: the factor is about 0.603, the picture about 603 × 904, the text min(645, 640) =
      // 640 and the whole about 1275 wide.
      const double s = std::min({0.55 * w / pw, h / ph, 1.0});
      const QSizeF shown(pw * s, ph * s);
      const double tw = std::min(w - shown.width() - 32, 640.0);
      return {HandoutReaderMode::sideBySide, shown.width() + 32 + tw, h, shown, tw};
    }
    const double s = std::min({w / pw, h / ph, 1.0});
    const QSizeF shown(pw * s, ph * s);
    // A small picture still leaves the reader 520 wide, so 100 × 100 gives 520, unless the window
    // allows less: at a width of 232 it stays 232.
    return {HandoutReaderMode::pictureOnly, std::min(w, std::max(shown.width(), 520.0)), h, shown, std::nullopt};
  }
  if (hasText) return {HandoutReaderMode::textOnly, t, h, std::nullopt, t};
  return {HandoutReaderMode::empty, std::min(w, 520.0), h, std::nullopt, std::nullopt};
}

namespace {

// The same 32 is written out in the side by side sizes of `HandoutReaderLayout::of`; change both
// together, or the parts no longer add up to the reader's width.
constexpr int handoutReaderSideGap = 32;
// Used both as the spacing of the stacked column and in `contentHeight`, so the height asked for
// matches what is laid out.
constexpr int handoutReaderStackGap = 16;

QString handoutReaderTitle(const protocol::ShownHandoutDto& handout) { return handoutTitleOr(handout.title()); }

QScrollArea* handoutReaderScroll(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("handout-reader-scroll"));
  makeScrollClear(*scroll);
  setClearScrollWidget(*scroll, content);
  return scroll;
}

// The height a widget wants at a width.
int handoutReaderHeightOf(const QWidget* widget, int width) {
  if (!widget) return 0;
  // The first source that applies wins: the widget's own height for width, its layout's, then its
  // plain size hint. Qt answers -1 for a widget without such a height, hence the lower bound of 0.
  if (widget->hasHeightForWidth()) return std::max(0, widget->heightForWidth(width));
  if (widget->layout() && widget->layout()->hasHeightForWidth()) return widget->layout()->totalHeightForWidth(width);
  return widget->sizeHint().height();
}

// A box of a fixed width whose one child fills it, as high as the child wants at that width.
class HandoutReaderPart final : public QWidget {
 public:
  explicit HandoutReaderPart(QWidget* child) : _child(child) {
    child->setParent(this);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void setBoxWidth(int width) {
    _width = width;
    setFixedWidth(width);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  // The width passed in is ignored: the box answers for the width set by `setBoxWidth`, whatever a
  // layout offers while it is measuring.
  int heightForWidth(int) const override { return handoutReaderHeightOf(_child, _width); }
  QSize sizeHint() const override { return {_width, heightForWidth(_width)}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override { _child->setGeometry(rect()); }
  bool event(QEvent* event) override {
    // The box has no layout of its own, so Qt reports a change in the child's size to it as a
    // LayoutRequest. Passing it on makes the surrounding layout ask for the height again.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
  }

 private:
  QWidget* _child;
  int _width = 0;
};

}  // namespace

HandoutReader::HandoutReader(platform::ProviderContainer& container, QString campaignId,
                             protocol::ShownHandoutDto handout, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _handout(std::move(handout)),
      _layout(HandoutReaderLayout::of(false, std::nullopt, QSizeF(1280, 800))) {
  setObjectName(QStringLiteral("handout-reader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The picture part exists when the handout names an asset, whether or not the bytes ever arrive;
  // `relayout` uses the same test.
  if (const std::optional<std::string>& asset = _handout.imageAssetId()) {
    const QString title = handoutReaderTitle(_handout);
    auto* open = &_container;
    BookImageOptions options{
        .campaignId = _campaignId,
        .assetId = QString::fromStdString(*asset),
        .caption = {},
        .alt = QString::fromStdString(_handout.title()),
        .size = BrindleRichSize::large,
        .open = [this, open]() -> QCoro::Task<void> {
          // Returns the viewer's task instead of awaiting it, so the lambda is no coroutine and
          // its captures aren't read after it returns. The campaign id and the handout are passed
          // by value.
          return showHandoutPictureViewer(this, *open, _campaignId, _handout);
        },
        .openLabel = QStringLiteral("View ") + title + QStringLiteral(" full size"),
        .openKey = QStringLiteral("handout-reader-expand"),
        .heightLimit = 1200,
    };
    _picture = new BookImageView(&_container, std::move(options));
    _picture->setObjectName(QStringLiteral("handout-reader-picture"));
    _pictureBox = new HandoutReaderPart(_picture);
    _pictureBox->setObjectName(QStringLiteral("handout-reader-picture-box"));
    const HandoutImageKey key{QString::fromStdString(*asset), _campaignId};
    // May call back at once, while the constructor is still running; `relayout` then does nothing,
    // and the size is kept for the call at the end.
    _size = _container.listen(
        handoutImageSizeProvider(key),
        [this](const platform::AsyncValue<std::optional<QSize>>& value) {
          std::optional<QSizeF> size;
          // Two steps to a size: the lookup must have finished, and it must have found one.
          // Otherwise the size stays empty and an assumed one stands in for it.
          if (value.hasValue() && *value.value()) size = QSizeF(**value.value());
          if (size == _pictureSize) return;
          _pictureSize = size;
          relayout();
        },
        {.fireImmediately = true});
    _bytes = _container.listen(
        handoutImageProvider(key),
        [this](const platform::AsyncValue<QByteArray>& value) {
          const bool loaded = value.hasValue();
          // Just the change between loaded and not loaded matters here, as the picture's box may
          // want another height then.
          if (loaded == _pictureLoaded) return;
          _pictureLoaded = loaded;
          relayout();
        },
        {.fireImmediately = true});
  }
  if (!_handout.body().empty()) {
    _text = new BrindleRichView(_handout.body(), BrindleRichSize::large);
    _text->setObjectName(QStringLiteral("handout-reader-text"));
    _textBox = new HandoutReaderPart(_text);
    _textBox->setObjectName(QStringLiteral("handout-reader-text-box"));
  }
  // Both parts made: from here on every change lays them out.
  _built = true;
  relayout();
}

HandoutReader::~HandoutReader() {
  if (_watchedWindow) _watchedWindow->removeEventFilter(this);
  // The parts outlive any arrangement they are in at the moment.
  if (_pictureBox) _pictureBox->setParent(nullptr);
  // A Qt parent deletes its children, so the boxes are detached first; otherwise deleting the
  // arrangement would take them along and the deletes after it would free them twice.
  if (_textBox) _textBox->setParent(nullptr);
  delete _arranged;
  delete _pictureBox;
  delete _textBox;
}

void HandoutReader::setWindowSize(std::optional<QSizeF> size) {
  _windowSize = size;
  relayout();
}

void HandoutReader::setRoomHeight(std::optional<double> height) {
  _roomHeight = height;
  relayout();
}

void HandoutReader::setRoomReserve(std::optional<int> reserve) {
  _roomReserve = reserve;
  relayout();
}

QSizeF HandoutReader::windowSize() const {
  if (_windowSize) return *_windowSize;
  // A reader that is its own window is passed over, since its layout would otherwise follow a size
  // that the layout itself sets. It takes the screen's size instead.
  if (const QWidget* top = window(); top && top != this) return QSizeF(top->size());
  if (const QScreen* screen = QApplication::primaryScreen()) return QSizeF(screen->availableSize());
  return {1280, 800};
}

void HandoutReader::showEvent(QShowEvent*) {
  QWidget* top = window();
  // The reader can be built before it is put into its final window, so the window to follow is
  // looked up on each show and the filter moved if it has changed.
  if (top != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = top;
    if (top && top != this) top->installEventFilter(this);
  }
  relayout();
}

bool HandoutReader::eventFilter(QObject* watched, QEvent* event) {
  // The window already has its new size when Qt delivers the resize event, so `windowSize` reads
  // the right value here. The event is passed on, not consumed.
  if (watched == _watchedWindow && event->type() == QEvent::Resize) relayout();
  return QWidget::eventFilter(watched, event);
}

void HandoutReader::relayout() {
  if (!_built) return;
  const QSizeF window = windowSize();
  const bool hasText = !_handout.body().empty();
  std::optional<QSizeF> picture;
  // Until the real size is known an assumed one holds the picture's place, so the mode may change
  // once when the size arrives.
  if (_handout.imageAssetId()) picture = _pictureSize.value_or(TablePictureFit::assumedPicture);
  // The width comes from the window alone; inside it, the room the dialog offers may lower the height.
  const HandoutReaderLayout wide = HandoutReaderLayout::of(hasText, picture, window);
  std::optional<double> room = _roomHeight;
  // With a window 1080 high and a reserve of 200 the room is 880, which lowers the usual 904. A
  // reserve of 150 gives 930 and changes nothing.
  if (!room && _roomReserve) room = window.height() - *_roomReserve;
  HandoutReaderLayout layout = HandoutReaderLayout::of(hasText, picture, window, room);
  // The placeholder layout from the constructor has the mode `empty`, so a handout with neither
  // part would look unchanged; the missing arrangement forces the first build.
  const bool modeChanged = layout.mode() != _layout.mode() || !_arranged;
  _layout = layout;
  if (modeChanged) arrange();
  if (_pictureBox && _layout.pictureSize()) {
    auto* box = static_cast<HandoutReaderPart*>(_pictureBox);
    box->setBoxWidth(static_cast<int>(std::lround(_layout.pictureSize()->width())));
  }
  if (_textBox && _layout.textWidth()) {
    static_cast<HandoutReaderPart*>(_textBox)->setBoxWidth(static_cast<int>(std::lround(*_layout.textWidth())));
  }
  // Taken from the layout without the room, so the reader keeps its width when the room shrinks.
  // With a 1000 × 1500 picture, a window of 1920 × 1080 and a room of 600, the layout is 1072 wide
  // but the reader stays at 1275.
  _width = static_cast<int>(std::lround(wide.width()));
  setFixedWidth(_width);
  updateGeometry();
}

void HandoutReader::arrange() {
  // The parts move into the new arrangement; the old one goes without them.
  if (_pictureBox) _pictureBox->setParent(nullptr);
  if (_textBox) _textBox->setParent(nullptr);
  // Deleting the old arrangement also takes it out of the reader's column, so the new one doesn't
  // end up below it.
  delete _arranged;
  _arranged = nullptr;
  QWidget* arranged = nullptr;
  switch (_layout.mode()) {
    case HandoutReaderMode::sideBySide: {
      arranged = new QWidget;
      auto* row = new QHBoxLayout(arranged);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(handoutReaderSideGap);
      // The picture stays outside the scroll area: long text scrolls beside it while it remains in
      // view.
      row->addWidget(_pictureBox, 0, Qt::AlignTop);
      auto* textColumn = new QWidget;
      auto* column = new QVBoxLayout(textColumn);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(_textBox, 0, Qt::AlignTop | Qt::AlignLeft);
      column->addStretch(1);
      row->addWidget(handoutReaderScroll(textColumn), 1);
      break;
    }
    case HandoutReaderMode::stacked: {
      auto* content = new QWidget;
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(handoutReaderStackGap);
      // Here both parts are in one scroll area and move together.
      column->addWidget(_pictureBox, 0, Qt::AlignHCenter);
      column->addWidget(_textBox, 0, Qt::AlignHCenter);
      column->addStretch(1);
      arranged = handoutReaderScroll(content);
      break;
    }
    case HandoutReaderMode::pictureOnly: {
      auto* content = new QWidget;
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(_pictureBox, 0, Qt::AlignHCenter);
      column->addStretch(1);
      arranged = handoutReaderScroll(content);
      break;
    }
    case HandoutReaderMode::textOnly: {
      auto* content = new QWidget;
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(_textBox, 0, Qt::AlignHCenter);
      column->addStretch(1);
      arranged = handoutReaderScroll(content);
      break;
    }
    case HandoutReaderMode::empty:
      // Even without parts there is a widget, so `_arranged` is set and the next `relayout`
      // doesn't build again.
      arranged = new QWidget;
      break;
  }
  _arranged = arranged;
  layout()->addWidget(arranged);
  // Qt hides a widget when its parent changes, so placed parts are shown again. A part the mode
  // leaves out, such as a picture with a side of 0, has no parent and must stay hidden, or it
  // would open as a window of its own.
  if (_pictureBox) _pictureBox->setVisible(_layout.pictureSize().has_value());
  if (_textBox) _textBox->setVisible(_layout.textWidth().has_value());
}

int HandoutReader::contentHeight() const {
  // Relies on `relayout` having set the box widths first, as the boxes measure at those.
  const int picture = _pictureBox && _layout.pictureSize() ? _pictureBox->heightForWidth(_pictureBox->width()) : 0;
  const int text = _textBox && _layout.textWidth() ? _textBox->heightForWidth(_textBox->width()) : 0;
  switch (_layout.mode()) {
    case HandoutReaderMode::sideBySide:
      return std::max(picture, text);
    case HandoutReaderMode::stacked:
      return picture + handoutReaderStackGap + text;
    case HandoutReaderMode::pictureOnly:
      return picture;
    case HandoutReaderMode::textOnly:
      return text;
    case HandoutReaderMode::empty:
      return 0;
  }
  return 0;
}

QSize HandoutReader::sizeHint() const {
  // Content 300 high asks for 300; content 1500 high in a layout of 904 asks for 904 and scrolls.
  // Rounding down keeps the reader within the layout's height.
  const int height = std::min(contentHeight(), static_cast<int>(std::floor(_layout.height())));
  return {_width, height};
}

QCoro::Task<void> showHandoutDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    protocol::ShownHandoutDto handout) {
  // The key and the title are read before the handout is moved into the reader.
  const QString key = QStringLiteral("handout-dialog-") + QString::fromStdString(handout.id());
  const QString title = handoutReaderTitle(handout);
  auto* reader = new HandoutReader(container, std::move(campaignId), std::move(handout));
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("handout-dialog-close"));
  auto dialog = std::make_unique<BrindleDialog>(title, reader, std::vector<QWidget*>{close});
  dialog->setObjectName(key);
  close->setOnPressed([close] { closeBrindleDialog(close); });
  // What the dialog takes around its content, so the reader knows the room it has.
  const BrindleDialogStyle& style = dialog->style();
  // The style is a reference into the dialog, so the sum is finished before the dialog is moved
  // away. A new strip around the content has to be added here too, or the reader will count on
  // room it doesn't have.
  const int reserve = 2 * style.screenEndMargin + style.inset +
                      static_cast<int>(std::ceil(style.title.lineHeight())) + style.contentTopUnderTitle +
                      style.contentBottomAboveActions + close->sizeHint().height() + style.actionsBottom;
  reader->setRoomReserve(reserve);
  QPointer<Route> route = pushBrindleDialog(context, std::move(dialog), true, close);
  // Without a route there is no closing to wait for, so the task completes at once.
  if (!route) co_return;
  co_await route->result();
}

}  // namespace app
