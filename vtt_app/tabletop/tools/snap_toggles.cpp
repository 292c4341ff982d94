#include "vtt_app/tabletop/tools/snap_toggles.h"

#include <QVBoxLayout>

#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {

namespace {

// A missing scene counts as a square grid.
bool snapSceneGridless(const ToolContext& context) {
  const auto& scene = context.scene().value();
  return scene && scene->grid().type() == tabletop::GridType::none;
}

QVBoxLayout* snapBareLayout(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

StripSnapToggle::StripSnapToggle(ToolContext& context, std::optional<QString> lockedReason, QWidget* parent)
    : QWidget(parent), _context(context), _lockedReason(std::move(lockedReason)) {
  setFocusPolicy(Qt::NoFocus);
  _button = new BrindleIconButton(icons::grid, this);
  _button->setObjectName(QStringLiteral("build-snap"));
  _button->setBoxSize(32);
  _button->setIconSize(18);
  _button->setFocusPolicy(Qt::NoFocus);
  snapBareLayout(this)->addWidget(_button);
  _snapListening = _context.snap.listen([this](bool) { follow(); });
  _sceneListening = _context.scene().listen([this](const auto&) { follow(); });
  follow();
}

void StripSnapToggle::follow() {
  const bool on = _context.snap.value();
  _button->setSelected(on);
  if (_lockedReason) {
    _button->setTooltip(QStringLiteral("Snap to grid: ") + *_lockedReason);
  } else if (snapSceneGridless(_context)) {
    _button->setTooltip(QStringLiteral("Snap to grid: no grid on this scene"));
  } else {
    _button->setTooltip(QStringLiteral("Snap to grid"));
  }
  _button->setEnabled(!_lockedReason);
  if (_lockedReason) {
    _button->setOnPressed(nullptr);
  } else {
    _button->setOnPressed([this, on] { _context.snap.set(!on); });
  }
  _button->setFocusPolicy(Qt::NoFocus);
}

SnapToGridRow::SnapToGridRow(ToolContext& context, std::optional<QString> lockedReason, QWidget* parent)
    : QWidget(parent), _context(context), _lockedReason(std::move(lockedReason)) {
  _row = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Snap to grid"), _context.snap.value(), {},
                              this);
  _row->setObjectName(QStringLiteral("build-snap"));
  _row->setPadding(QMargins());
  if (_lockedReason) {
    _row->setEnabled(false);
  } else {
    _row->setOnChanged([this](bool on) { _context.snap.set(on); });
  }
  snapBareLayout(this)->addWidget(_row);
  _snapListening = _context.snap.listen([this](bool) { follow(); });
  _sceneListening = _context.scene().listen([this](const auto&) { follow(); });
  follow();
}

void SnapToGridRow::follow() {
  _row->setValue(_context.snap.value());
  if (_lockedReason) {
    _row->setSubtitle(*_lockedReason);
  } else if (snapSceneGridless(_context)) {
    _row->setSubtitle(QStringLiteral("No grid on this scene"));
  } else {
    _row->setSubtitle(QStringLiteral("Alt while dragging turns it off"));
  }
}

}  // namespace app
