/*
 * Keeps each page's menu place on its route and looks it up when the menu is opened. The wrapper
 * widget writes its place to the route when it is shown or given a new one, and a child object of
 * the route holds it. Opening walks up the parent widgets to one that can open menus, then reads
 * the route's place unless the caller passed one. The button takes this same path.
 */
#include "vtt_app/ui/game_menu_here.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"

namespace app {

namespace {

// The registry's entry: a child of its route, so it goes with it.
class GameMenuPlaceEntry : public QObject {
 public:
  GameMenuPlaceEntry(GameMenuPlace place, QObject* route) : QObject(route), place(std::move(place)) {
    setObjectName(QStringLiteral("game menu place"));
  }
  GameMenuPlace place;
};

GameMenuPlaceEntry* gameMenuEntryOf(const Route& route) {
  // The entry class has no Q_OBJECT macro of its own, so the name is what tells it from the
  // route's other children; it must match the one set in the constructor.
  return route.findChild<GameMenuPlaceEntry*>(QStringLiteral("game menu place"), Qt::FindDirectChildrenOnly);
}

}  // namespace

const GameMenuPlace* gameMenuPlaceOf(const Route& route) {
  const GameMenuPlaceEntry* entry = gameMenuEntryOf(route);
  return entry ? &entry->place : nullptr;
}

void setGameMenuPlace(Route& route, GameMenuPlace place) {
  if (GameMenuPlaceEntry* entry = gameMenuEntryOf(route)) {
    // Overwriting in place keeps one entry per route, and a pointer from gameMenuPlaceOf() stays
    // valid and sees the new place.
    entry->place = std::move(place);
  } else {
    new GameMenuPlaceEntry(std::move(place), &route);
  }
}

GameMenuHere::GameMenuHere(GameMenuPlace place, QWidget* page, QWidget* parent)
    : QWidget(parent), _place(std::move(place)), _page(page) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_page);
  // No focus policy: a click on the page must not move the focus out of it. A text field that lets go gives
  // the focus here all the same.
}

void GameMenuHere::setPlace(GameMenuPlace place) {
  _place = std::move(place);
  registerPlace();
}

void GameMenuHere::registerPlace() {
  // Does nothing while the widget is on no route; showEvent() tries again later.
  if (Route* route = Route::of(this)) setGameMenuPlace(*route, _place);
}

void GameMenuHere::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  registerPlace();
}

void GameMenuHere::keyPressEvent(QKeyEvent* event) {
  // A focused text field lets go first; the next Esc that nothing takes reaches the menu.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && letGoOfTextField(*this)) {
    event->accept();
    return;
  }
  // An ignored key goes on to the parent widget, so an Esc not used up here can travel further.
  event->ignore();
}

bool openGameMenuFrom(QWidget* context, std::optional<GameMenuPlace> place) {
  GameMenuOpener* opener = nullptr;
  // Starts at `context` itself, and the nearest opener wins.
  for (QWidget* up = context; up && !opener; up = up->parentWidget()) opener = dynamic_cast<GameMenuOpener*>(up);
  if (!opener) return false;
  if (!place) {
    const Route* route = Route::of(context);
    const GameMenuPlace* registered = route ? gameMenuPlaceOf(*route) : nullptr;
    // A copy, so the reference given to the opener does not depend on the route's entry.
    place = registered ? *registered : GameMenuPlace::page();
  }
  opener->openGameMenu(context, *place);
  return true;
}

GameMenuButton::GameMenuButton(bool framed, QWidget* parent) : BrindleIconButton(icons::menu, parent), _framed(framed) {
  setObjectName(QStringLiteral("menu.button"));
  setIconSize(20);
  setBoxSize(40);
  setTooltip(QStringLiteral("Menu (") + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) +
             QStringLiteral(")"));
  setOnPressed([this] { openGameMenuFrom(this); });
}

void GameMenuButton::paintEvent(QPaintEvent* event) {
  if (_framed) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = palette::surfaceContainerLow;
    plate.setAlphaF(0.9f);
    QPainterPath path;
    // The half-pixel inset keeps the 1 px outline inside the widget: at 40 px wide the path runs
    // from 0.5 to 39.5 and the pen covers 0 to 40.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, plate);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.drawPath(path);
  }
  BrindleIconButton::paintEvent(event);
}

}  // namespace app
