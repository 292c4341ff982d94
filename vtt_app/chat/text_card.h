#pragma once
// A text card as the chat log shows it: the title, the source (when there is one) and the text. A text
// that fits in four lines at the card's width is shown whole ("text-card-text"); a longer one sits in a
// press ("text-card-fold", a button read out "Show more" or "Show less") that folds it to four lines
// ending in an ellipsis and opens it whole, with a chevron that turns by half a turn.
#include <QWidget>

#include "vtt_protocol/chat_message.h"

namespace app {

class BrindleChevronTurn;
class BrindlePress;
class FoldedText;

class TextChatCard : public QWidget {
  Q_OBJECT

 public:
  explicit TextChatCard(protocol::TextCard card, QWidget* parent = nullptr);

  const protocol::TextCard& card() const { return _card; }
  bool expanded() const { return _expanded; }
  // Whether the text is too long for four lines at the current width, so it can be folded.
  bool foldable() const { return _foldable; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  void toggle();

  protocol::TextCard _card;
  BrindlePress* _fold = nullptr;
  FoldedText* _text = nullptr;
  BrindleChevronTurn* _turn = nullptr;
  bool _expanded = false;
  bool _foldable = false;
};

}  // namespace app
