#pragma once
// The colour picker pieces and the style row for drawings already on the table: `DrawingSwatch`, one
// palette colour; `DrawingColourDot`, a dot of one colour (half filled for several) that opens the
// palette in a popover; `DrawingStyleControls`, the colour dot, the pen size select (not for notes alone)
// and the fill button (only when every drawing can be filled), restyling through the game.
//
//   auto* row = new DrawingStyleControls(game, selectedDrawings, hud);
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "vtt_app/ui/brindle_press.h"

namespace app {

class BrindleIconButton;
class BrindlePopover;
class BrindleSelect;
class TabletopGame;

// The drawing palette by name, in the draw tool's order.
struct DrawingColour {
  const char* name;
  std::uint32_t argb;
};
inline constexpr std::array<DrawingColour, 8> drawingColours{{{"Red", 0xFFD32F2F},
                                                              {"Black", 0xFF212121},
                                                              {"White", 0xFFFAFAFA},
                                                              {"Blue", 0xFF1976D2},
                                                              {"Green", 0xFF388E3C},
                                                              {"Yellow", 0xFFFBC02D},
                                                              {"Purple", 0xFF7B1FA2},
                                                              {"Orange", 0xFFF57C00}}};
// The palette name of a colour, or "Colour" for any other.
QString drawingColourName(std::uint32_t argb);

// The pen size steps in cells, with their label and the words for notes and for strokes.
struct DrawingPenStep {
  double cells;
  const char* label;
  const char* textWord;
  const char* strokeWord;
};
inline constexpr std::array<DrawingPenStep, 4> drawingPenSteps{{{1.0 / 24, "S", "small", "fine"},
                                                                {1.0 / 12, "M", "medium", "medium"},
                                                                {1.0 / 6, "L", "large", "thick"},
                                                                {1.0 / 3, "XL", "huge", "heavy"}}};

class DrawingSwatch final : public BrindlePress {
  Q_OBJECT

 public:
  DrawingSwatch(QString name, std::uint32_t colour, bool selected, std::function<void()> onTap,
                QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }

 private:
  bool _selected;
};

class DrawingColourDot final : public QWidget {
  Q_OBJECT

 public:
  // `colours` is never empty: one colour, or several (in the order first seen) for a mixed selection.
  DrawingColourDot(std::vector<std::uint32_t> colours, std::function<void(std::uint32_t)> onPick, const QString& key,
                   QWidget* parent = nullptr);
  ~DrawingColourDot() override;

  bool mixed() const { return _colours.size() != 1; }
  BrindlePress& dot() const { return *_dot; }
  BrindlePopover& popover() const { return *_popover; }
  // The swatches the popover shows.
  QWidget& swatches() const { return *_swatches; }

 private:
  void pick(std::uint32_t colour);

  std::vector<std::uint32_t> _colours;
  std::function<void(std::uint32_t)> _onPick;
  BrindlePress* _dot = nullptr;
  QWidget* _swatches = nullptr;
  BrindlePopover* _popover = nullptr;
};

class DrawingStyleControls final : public QWidget {
  Q_OBJECT

 public:
  DrawingStyleControls(TabletopGame& game, std::vector<tabletop::Drawing> drawings, QWidget* parent = nullptr);

  // The pen step every drawing's stroke width is at this cell size; none when one is at no step or two differ.
  static std::optional<double> sharedPen(const std::vector<tabletop::Drawing>& drawings, double cell);

  DrawingColourDot& colourDot() const { return *_colour; }
  BrindleSelect* sizeSelect() const { return _size; }
  BrindleIconButton* fillButton() const { return _fill; }

 private:
  std::vector<std::string> ids() const;

  TabletopGame& _game;
  std::vector<tabletop::Drawing> _drawings;
  DrawingColourDot* _colour = nullptr;
  BrindleSelect* _size = nullptr;
  BrindleIconButton* _fill = nullptr;
};

}  // namespace app
