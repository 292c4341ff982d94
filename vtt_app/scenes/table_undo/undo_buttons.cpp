/*
 * Builds a pair of icon buttons and keeps them in step with two sources: the scene store and, once
 * attached, a history. Changes in either lead to the same refresh, which asks the history for the
 * current scene's next entries and sets tooltips and callbacks anew. The refresh uses both
 * buttons, so the constructor creates them before it subscribes.
 */
#include "vtt_app/scenes/table_undo/undo_buttons.h"

#include <QHBoxLayout>

#include "vtt_app/tabletop/history/table_history.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// The key label of a tool command's shortcut row: its other-platform keys joined with "+".
QString toolCommandKeys(ToolController& tools, const std::string& id) {
  // A matching command without a shortcut is passed over and the search goes on; with no match the
  // result is an empty string.
  for (const TableCommand& command : tools.commands()) {
    if (command.id != id || !command.shortcut) continue;
    return command.shortcut->label();
  }
  return {};
}

BrindleIconButton* undoButtonOf(char32_t icon, const QString& name, QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(name);
  button->setIconSize(20);
  button->setBoxSize(32);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TableUndoButtons::TableUndoButtons(SceneStore& store, ToolController& tools, QWidget* parent)
    : QWidget(parent),
      _store(store),
      _undoKeys(toolCommandKeys(tools, "undo")),
      _redoKeys(toolCommandKeys(tools, "redo")) {
  setObjectName(QStringLiteral("table-undo-buttons"));
  setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _undo = undoButtonOf(icons::undo, QStringLiteral("table-undo"), this);
  _redo = undoButtonOf(icons::redo, QStringLiteral("table-redo"), this);
  row->addWidget(_undo);
  row->addWidget(_redo);
  _storeListening = _store.listen([this](const auto&) { follow(); });
  follow();
}

TableUndoButtons::~TableUndoButtons() {
  // Both callbacks capture this, so the subscriptions are dropped before anything else is torn
  // down.
  _storeListening = {};
  _historyListening = {};
}

QString TableUndoButtons::tip(const QString& word, const std::optional<QString>& label, const QString& keys) {
  QStringList parts{word};
  // A missing label and an empty one read the same: "Undo" with keys "Ctrl+Z" gives "Undo
  // (Ctrl+Z)".
  if (label && !label->isEmpty()) parts.push_back(*label);
  parts.push_back(QLatin1Char('(') + keys + QLatin1Char(')'));
  return parts.join(QLatin1Char(' '));
}

// Keeps only a pointer to the history, so it must stay alive while follow() can run. The actions
// are stored before the refresh because follow() hands them to the buttons.
void TableUndoButtons::attach(TableHistory& history, std::function<void()> undo, std::function<void()> redo) {
  _history = &history;
  _historyListening = history.listen([this] { follow(); });
  _undoAction = std::move(undo);
  _redoAction = std::move(redo);
  follow();
}

void TableUndoButtons::follow() {
  const auto& scene = _store.value();
  std::optional<UndoEntry> undo;
  std::optional<UndoEntry> redo;
  // With no scene, or before attach(), both entries stay empty, which leaves plain tooltips and
  // null callbacks.
  if (scene && _history) {
    undo = _history->nextUndo(scene->id());
    redo = _history->nextRedo(scene->id());
  }
  const auto labelOf = [](const std::optional<UndoEntry>& entry) {
    return entry ? std::optional<QString>(QString::fromStdString(entry->label())) : std::nullopt;
  };
  _undo->setTooltip(tip(QStringLiteral("Undo"), labelOf(undo), _undoKeys));
  _redo->setTooltip(tip(QStringLiteral("Redo"), labelOf(redo), _redoKeys));
  // A press without an action is a disabled one; the tooltips still show.
  _undo->setOnPressed(undo ? _undoAction : nullptr);
  _redo->setOnPressed(redo ? _redoAction : nullptr);
  // After the callbacks, which make a press focusable.
  _undo->setFocusPolicy(Qt::NoFocus);
  _redo->setFocusPolicy(Qt::NoFocus);
}

}  // namespace app
