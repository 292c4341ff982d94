#pragma once
// The header of an editor's fold-out card (a modifier, a condition effect): what the card holds over its
// sentence, the chevron of its state and a remove button; a tap anywhere else on it calls `onTap`, with
// which the card opens or closes. The card says whether it is open and sets the texts.
//
//   auto* header = new CardHeader({.top = kindStyle, .bottom = sentenceStyle, .markSize = 16,
//                                  .removeKey = "remove-effect", .removeTooltip = "Remove effect",
//                                  .onRemove = remove, .onTap = toggle}, open, this);
//   header->setTexts(kind, sentence);
#include <QString>
#include <functional>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QLabel;

namespace app::content_editors {

struct CardHeaderOptions {
  TextStyle top = {};
  TextStyle bottom = {};
  int markSize = 18;
  QString removeKey = {};
  QString removeTooltip = {};
  std::function<void()> onRemove = nullptr;
  std::function<void()> onTap = nullptr;
};

class CardHeader : public BrindlePress {
  Q_OBJECT

 public:
  CardHeader(CardHeaderOptions options, bool open, QWidget* parent = nullptr);

  // The top line also names the header for assistive technology.
  void setTexts(const QString& top, const QString& bottom);
  void setOpen(bool open);
  QLabel* topLabel() const { return _top; }
  QLabel* bottomLabel() const { return _bottom; }

 private:
  void refreshSemantics();

  bool _open;
  QLabel* _top;
  QLabel* _bottom;
  QWidget* _closedMark;
  QWidget* _openMark;
};

}  // namespace app::content_editors
