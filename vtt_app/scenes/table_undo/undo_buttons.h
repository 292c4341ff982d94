#pragma once
// The live table's undo and redo buttons for the top bar: each names the entry it would use on the scene
// in the store ("Undo Add walls (Ctrl+Z)", "Redo (Ctrl+Shift+Z)") and is enabled only while there is one.
// They follow the history and the store, and never take the keyboard focus, so a press leaves it on the
// table; the keys themselves are the tool controller's undo and redo commands.
//
//   auto* buttons = new TableUndoButtons(store, game.tools(), bar);
//   buttons->attach(undo.history(), [&] { detach(undo.undo()); }, [&] { detach(undo.redo()); });
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/subscription.h"

namespace app {

class BrindleIconButton;
class SceneStore;
class TableHistory;
class ToolController;

class TableUndoButtons final : public QWidget {
  Q_OBJECT

 public:
  TableUndoButtons(SceneStore& store, ToolController& tools, QWidget* parent = nullptr);
  ~TableUndoButtons() override;

  // Follows the table's history from now on; until then both buttons are disabled.
  void attach(TableHistory& history, std::function<void()> undo, std::function<void()> redo);

  BrindleIconButton& undoButton() const { return *_undo; }
  BrindleIconButton& redoButton() const { return *_redo; }

  // "Undo", then the label when there is one, then the keys in brackets, joined by spaces.
  static QString tip(const QString& word, const std::optional<QString>& label, const QString& keys);

 private:
  void follow();

  SceneStore& _store;
  TableHistory* _history = nullptr;
  std::function<void()> _undoAction;
  std::function<void()> _redoAction;
  QString _undoKeys;
  QString _redoKeys;
  BrindleIconButton* _undo = nullptr;
  BrindleIconButton* _redo = nullptr;
  platform::Subscription _storeListening;
  platform::Subscription _historyListening;
};

}  // namespace app
