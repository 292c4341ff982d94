#pragma once
// A pressable hall item with a menu button of its own (a campaign card, a character row): a right click,
// the context-menu key and Shift+F10 open that menu instead of the item.
#include <QWidget>

#include "vtt_app/ui/brindle_press.h"

namespace app {

class BrindleMenuButton;

class HallMenuPress : public BrindlePress {
  Q_OBJECT

 public:
  using BrindlePress::BrindlePress;

  BrindleMenuButton* menuButton() const { return _menu; }
  // Opens the item's menu unless it is open already.
  void openMenu();

 protected:
  // The button whose menu opens; it stays out of the focus order, the item being the Tab stop.
  void setMenuButton(BrindleMenuButton* menu);

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  BrindleMenuButton* _menu = nullptr;
};

}  // namespace app
