#pragma once
// The GM's least Library tab at the live table: the campaign's monsters, each opened as a stat block in the
// dock or placed at the centre of the map's visible area as from the Library. It follows the library.
//
//   tabs.push_back({.label = "Library", .builder = [this] { return tableLibraryMonsters(*this); }});
#include <QWidget>

namespace app {

class SceneTableScreen;

// None for a player: placing monsters is the GM's.
QWidget* tableLibraryMonsters(SceneTableScreen& screen);

}  // namespace app
