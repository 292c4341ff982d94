// GM notes on the table: the draft being edited and the one drawing edit its text becomes (declared in
// tabletop_game.h).
#include <span>

#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {

void TabletopGame::startNote() {
  if (!_gm || !_scene->value()) return;
  if (_note) {
    endNote();
    return;
  }
  DrawTool& draw = drawTool();
  _note = NoteModeMemory{draw.kind.value(), tools().activeId()};
  draw.kind.set(tabletop::DrawingKind::text);
  draw.noteMode.set(true);
  _noteToolListening = tools().listen([this] { noteToolChanged(); });
  // Activating the draw tool while it is active counts as pressing its button again, which leaves note
  // mode: only switch to it from another tool.
  if (tools().activeId() != draw.id()) tools().activate(draw.id());
  _noteKindListening = draw.kind.listen([this](tabletop::DrawingKind kind) { noteKindChanged(kind); });
}

void TabletopGame::leaveNoteMode() {
  _note.reset();
  drawTool().noteMode.set(false);
  _noteToolListening.cancel();
  _noteKindListening.cancel();
}

void TabletopGame::endNote(bool restoreTool) {
  if (!_note) return;
  const NoteModeMemory memory = *_note;
  leaveNoteMode();
  drawTool().kind.set(memory.kind);
  if (restoreTool && tools().tool(memory.toolId) != nullptr) tools().activate(memory.toolId);
}

void TabletopGame::noteKindChanged(tabletop::DrawingKind kind) {
  // Another kind picked: note mode ends where it is, with the new kind and the draw tool.
  if (_note && kind != tabletop::DrawingKind::text) leaveNoteMode();
}

void TabletopGame::noteToolChanged() {
  if (_note && tools().activeId() != drawTool().id()) endNote(false);
}

void TabletopGame::toolReactivated(const std::string& toolId) {
  if (_note && toolId == drawTool().id()) endNote(false);
}

void TabletopGame::openNote(tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return;
  noteDraft.set(NoteDraft{scene->id(), inNoteMode(), point, std::nullopt});
}

void TabletopGame::editNote(const tabletop::Drawing& drawing) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene || drawing.kind() != tabletop::DrawingKind::text || !canEditDrawing(drawing)) return;
  noteDraft.set(NoteDraft{scene->id(), false, drawing.points().front(), drawing});
}

bool TabletopGame::canEditDrawing(const tabletop::Drawing& drawing) const {
  return _gm || (_userId && drawing.authorId() == _userId);
}

void TabletopGame::closeNote(const QString& text, const NoteDraft& given) {
  // A copy first: the draft given is often the open one, which the next line clears.
  const NoteDraft draft = given;
  if (noteDraft.value() == draft) noteDraft.set(std::nullopt);
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  const QString kept = cutToCodeUnits(text.trimmed(), noteMaxLength);
  if (!kept.isEmpty() && scene && scene->id() == draft.sceneId) {
    const std::string note = kept.toStdString();
    if (!draft.existing) {
      const DrawTool& draw = drawTool();
      const std::string id = draw.idSource ? draw.idSource() : tabletop::Drawing::nextId(*scene->drawings());
      const tabletop::DrawingVisibility visibility =
          draft.fromCommand ? tabletop::DrawingVisibility::gms : draw.visibility.value();
      commitDrawing(tabletop::DrawingAdd(
          {tabletop::Drawing(id, tabletop::DrawingKind::text, {draft.anchor}, draw.color.value(),
                             draw.penWidth.value() * scene->grid().cellSize(), _userId, visibility, {.text = note})}));
    } else {
      const std::vector<tabletop::Drawing>& drawings = *scene->drawings();
      auto it =
          std::ranges::find_if(drawings, [&](const tabletop::Drawing& d) { return d.id() == draft.existing->id(); });
      if (it != drawings.end() && it->text() != note)
        commitDrawing(tabletop::DrawingUpdate({it->copyWith({.text = note})}));
    }
  }
  // A new note made in note mode ends it.
  if (!draft.existing && inNoteMode()) endNote();
}

}  // namespace app
