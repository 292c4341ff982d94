#pragma once
// The GM's full book over the live table: the book reader at the Book tab's section, with the Book tab's table
// actions (those that lead to the map close the book first), the players' revealed book, "Show as side panel"
// back to the Book tab and Esc to close it.
//
//   views.fullBook = [](SceneTableScreen& table) { return makeTableFullBook(table); };
class QWidget;

namespace app {

class SceneTableScreen;

// The table owns the view; a player's table never asks for it.
QWidget* makeTableFullBook(SceneTableScreen& table);

}  // namespace app
