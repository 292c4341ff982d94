#pragma once
// The floating panels of one table, drawn over the map in the registry's z-order, each in its own frame.
// The layer fills the space it is given, tells the registry that size at every layout, asks it for each
// panel's rectangle and forwards every raise, move, settle and compact toggle to it. Presses between the
// panels go through to the table below: the layer is masked to its panels and their shadows.
//
//   auto* layer = new FloatingLayer(panels, tableView);
//   layer->setSpecs({{.id = "dice", .kind = FloatingKind::dice, .title = "Dice", .body = makeDice,
//                     .onClose = [&] { panels.setFloats(FloatingKind::dice, false); }}});
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/observable_value.h"
#include "tabletop_core/floating_kind.h"
#include "vtt_app/tabletop/panels/floating_panel_frame.h"
#include "vtt_app/tabletop/panels/floating_panels.h"

namespace app {

// One panel the table screen shows floating.
struct FloatingSpec {
  QString id;  // "sheet-" + character id, "statBlock", "initiative" or "dice"
  tabletop::FloatingKind kind = tabletop::FloatingKind::sheet;
  QString title;
  // When given, the title follows it.
  std::shared_ptr<const platform::ObservableValue<QString>> liveTitle = nullptr;
  // Builds the panel's body once per frame; the frame sizes it to its body area.
  std::function<std::unique_ptr<QWidget>()> body;
  std::function<void()> onClose;
  std::function<void()> onDock = nullptr;  // none: no dock button
  // Shown before the compact, dock and close buttons.
  std::vector<FloatingHeaderButton> headerButtons = {};
};

class FloatingLayer final : public QWidget {
 public:
  // How far a panel's shadow reaches past it: 45 % black, 6 pixels down, blurred by 20.
  static constexpr int shadowBlur = 20;
  static constexpr int shadowOffset = 6;

  // `panels` must outlive the layer.
  explicit FloatingLayer(FloatingPanels& panels, QWidget* parent = nullptr);
  ~FloatingLayer() override;

  // The panels to show, in the order to stack those the registry has not placed yet.
  void setSpecs(std::vector<FloatingSpec> specs);
  // Takes the keyboard focus back when a panel holding it goes away.
  void setTableFocus(QWidget* tableFocus) { _tableFocus = tableFocus; }

  // The columns of the layer the panels stay within, from `left` to `right` (the table between the dock
  // and the sidebar): a panel placed over a docked panel or the sidebar is shown beside it, its place kept.
  void keepWithin(int left, int right);

  FloatingPanelFrame* frameOf(const QString& id) const;
  // The frames bottom first.
  std::vector<FloatingPanelFrame*> frames() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown {
    FloatingSpec spec;
    FloatingPanelFrame* frame = nullptr;
    std::optional<bool> compact;  // the form the compact button shows
    platform::Subscription titleListening;
  };

  FloatingPanelFrame* makeFrame(Shown& shown);
  void removeFrame(Shown& shown);
  void runSpecAction(const QString& id, std::function<void()> FloatingSpec::*action);
  void relayout();
  tabletop::FloatingRect keptWithin(const tabletop::FloatingRect& rect) const;
  void updateMask();

  FloatingPanels& _panels;
  std::vector<Shown> _shown;
  std::vector<FloatingPanelFrame*> _order;  // bottom first, as last laid out
  QWidget* _tableFocus = nullptr;
  bool _layingOut = false;
  int _freeLeft = 0;
  std::optional<int> _freeRight;  // none: the layer's width
  platform::Subscription _panelsListening;
};

}  // namespace app
