#include "vtt_app/tabletop/tools/draw_tool.h"

#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace app {

namespace {

QString drawVisibilityKey(tabletop::DrawingKind kind) {
  return table_keys::drawingVisibility(QString::fromStdString(tabletop::name(kind)));
}

}  // namespace

DrawTool::DrawTool(ToolContext& context, bool gm, std::function<void(std::vector<tabletop::Drawing>)> onCommit,
                   TableSettings& settings)
    : TabletopTool(context), _gm(gm), _onCommit(std::move(onCommit)), _settings(settings) {
  recall();
  _kindListening = kind.listen([this](tabletop::DrawingKind) {
    recall();
    hintChanged();
  });
  _noteListening = noteMode.listen([this](bool) {
    hintChanged();
    recall();
  });
  _settingsListening = _settings.listen([this] { recall(); });
}

DrawTool::~DrawTool() = default;

void DrawTool::setVisibility(tabletop::DrawingVisibility next) {
  if (!_gm) return;
  _settings.set(drawVisibilityKey(kind.value()), QString::fromStdString(tabletop::name(next)));
  visibility.set(next);
}

void DrawTool::recall() {
  using tabletop::DrawingVisibility;
  if (!_gm) {
    visibility.set(DrawingVisibility::everyone);
  } else if (noteMode.value()) {
    visibility.set(DrawingVisibility::gms);
  } else {
    const std::optional<QString> stored = _settings[drawVisibilityKey(kind.value())];
    if (stored == QStringLiteral("gms")) {
      visibility.set(DrawingVisibility::gms);
    } else if (stored == QStringLiteral("everyone")) {
      visibility.set(DrawingVisibility::everyone);
    } else {
      visibility.set(kind.value() == tabletop::DrawingKind::text ? DrawingVisibility::gms
                                                                 : DrawingVisibility::everyone);
    }
  }
}

void DrawTool::onPointerDown(const ToolPointerEvent& event) {
  if (!event.primary() || !context().scene().value()) return;
  if (kind.value() == tabletop::DrawingKind::text && onOpenNote) onOpenNote(event.worldPoint);
}

KeyResult DrawTool::onKeyEvent(const platform::KeyEvent& event) {
  if (!event.down || event.key != Qt::Key_Escape || !noteMode.value()) return KeyResult::ignored;
  if (onEndNote) onEndNote(true);
  return KeyResult::handled;
}

void DrawTool::dispose() {
  _kindListening.cancel();
  _noteListening.cancel();
  _settingsListening.cancel();
}

}  // namespace app
