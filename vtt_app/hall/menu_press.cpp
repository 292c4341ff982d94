#include "vtt_app/hall/menu_press.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "vtt_app/ui/brindle_menu_button.h"

namespace app {

void HallMenuPress::setMenuButton(BrindleMenuButton* menu) {
  _menu = menu;
  _menu->setFocusPolicy(Qt::NoFocus);
}

void HallMenuPress::openMenu() {
  if (_menu && !_menu->menu().isOpen()) _menu->open();
}

void HallMenuPress::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && held == Qt::ShiftModifier)) {
    event->accept();
    openMenu();
    return;
  }
  BrindlePress::keyPressEvent(event);
}

void HallMenuPress::mousePressEvent(QMouseEvent* event) {
  // A right click opens the menu, not the item; the context-menu event that may follow finds it open.
  if (event->button() == Qt::RightButton) {
    event->accept();
    openMenu();
    return;
  }
  BrindlePress::mousePressEvent(event);
}

void HallMenuPress::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  openMenu();
}

}  // namespace app
