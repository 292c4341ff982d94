#pragma once
// The chat log's scrolling list ("chat-log"): the feed's blocks with the newest at the bottom, and at the
// top "Load older", a spinner while an older page loads, or "Start of the chat". It makes widgets only for
// the blocks near the view and keeps them by block key while they stay near; each block's height is
// measured once per width (an estimate stands in until a block first comes near). What is in view stays
// where it was when an older page is merged above it or an entry arrives while the list is scrolled up;
// the list follows the newest entry only while it was at the bottom.
//
//   auto* list = new ChatLogList(parent);
//   list->setContext(context);                         // names, the user, the library: widgets afresh
//   list->setFeed(state.entries(), state.reachedStart(), state.loadingOlder());
//   list->setOnLoadOlder([=] { ... loadOlder() ... });
#include <QHash>
#include <QWidget>
#include <functional>
#include <vector>

#include "vtt_app/chat/chat_log_blocks.h"
#include "vtt_app/chat/chat_log_tiles.h"

class QScrollBar;

namespace app {

class ChatLogList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int gap = 14;
  static constexpr int rollGap = 6;
  static constexpr int attachedGap = 4;
  static constexpr int oldestGap = 4;

  explicit ChatLogList(QWidget* parent = nullptr);
  ~ChatLogList() override;

  void setContext(ChatLogContext context);
  void setFeed(ChatFeedList feed, bool reachedStart, bool loadingOlder);
  void setOnLoadOlder(std::function<void()> onLoadOlder);

  const std::vector<ChatLogBlock>& blocks() const { return _blocks; }
  // The gap above block `index` (newest first), between it and the older block or the top item.
  int gapAbove(std::size_t index) const;
  // The block widgets alive now, and one of them by block key (null when it is not near the view).
  int liveBlockWidgets() const { return static_cast<int>(_live.size()); }
  QWidget* blockWidget(const QString& key) const;
  QWidget* topItem() const { return _top; }

  // How far the view is above the newest end, in pixels; 0 at the bottom.
  int scrolledUp() const { return _scrolledUp; }
  int maxScroll() const;
  // Positive: towards older entries.
  void scrollBy(int pixels);
  void scrollToNewest();
  bool atNewest() const { return _scrolledUp == 0; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Live {
    QWidget* widget = nullptr;
    QString revision;
    std::size_t index = 0;  // of its block in `_blocks`, as of the last placing
  };
  void rebuildTop();
  void recomputeBottoms();
  int contentHeight() const;
  int viewWidth() const;
  int estimate(const ChatLogBlock& block) const;
  int measure(QWidget* widget) const;
  void place();
  void syncScrollBar();
  void dropLive();
  void drop(QWidget* widget);

  ChatLogContext _context;
  ChatFeedList _feed;
  bool _reachedStart = false;
  bool _loadingOlder = false;
  std::function<void()> _onLoadOlder;
  std::vector<ChatLogBlock> _blocks;  // newest first
  std::vector<int> _heights;
  std::vector<int> _bottoms;          // each block's bottom edge, up from the content's bottom
  QHash<QString, int> _measured;      // block revision → height at `_measuredWidth`
  int _measuredWidth = -1;
  int _measureGeneration = 0;         // counts the times `_measured` was emptied
  int _heightsGeneration = 0;         // `_measureGeneration` when `_heights` were last set from it
  QHash<QString, Live> _live;         // block key → its widget
  QWidget* _top = nullptr;
  int _topKind = -1;
  QScrollBar* _bar = nullptr;
  int _scrolledUp = 0;
  bool _placing = false;
  bool _syncing = false;
  QWidget* _delivering = nullptr;     // the block whose own event the list is handling now
};

}  // namespace app
