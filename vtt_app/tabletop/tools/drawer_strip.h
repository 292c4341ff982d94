#pragma once
// The one-line bar across the top of the table that stands for the active tool's folded drawer: the tool's
// label, as many of the drawer's compact controls as fit, the unfold button (its badge dot lit while
// controls are hidden) and "Done", which leaves the tool. It fades in over 150 ms when put up.
//
//   auto* strip = new DrawerStrip({.tool = draw, .home = select, .controls = drawingStrip(game),
//                                  .onUnfold = unfold, .onDone = [&] { tools.activate("select"); }});
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace app {

class BrindleBadge;
class BrindleIconButton;
class DroppingRow;
class TabletopTool;

struct DrawerStripOptions {
  const TabletopTool* tool = nullptr;
  const TabletopTool* home = nullptr;
  // The strip takes these views as its children.
  std::vector<QWidget*> controls = {};
  std::function<void()> onUnfold = nullptr;
  std::function<void()> onDone = nullptr;
};

class DrawerStrip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int stripHeight = 40;
  static constexpr int fadeMs = 150;

  explicit DrawerStrip(DrawerStripOptions options, QWidget* parent = nullptr);
  ~DrawerStrip() override;

  // Whether the last layout report left controls out.
  bool hidesControls() const;
  BrindleBadge& unfoldBadge() const { return *_badge; }
  BrindleIconButton& unfoldButton() const { return *_unfold; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The row's report; the badge and the tooltip follow one event-loop turn later, never during a layout.
  void laidOut(int count);
  void follow();

  DrawerStripOptions _options;
  DroppingRow* _row = nullptr;
  BrindleIconButton* _unfold = nullptr;
  BrindleBadge* _badge = nullptr;
  std::optional<int> _shown;
  QPointer<QPropertyAnimation> _fade;
  bool _faded = false;
  bool _reportPending = false;
};

}  // namespace app
