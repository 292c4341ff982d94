/*
 * Lays out the chat blocks from the bottom up and keeps widgets just for those near the view.
 * Positions are distances from the content's bottom: `_heights` and `_bottoms` run parallel to
 * `_blocks`, newest first, and `_scrolledUp` is how far the view's lower edge lies above that
 * bottom. A new feed, context, size or scroll position ends in `place()`, which makes, measures,
 * reuses and drops widgets, then sets geometries and the scroll bar. A change to `_heights` needs
 * `recomputeBottoms()` before positions are read, since the searches rely on `_bottoms` rising.
 */
#include "vtt_app/chat/chat_log_list.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int topItemHeight = 36;
constexpr int edgePadding = 8;
constexpr int barWidth = 8;
// Blocks this far beyond the view are made ahead of time; farther ones lose their widgets.
constexpr int nearMargin = 400;
constexpr int wheelStep = 48;

// Kept as an int in `_topKind`, where -1 stands for no kind and forces a rebuild.
enum class TopItem { loadOlder, spinner, start };

// A small turning arc while an older page loads; a still arc under reduced motion.
class LogSpinner final : public QWidget {
 public:
  explicit LogSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-log-spinner"));
    setFixedSize(20, 20);
    setAccessibleName(QStringLiteral("Loading"));
    _turn = new QVariantAnimation(this);
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(900);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  void showEvent(QShowEvent*) override {
    // Runs only while shown, so a hidden spinner asks for no repaints; under reduced motion the
    // arc is drawn at the angle where it stands.
    if (!BrindleMotion::reduced(this)) _turn->start();
  }
  void hideEvent(QHideEvent*) override { _turn->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(_turn->currentValue().toDouble());
    painter.setPen(QPen(palette::primary, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a circle.
    painter.drawArc(QRectF(-8, -8, 16, 16), 0, 270 * 16);
  }

 private:
  QVariantAnimation* _turn;
};

}  // namespace

ChatLogList::ChatLogList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat-log"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  _bar = new QScrollBar(Qt::Vertical, this);
  _bar->setObjectName(QStringLiteral("chat-log-scroll"));
  // The bar counts from the top and `_scrolledUp` from the bottom: with a maximum of 1000, value
  // 900 means 100 up. Changes made by `syncScrollBar()` itself are ignored.
  connect(_bar, &QScrollBar::valueChanged, this, [this](int value) {
    if (_syncing) return;
    _scrolledUp = std::clamp(_bar->maximum() - value, 0, maxScroll());
    place();
  });
  // `place()` uses `_top` and `_bar` without a null check, so both must exist before the first
  // resize.
  rebuildTop();
}

ChatLogList::~ChatLogList() = default;

// Widgets and measured heights both depend on the context. `place()` would reuse a widget whose
// key and revision still match, so the widgets are dropped first; the new generation stops the
// next `setFeed()` from copying the old heights.
void ChatLogList::setContext(ChatLogContext context) {
  _context = std::move(context);
  dropLive();
  _measured.clear();
  ++_measureGeneration;
  place();
}

void ChatLogList::setOnLoadOlder(std::function<void()> onLoadOlder) {
  _onLoadOlder = std::move(onLoadOlder);
  _topKind = -1;
  rebuildTop();
}

void ChatLogList::setFeed(ChatFeedList feed, bool reachedStart, bool loadingOlder) {
  // Where the view stands, by the newest block in view, so it stays there whatever joins above or below.
  std::optional<std::size_t> anchorAt;
  int anchorOffset = 0;
  if (!atNewest() && !_blocks.empty()) {
    // Finds the block at the view's lower edge. With bottoms 8, 86, 164, heights of 64 and the
    // view 100 up, the search gives index 2; block 1 reaches up to 150, so it is the anchor, with
    // offset 14.
    const auto first = std::lower_bound(_bottoms.begin(), _bottoms.end(), _scrolledUp);
    std::size_t index = static_cast<std::size_t>(first - _bottoms.begin());
    if (index > 0 && _bottoms[index - 1] + _heights[index - 1] > _scrolledUp) --index;
    // Above the oldest block there is nothing to hold on to, and `_scrolledUp` just keeps its
    // number.
    if (index < _blocks.size()) {
      anchorAt = index;
      anchorOffset = _scrolledUp - _bottoms[index];
    }
  }
  const QString anchorKey = anchorAt ? _blocks[*anchorAt].key() : QString();
  ChatFeedList before = std::move(_feed);  // holds the old blocks' entries until they are compared
  _feed = std::move(feed);
  _reachedStart = reachedStart;
  _loadingOlder = loadingOlder;
  std::vector<ChatLogBlock> blocks = ChatLogBlock::group(_feed);
  // A page or a message joins at one end: the blocks the old list shows at either end are the same ones and
  // keep their heights and places, so only the joined ones are looked up (a long feed's keys cost the most).
  const bool reusable = _heightsGeneration == _measureGeneration;
  const std::size_t oldCount = _blocks.size();
  // Both counts stay 0 if `_measured` was emptied since `_heights` was set, and each height is
  // then looked up afresh.
  std::size_t front = 0;
  while (reusable && front < blocks.size() && front < oldCount && blocks[front].sameAs(_blocks[front])) ++front;
  // Leaving out the first `front` blocks keeps the two matched ends from overlapping when the
  // lists are the same.
  std::size_t back = 0;
  while (reusable && back < blocks.size() - front && back < oldCount - front &&
         blocks[blocks.size() - 1 - back].sameAs(_blocks[oldCount - 1 - back])) {
    ++back;
  }
  std::vector<int> heights(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i < front) {
      heights[i] = _heights[i];
    } else if (i >= blocks.size() - back) {
      // Counted from the oldest end: when one message joins 10 blocks as an 11th, new index 3 is
      // old index 2. Adding before subtracting keeps the unsigned index from wrapping.
      heights[i] = _heights[i + oldCount - blocks.size()];
    } else {
      const auto found = _measured.constFind(blocks[i].revision());
      heights[i] = found != _measured.constEnd() ? *found : estimate(blocks[i]);
    }
  }
  std::optional<std::size_t> anchorNow;
  if (anchorAt && *anchorAt < front) {
    anchorNow = *anchorAt;
  } else if (anchorAt && *anchorAt >= oldCount - back) {
    anchorNow = *anchorAt + blocks.size() - oldCount;
  } else if (anchorAt) {
    // The anchor itself changed, for instance by a message joining its run; its key still finds it
    // unless its first entry changed.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].key() == anchorKey) {
        anchorNow = i;
        break;
      }
    }
  }
  _blocks = std::move(blocks);
  _heights = std::move(heights);
  _heightsGeneration = _measureGeneration;
  recomputeBottoms();
  if (anchorNow) _scrolledUp = _bottoms[*anchorNow] + anchorOffset;
  rebuildTop();
  place();
}

// An attached roll is tested before the general roll case, or it would get `rollGap`. An index at
// or past the oldest block gives the gap to the top item.
int ChatLogList::gapAbove(std::size_t index) const {
  if (index + 1 >= _blocks.size()) return oldestGap;
  const RollBlock* roll = _blocks[index].roll();
  if (roll && roll->attached) return attachedGap;
  if (roll && _blocks[index + 1].roll()) return rollGap;
  return gap;
}

QWidget* ChatLogList::blockWidget(const QString& key) const {
  const auto found = _live.constFind(key);
  return found == _live.constEnd() ? nullptr : found->widget;
}

int ChatLogList::viewWidth() const { return std::max(1, width() - barWidth - 2 * edgePadding); }

// Starts at the padding and adds each height and the gap above it: two rolls 64 high get bottoms 8
// and 78.
void ChatLogList::recomputeBottoms() {
  _bottoms.resize(_blocks.size());
  int at = edgePadding;
  for (std::size_t i = 0; i < _blocks.size(); ++i) {
    _bottoms[i] = at;
    at += _heights[i] + gapAbove(i);
  }
}

int ChatLogList::contentHeight() const {
  if (_blocks.empty()) return edgePadding + topItemHeight + edgePadding;
  return _bottoms.back() + _heights.back() + oldestGap + topItemHeight + edgePadding;
}

int ChatLogList::maxScroll() const { return std::max(0, contentHeight() - height()); }

// Stands in until `place()` measures the block: a run of three counts as 82.
int ChatLogList::estimate(const ChatLogBlock& block) const {
  if (const TalkBlock* talk = block.talk()) return 22 + 20 * static_cast<int>(talk->messages.size());
  if (block.roll()) return 64;
  if (block.notice()) return 16;
  return 120;
}

int ChatLogList::measure(QWidget* widget) const {
  const int width = viewWidth();
  if (widget->hasHeightForWidth()) return widget->heightForWidth(width);
  return widget->sizeHint().height();
}

void ChatLogList::scrollBy(int pixels) {
  const int next = std::clamp(_scrolledUp + pixels, 0, maxScroll());
  if (next == _scrolledUp) return;
  _scrolledUp = next;
  place();
}

void ChatLogList::scrollToNewest() {
  _scrolledUp = 0;
  place();
}

void ChatLogList::dropLive() {
  for (const Live& live : std::as_const(_live)) drop(live.widget);
  _live.clear();
}

// Deletes at once, except for the block whose own event is passing through `eventFilter()`.
void ChatLogList::drop(QWidget* widget) {
  if (widget != _delivering) {
    delete widget;
    return;
  }
  // Qt goes on delivering that event to the block once the list is through with it: the block leaves the
  // view now and is deleted when the delivery is over.
  widget->removeEventFilter(this);
  widget->hide();
  widget->deleteLater();
}

void ChatLogList::rebuildTop() {
  const int kind = static_cast<int>(_reachedStart ? TopItem::start : _loadingOlder ? TopItem::spinner : TopItem::loadOlder);
  // Keeping an item of the same kind lets a turning spinner go on instead of starting over with
  // each feed.
  if (kind == _topKind && _top) return;
  _topKind = kind;
  delete _top;
  _top = new QWidget(this);
  _top->setObjectName(QStringLiteral("chat-log-top"));
  auto* row = new QVBoxLayout(_top);
  row->setContentsMargins(0, 0, 0, 0);
  if (kind == static_cast<int>(TopItem::start)) {
    QLabel* label = styledLabel(QStringLiteral("Start of the chat"), appTheme().text.bodySmall.withColor(palette::secondary), _top);
    label->setObjectName(QStringLiteral("chat-log-start"));
    row->addWidget(label, 0, Qt::AlignCenter);
  } else if (kind == static_cast<int>(TopItem::spinner)) {
    row->addWidget(new LogSpinner(_top), 0, Qt::AlignCenter);
  } else {
    auto* button = new BrindleButton(QStringLiteral("Load older"), BrindleButtonKind::text, _top);
    button->setObjectName(QStringLiteral("chat-log-load-older"));
    button->setOnPressed([this] {
      if (_onLoadOlder) _onLoadOlder();
    });
    row->addWidget(button, 0, Qt::AlignCenter);
  }
  _top->show();
}

// Resizing or showing widgets can lead back here; `_placing` makes such a nested call return, as
// `_live` and `_heights` are half updated.
void ChatLogList::place() {
  if (_placing) return;
  _placing = true;
  if (_measuredWidth != viewWidth()) {
    _measuredWidth = viewWidth();
    _measured.clear();
    ++_measureGeneration;
  }
  const int view = height();
  const int left = edgePadding;
  const int width = viewWidth();
  QHash<QString, Live> kept;
  // Measuring may change heights below the view: the view keeps its place by moving with them, and
  // a second pass places what then comes near.
  for (int pass = 0; pass < 3; ++pass) {
    bool changed = false;
    _scrolledUp = std::clamp(_scrolledUp, 0, maxScroll());
    const int low = _scrolledUp - nearMargin;
    const int high = _scrolledUp + view + nearMargin;
    std::size_t i = static_cast<std::size_t>(
        std::lower_bound(_bottoms.begin(), _bottoms.end(), low) - _bottoms.begin());
    // The block before the found one may begin below the margin and still reach into it.
    if (i > 0) --i;
    for (; i < _blocks.size() && _bottoms[i] <= high; ++i) {
      if (_bottoms[i] + _heights[i] < low) continue;
      const ChatLogBlock& block = _blocks[i];
      const QString key = block.key();
      const QString revision = block.revision();
      Live live;
      if (auto found = kept.find(key); found != kept.end()) {
        live = *found;
      } else if (auto old = _live.find(key); old != _live.end()) {
        live = *old;
        _live.erase(old);
      }
      // Same key but other content, such as a run that gained a message: the widget is made anew.
      if (live.widget && live.revision != revision) {
        drop(live.widget);
        live = {};
      }
      if (!live.widget) {
        live.widget = makeChatBlockWidget(block, _context, this);
        live.widget->resize(width, _heights[i]);
        live.widget->installEventFilter(this);
        live.revision = revision;
      }
      live.index = i;
      kept.insert(key, live);
      auto measured = _measured.constFind(revision);
      const int height = measured != _measured.constEnd() ? *measured : measure(live.widget);
      _measured.insert(revision, height);
      if (height != _heights[i]) {
        // Growth below the view's lower edge pushes up what is in view. If a block there goes from
        // 82 to 102, a view 300 up moves to 320; at the newest end it stays at 0.
        const int delta = height - _heights[i];
        _heights[i] = height;
        recomputeBottoms();
        if (!atNewest() && _bottoms[i] < _scrolledUp) _scrolledUp += delta;
        changed = true;
      }
    }
    if (!changed) break;
  }
  // Widgets far from the view go; those near it stay for when the view comes back.
  for (auto it = _live.begin(); it != _live.end(); ++it) drop(it->widget);
  // What was still in `_live` had not been claimed by a block near the view, so it is gone by now.
  _live = std::move(kept);
  const int bottomEdge = view + _scrolledUp;  // content bottom in view coordinates
  for (const Live& live : std::as_const(_live)) {
    const std::size_t i = live.index;
    // Turns upward distances into Qt's downward y: in a view of 600 scrolled up 100, a block 64
    // high with bottom 86 gets y 550.
    live.widget->setGeometry(left, bottomEdge - _bottoms[i] - _heights[i], width, _heights[i]);
    if (!live.widget->isVisible()) live.widget->show();
  }
  const int topBottom = _blocks.empty() ? edgePadding : _bottoms.back() + _heights.back() + oldestGap;
  _top->setGeometry(left, bottomEdge - topBottom - topItemHeight, width, topItemHeight);
  _bar->setGeometry(this->width() - barWidth, 0, barWidth, view);
  syncScrollBar();
  _placing = false;
}

void ChatLogList::syncScrollBar() {
  _syncing = true;
  const int max = maxScroll();
  // The range comes before the value, because the bar clamps its value to the range it has.
  _bar->setRange(0, max);
  _bar->setPageStep(std::max(1, height()));
  _bar->setSingleStep(wheelStep);
  _bar->setValue(max - _scrolledUp);
  _bar->setVisible(max > 0);
  _syncing = false;
}

void ChatLogList::resizeEvent(QResizeEvent*) { place(); }

void ChatLogList::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  // Without pixel deltas, a wheel notch of 120 angle units scrolls 48 pixels and half a notch 24.
  const int dy = !pixels.isNull() ? pixels.y() : event->angleDelta().y() * wheelStep / 120;
  scrollBy(dy);
  event->accept();
}

bool ChatLogList::eventFilter(QObject* watched, QEvent* event) {
  // A block that changed its own size (a card opened or folded) is measured again at the same width.
  if (event->type() == QEvent::LayoutRequest && !_placing) {
    for (const Live& live : std::as_const(_live)) {
      if (live.widget != watched || live.index >= _blocks.size()) continue;
      const int height = measure(live.widget);
      if (height != _heights[live.index]) {
        // `place()` trusts `_measured` over the widget, so without this it would put the old
        // height back.
        _measured.insert(live.revision, height);
        _heights[live.index] = height;
        recomputeBottoms();
        // Placing may take this very block out of reach, when it shrank far below the view.
        _delivering = live.widget;
        place();
        _delivering = nullptr;
      }
      // `place()` has replaced `_live`, so neither the loop nor `live` may be used further.
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
