#pragma once
// A section's blocks on the book page: each one in a frame ("book-block-<id>") with a side column holding its
// drag handle and its "<type> actions" menu; closed blocks read as the book shows them and open one on a tap,
// the open block shows its fields ("fields-<id>-<revision>"): text, read-aloud and sidebar blocks are written
// in place, the others in their form. Dragging a handle reorders the list live; the drop reports the move.
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book_pages/book_page.h"
#include "vtt_app/ui/brindle_press.h"

class QLineEdit;
class QVBoxLayout;

namespace app {

class BookBlockList;
class BrindleMenuButton;
class BrindleRichEditor;
class BrindleSegmented;

// The fields of an open text, read-aloud or sidebar block, over a working copy of its body.
class BookInlineFields final : public QWidget {
  Q_OBJECT

 public:
  BookInlineFields(BookBlock block, const BookPageActions& actions, QWidget* toolbarAnchor, QWidget* parent = nullptr);

  const base::Json& workingBody() const { return _body; }
  BrindleRichEditor* editor() const { return _editor; }
  // A sidebar's; null otherwise.
  QLineEdit* titleField() const { return _title; }
  BrindleSegmented* variantControl() const { return _variant; }

 private:
  void build();
  void write(const char* key, base::Json value);

  BookBlock _block;
  const BookPageActions& _actions;
  QWidget* _toolbarAnchor;
  base::Json _body;
  QVBoxLayout* _column = nullptr;
  QWidget* _shown = nullptr;
  BrindleRichEditor* _editor = nullptr;
  QLineEdit* _title = nullptr;
  BrindleSegmented* _variant = nullptr;
};

struct BookBlockFacts {
  BookBlock block;
  int index = 0;
  int count = 1;
  bool open = false;
  int revision = 0;  // the open block's only

  friend bool operator==(const BookBlockFacts&, const BookBlockFacts&) = default;
};

class BookBlockTarget final : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int columnWidth = 36;

  BookBlockTarget(BookBlockList& list, platform::ProviderContainer& container, const QString& campaignId,
                  BookBlockFacts facts, const BookPageActions& actions, QWidget* parent);

  const BookBlockFacts& facts() const { return _facts; }
  const BookBlock& block() const { return _facts.block; }
  QWidget* content() const { return _content; }
  QWidget* frame() const { return _frame; }
  QWidget* handle() const { return _handle; }
  BrindleMenuButton* menuButton() const { return _menu; }
  bool hovered() const { return pressState().hovered || _childHover; }
  // Whether the side column shows: while hovered or open.
  bool columnShown() const;
  // The wash and the border, 0 to 1, as last drawn.
  double washLevel() const { return _wash; }
  double borderLevel() const { return _border; }
  void openMenu();
  // The block's index among the section's blocks and their number, which its menu's moves follow.
  void setPlace(int index, int count);

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildMenu();
  void refreshLook();
  void animate(QVariantAnimation& animation, double& level, double target);

  BookBlockFacts _facts;
  const BookPageActions& _actions;
  QWidget* _frame = nullptr;
  QWidget* _content = nullptr;
  QWidget* _handle = nullptr;
  BrindleMenuButton* _menu = nullptr;
  QVariantAnimation _washMotion;
  QVariantAnimation _borderMotion;
  double _wash = 0;
  double _border = 0;
  bool _childHover = false;
};

// The section's blocks in order, reordered by dragging their handles.
class BookBlockList final : public QWidget {
  Q_OBJECT

 public:
  BookBlockList(platform::ProviderContainer& container, const QString& campaignId, const std::vector<BookBlock>& blocks,
                const std::optional<QString>& editing, int revision, const BookPageActions& actions,
                QWidget* parent = nullptr);

  // The blocks again: targets kept by block id, made again only when their facts changed.
  void setBlocks(const std::vector<BookBlock>& blocks, const std::optional<QString>& editing, int revision);
  // How many targets the last `setBlocks` made.
  int lastRebuilt() const { return _lastRebuilt; }

  const std::vector<BookBlockTarget*>& targets() const { return _targets; }
  BookBlockTarget* targetOf(const QString& blockId) const;
  // The block being dragged; null otherwise.
  BookBlockTarget* dragged() const { return _dragged; }

  // A drag by a target's handle, at list coordinates.
  void dragStart(BookBlockTarget& target, int y);
  void dragMove(int y);
  void dragEnd();

 private:
  platform::ProviderContainer& _container;
  QString _campaignId;
  const BookPageActions& _actions;
  QVBoxLayout* _column = nullptr;
  int _lastRebuilt = 0;
  std::vector<BookBlockTarget*> _targets;
  BookBlockTarget* _dragged = nullptr;
  int _dragFrom = 0;
  int _dragTo = 0;
};

}  // namespace app
