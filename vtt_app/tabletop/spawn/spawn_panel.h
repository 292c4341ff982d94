#pragma once
// The spawn tool's drawer panel: what spawn areas do on this scene, the snap switch, and one row per area
// with its name field, its size in cells and its delete button. A row click selects the area (making the
// spawn tool active and bringing the area into view when it lies outside it), hovering a row outlines its
// area on the table, and a name is kept on Enter or when the field loses the focus (Esc restores the stored
// one). Every change goes through `TableSpawns::commit` or `rename`; the panel follows the areas, the
// selection and the scene, so names changed elsewhere show at once unless the user is typing.
//
//   auto* panel = new SpawnPanel(game);   // the name fields may take the keyboard
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/spawn_area.h"

class QLabel;
class QVBoxLayout;

namespace app {

class TabletopGame;

class SpawnPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit SpawnPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~SpawnPanel() override;

  // "2 × 1.5 cells": each side in cells, whole or with one decimal.
  static QString sizeText(const tabletop::WorldRect& rect, double cellSize);

  QLabel* hintLabel() const { return _hint; }

 private:
  class NameField;
  class Row;

  void rebuild();

  TabletopGame& _game;
  std::weak_ptr<const bool> _spawnsAlive;
  QLabel* _hint = nullptr;
  QVBoxLayout* _rowsLayout = nullptr;
  std::vector<Row*> _rows;
  platform::Subscription _areasListening;
  platform::Subscription _selectionListening;
  platform::Subscription _sceneListening;
};

}  // namespace app
