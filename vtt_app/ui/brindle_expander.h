#pragma once
// A heading that opens and closes a group of views: the title over an optional subtitle, a chevron that
// turns while open, and the body below, whose height grows and shrinks over 200 ms (at once under reduced
// motion). Starts closed; while fully closed the body takes no space.
//
//   auto* spells = new BrindleExpander(QStringLiteral("Spells"), QStringLiteral("3 prepared"),
//                                      {firstRow, secondRow});
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleExpanderStyle {
  TextStyle title, subtitle;
  QColor chevron;
  int chevronSize = 20;
  int minHeadingHeight = 36;
  double radius = 6;   // of the heading's wash
  int duration = 200;  // ms, the body and the chevron
  BrindleWashStyle wash;

  static const BrindleExpanderStyle& standard();
};

class BrindleExpanderBody;

class BrindleExpander : public QWidget {
  Q_OBJECT

 public:
  // `title` is drawn in the style's title text (a label's font and colour are set to it); the expander owns
  // it and the children.
  BrindleExpander(QWidget* title, QString subtitle, std::vector<QWidget*> children, QWidget* parent = nullptr,
                  const BrindleExpanderStyle& style = BrindleExpanderStyle::standard());
  // A plain-text title.
  BrindleExpander(const QString& title, QString subtitle, std::vector<QWidget*> children, QWidget* parent = nullptr,
                  const BrindleExpanderStyle& style = BrindleExpanderStyle::standard());

  bool isOpen() const { return _open; }
  // A new text for a plain-text title (the label it was made with), heard as the heading's name too.
  void setTitle(const QString& title);
  // What a press on the heading does.
  void toggle();

  BrindlePress* heading() const { return _heading; }
  QWidget* body() const;
  // The animation's progress from closed (0) to open (1), and the share of the body's height shown.
  double motion() const { return _motion; }
  double shownHeight() const;
  // The chevron's turn, 0 closed to 0.5 open.
  double turn() const { return _turn; }

 private:
  friend class BrindleExpanderBody;
  void setMotion(double motion);
  void setTurn(double turn);
  void applySemantics();

  BrindleExpanderStyle _style;
  QString _titleText;
  bool _open = false;
  double _motion = 0;
  double _turn = 0;
  // The curve of the run under way, kept until it reaches either end, so a reversal mid-way never jumps.
  bool _runOpening = true;
  BrindlePress* _heading = nullptr;
  BrindleExpanderBody* _body = nullptr;
  QLabel* _titleLabel = nullptr;
  QVariantAnimation _motionAnimation;
  QVariantAnimation _turnAnimation;
};

}  // namespace app
