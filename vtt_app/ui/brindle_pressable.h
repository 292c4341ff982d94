#pragma once
#include <QColor>
#include <QWidget>

#include "vtt_app/ui/brindle_press.h"

namespace app {

// A light padded pressable without a pressed look: the menu button and the select are made of it. It
// paints a wash of radius 6 over its padded area when `showWash` (focus gold, else hover).
class BrindlePressable : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindlePressable(QWidget* parent = nullptr, const BrindleWashStyle& wash = BrindleWashStyle::standard());

  void setShowWash(bool show) {
    _showWash = show;
    update();
  }
  QColor pressableWash() const;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  BrindleWashStyle _wash;
  bool _showWash = true;
};

}  // namespace app
