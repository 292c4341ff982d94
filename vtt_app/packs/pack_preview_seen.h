#pragma once
// Whether the GM has had the end of a Pack page's non-SRD block on screen, which the page asks before it
// goes on. It looks after each frame the page's scroll area draws and at each scroll, and stops looking
// once the block has been seen.
//
//   _seenWatch = new PackSeenWatch(_screen->scrollArea(), [this] { redraw(); }, this);
//   _seenWatch->setBlock(_nonSrdBlock);
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace app {

class PackSeenWatch final : public QObject {
 public:
  // `onSeen` runs once, when the block has been seen.
  PackSeenWatch(QScrollArea* area, std::function<void()> onSeen, QObject* parent);

  bool seen() const { return _seen; }
  // The block to look for; none while the page shows none.
  void setBlock(QWidget* block);
  // Not seen any more: a block of another Pack is to be read.
  void reset();
  // Whether the block's end is on screen now; marks it seen once it is.
  void check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchFrames(bool on);

  QPointer<QScrollArea> _area;
  QPointer<QWidget> _block;
  std::function<void()> _onSeen;
  bool _seen = false;
  bool _watching = false;
};

}  // namespace app
