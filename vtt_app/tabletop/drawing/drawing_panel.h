#pragma once
// The drawer card of the draw and erase tools: what the next drawing is (kind in three groups, the line
// area's width, fill, colour, who sees it for the GM, pen size), how many drawings the scene holds, and the
// "Erase" button and, for the GM, "Clear drawings" behind a question. Every choice also makes the draw
// tool the active tool, so a choice made while erasing goes back to drawing.
//
//   auto* panel = new DrawingPanel(game, drawer);
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/drawing_kind.h"
#include "vtt_app/tabletop/debug/debug_card.h"

class QLabel;

namespace app {

class BrindleButton;
class BrindleIconButton;
class BrindleSegmented;
class BrindleToggleRow;
class TabletopGame;

class DrawingPanel final : public DebugCard {
  Q_OBJECT

 public:
  explicit DrawingPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~DrawingPanel() override;

  // "1 drawing", else "<n> drawings".
  static QString countText(long long count);

  BrindleIconButton* kindButton(tabletop::DrawingKind kind) const;
  QWidget& areaWidthRow() const { return *_widthRow; }
  BrindleSegmented& areaWidthControl() const { return *_width; }
  BrindleToggleRow& fillRow() const { return *_fill; }
  QWidget& swatches() const { return *_swatches; }
  // None on a player's panel.
  BrindleSegmented* visibilityControl() const { return _visibility; }
  BrindleSegmented& penControl() const { return *_pen; }
  QLabel& countLabel() const { return *_count; }
  BrindleButton& eraseButton() const { return *_erase; }
  BrindleButton* clearButton() const { return _clear; }

 private:
  void build();
  void refresh();
  void showSwatches();
  // Sets one of the draw tool's settings, then makes the draw tool active.
  template <class F>
  void pick(F&& set);
  void clearDrawings();

  TabletopGame& _game;
  std::vector<std::pair<tabletop::DrawingKind, BrindleIconButton*>> _kinds;
  QWidget* _widthRow = nullptr;
  BrindleSegmented* _width = nullptr;
  BrindleToggleRow* _fill = nullptr;
  QWidget* _swatches = nullptr;
  // The colour the swatches were made for; none before the first.
  std::optional<std::uint32_t> _swatchColour;
  QWidget* _visibilityRow = nullptr;
  BrindleSegmented* _visibility = nullptr;
  BrindleSegmented* _pen = nullptr;
  QLabel* _count = nullptr;
  BrindleButton* _erase = nullptr;
  BrindleButton* _clear = nullptr;
  std::vector<platform::Subscription> _watches;
};

}  // namespace app
