#pragma once
// The chat's card of a revealed book block: the section it comes from and the block itself (read-aloud
// text in its box, a picture, a sidebar, or the text), long text and sidebars cut to 96 px behind a "Show
// all" chevron. Given an open action, the whole card is one press that opens the block in the Journal, and
// the text inside takes no clicks.
//
//   auto* card = new BookChatCard(&container, campaignId, card.block(), [=] { openInJournal(id); });
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_protocol/book_reveal.h"

namespace app {

class BookFold;
class BrindleIconButton;

struct BookChatCardStyle {
  int padding = 12;
  int sectionGap = 6;
  int foldLimit = 96;         // a body taller than this is cut to it until unfolded
  int pictureHeight = 200;
  int chevronIcon = 18;
  int chevronBox = 28;

  static const BookChatCardStyle& standard();
};

class BookChatCard final : public BrindlePress {
  Q_OBJECT

 public:
  // `container` may be none (a picture then shows nothing); it must outlive the card.
  BookChatCard(platform::ProviderContainer* container, QString campaignId, protocol::RevealedBlockDto block,
               std::function<void()> onOpen, QWidget* parent = nullptr,
               const BookChatCardStyle& style = BookChatCardStyle::standard());

  const protocol::RevealedBlockDto& block() const { return _block; }
  // The folding around the body, none for read-aloud text and pictures.
  BookFold* fold() const { return _fold; }
  QWidget* body() const { return _body; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  protocol::RevealedBlockDto _block;
  const BookChatCardStyle& _style;
  QWidget* _body = nullptr;
  BookFold* _fold = nullptr;
};

// A child cut to a height limit until the user unfolds it: laid out at its full height inside a clipping box
// as high as the limit, with the "Show all" chevron under it, while it measures taller than the limit; a
// child within the limit shows whole, without a chevron. It measures after each layout (never during one)
// and changes only when the answer does.
class BookFold final : public QWidget {
  Q_OBJECT

 public:
  BookFold(QWidget* child, int limit, QWidget* parent = nullptr,
           const BookChatCardStyle& style = BookChatCardStyle::standard());

  bool tall() const { return _tall; }
  bool expanded() const { return _expanded; }
  QWidget* child() const { return _child; }
  // The chevron while the child is tall, else none.
  QWidget* chevron() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int childHeight(int width) const;
  void measureLater();
  void measure();
  void arrange();

  QWidget* _child;
  int _limit;
  const BookChatCardStyle& _style;
  QWidget* _clip = nullptr;
  BrindleIconButton* _unfold = nullptr;
  BrindleIconButton* _foldBack = nullptr;
  bool _tall = false;
  bool _expanded = false;
  bool _measuring = false;
};

}  // namespace app
