#pragma once
// Where the game menu is opened from. A page wrapped in `GameMenuHere` records its `GameMenuPlace` on its
// route, so that Esc and the menu button know the place (kind, GM flag, campaign, the place's own shortcut
// sheet and scene); inside it Esc first makes a focused text field let go. `GameMenuButton` opens the menu
// with its page's place. The menu itself belongs to the app's root, found among the widget's ancestors as
// a `GameMenuOpener`, so pages of any area open it without knowing it.
//
//   auto* here = new GameMenuHere(GameMenuPlace::hall(), new HallScreen(container));
//   bar->setMenuButton(new GameMenuButton(false));
//   openGameMenuFrom(this);   // the table's "menu" command: the place of this page's route
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_button.h"

namespace app {

class Route;

// signIn: the sign-in and update-required pages; hall: the signed-in home; table: the live table; page:
// any other page.
enum class GameMenuKind { signIn, hall, table, page };

struct GameMenuPlace {
  GameMenuKind kind = GameMenuKind::page;
  bool gm = false;
  std::optional<QString> campaignId = std::nullopt;          // set at the table
  std::function<void()> openShortcuts = {};                  // the place's own shortcut sheet, or none
  std::function<std::optional<QString>()> sceneId = {};      // the scene on screen, or none

  static GameMenuPlace signIn() { return {.kind = GameMenuKind::signIn}; }
  static GameMenuPlace hall() { return {.kind = GameMenuKind::hall}; }
  static GameMenuPlace page() { return {}; }
};

// The place registered for `route`, or none; an entry lives as long as its route.
const GameMenuPlace* gameMenuPlaceOf(const Route& route);
void setGameMenuPlace(Route& route, GameMenuPlace place);

class GameMenuHere : public QWidget {
  Q_OBJECT

 public:
  // Takes `page` as its only child.
  GameMenuHere(GameMenuPlace place, QWidget* page, QWidget* parent = nullptr);

  QWidget* page() const { return _page; }
  const GameMenuPlace& place() const { return _place; }
  // Registers the new place at once when the page is on a route.
  void setPlace(GameMenuPlace place);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void registerPlace();

  GameMenuPlace _place;
  QWidget* _page;
};

// What opens the menu: the app's root, an ancestor of every page.
class GameMenuOpener {
 public:
  virtual ~GameMenuOpener() = default;
  virtual void openGameMenu(QWidget* context, const GameMenuPlace& place) = 0;
};

// Opens the menu over the page of `context` with `place`, or with the place of its route (the plain page
// place when it has none); false when no ancestor opens menus.
bool openGameMenuFrom(QWidget* context, std::optional<GameMenuPlace> place = std::nullopt);

// The icon button "Menu (Esc)" (key "menu.button"); framed on title pages, plain in top bars.
class GameMenuButton : public BrindleIconButton {
  Q_OBJECT

 public:
  explicit GameMenuButton(bool framed, QWidget* parent = nullptr);

  bool isFramed() const { return _framed; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _framed;
};

}  // namespace app
