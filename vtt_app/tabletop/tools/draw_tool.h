#pragma once
// The draw tool's settings and its note placement: the kind, colour, pen width (in cells), line-area
// width, fill and visibility of new drawings, and the note mode in which the GM's note command places
// GM-only text notes. With the text kind a press opens the note editor there; Esc in note mode ends it.
// Who sees new drawings is remembered per kind for the GM ("drawing.visibility.<kind>").
//
//   DrawTool draw(context, gm, [&](std::vector<Drawing> d) { game.commitDrawing(DrawingAdd(d)); }, settings);
//   draw.onOpenNote = [&](WorldPoint p) { game.openNote(p); };
//
// The drag, polygon and freehand gestures come with the drawing editors.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class DrawTool final : public TabletopTool {
 public:
  static constexpr std::array<std::uint32_t, 8> palette{0xFFD32F2F, 0xFF212121, 0xFFFAFAFA, 0xFF1976D2,
                                                        0xFF388E3C, 0xFFFBC02D, 0xFF7B1FA2, 0xFFF57C00};

  DrawTool(ToolContext& context, bool gm, std::function<void(std::vector<tabletop::Drawing>)> onCommit,
           TableSettings& settings);
  ~DrawTool() override;

  std::string id() const override { return "draw"; }
  std::string label() const override { return noteMode.value() ? "Note" : "Draw"; }
  char32_t icon() const override { return icons::draw; }
  int shortcut() const override { return Qt::Key_D; }

  platform::ObservableValue<tabletop::DrawingKind> kind{tabletop::DrawingKind::freehand};
  platform::ObservableValue<std::uint32_t> color{palette[0]};
  platform::ObservableValue<double> penWidth{1.0 / 12};  // in cells
  platform::ObservableValue<double> areaWidth{5};        // in distance units
  platform::ObservableValue<bool> noteMode{false};
  platform::ObservableValue<bool> fill{false};
  platform::ObservableValue<tabletop::DrawingVisibility> visibility{tabletop::DrawingVisibility::everyone};

  std::optional<std::string> authorId;
  // New ids; none: the scene's next local drawing id.
  std::function<std::string()> idSource;
  std::function<void(tabletop::WorldPoint)> onOpenNote;
  std::function<void(bool restoreTool)> onEndNote;

  static bool fills(tabletop::DrawingKind kind) { return tabletop::fills(kind); }
  // GM only: remembers the visibility for the current kind and takes it.
  void setVisibility(tabletop::DrawingVisibility next);

  void onPointerDown(const ToolPointerEvent& event) override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void dispose() override;

 private:
  // The visibility the current kind and mode give.
  void recall();

  bool _gm;
  std::function<void(std::vector<tabletop::Drawing>)> _onCommit;
  TableSettings& _settings;
  platform::Subscription _kindListening;
  platform::Subscription _noteListening;
  platform::Subscription _settingsListening;
};

}  // namespace app
