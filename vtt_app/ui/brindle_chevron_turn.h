#pragma once
// A chevron's half turn as what it opens opens and closes: 0 closed, 1 open, over the given time on an
// ease-out cubic curve, at once under reduced motion, repainting its owner at every step.
//
//   _turn = new BrindleChevronTurn(this, 140);
//   _turn->turnTo(open);
//   painter.rotate(180 * _turn->value());
#include <QObject>

class QVariantAnimation;
class QWidget;

namespace app {

class BrindleChevronTurn : public QObject {
  Q_OBJECT

 public:
  BrindleChevronTurn(QWidget* owner, int durationMs);

  // Turns from where it stands now.
  void turnTo(bool open);
  double value() const { return _value; }

 private:
  QWidget* _owner;
  QVariantAnimation* _motion;
  int _duration;
  double _value = 0;
};

}  // namespace app
