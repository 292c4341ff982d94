#include "vtt_app/tabletop/tabletop_screen/table_tool_bar.h"

#include <QFrame>
#include <QVBoxLayout>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

TableToolBar::TableToolBar(TabletopGame& game, TableRail rail, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("tool-bar"));
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, palette::surfaceContainerLow);
  setPalette(colours);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 8, 6, 8);
  layout->setSpacing(4);
  const auto addRail = [&](QWidget* view) {
    view->setParent(this);
    view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(view, 0, Qt::AlignHCenter);
  };
  if (rail.top) addRail(rail.top);
  ToolController& tools = _game.tools();
  for (const auto& tool : tools.tools()) {
    const std::string id = tool->id();
    auto* button = tableIconButton(tool->icon(), tool->tooltip(), QStringLiteral("tool-") + QString::fromStdString(id), this);
    button->setOnPressed([this, id] { press(id); });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    _tools.emplace_back(id, button);
  }
  for (QWidget* view : rail.shared) addRail(view);
  if (_game.gm()) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    for (QWidget* view : rail.leading) addRail(view);
    auto* add = tableIconButton(icons::addToken,
                              _game.onAddToken ? QStringLiteral("Add a token\nOpens the Library: drag one onto the map")
                                               : QStringLiteral("Add a token"),
                              QStringLiteral("rail-add-token"), this);
    add->setOnPressed([this] { _game.addTokenFromRail(); });
    layout->addWidget(add, 0, Qt::AlignHCenter);
    _note = tableIconButton(icons::note, QStringLiteral("Note (N)\nA note only GMs see"), QStringLiteral("rail-note"), this);
    _note->setOnPressed([this] { _game.startNote(); });
    layout->addWidget(_note, 0, Qt::AlignHCenter);
    // The tools' own delete actions and selection labels land with the full tool bar; until then the button
    // only says what it will do.
    _delete = tableIconButton(icons::trash, QStringLiteral("Delete selected (Delete)"), QStringLiteral("rail-delete"), this);
    _delete->setEnabled(false);
    layout->addWidget(_delete, 0, Qt::AlignHCenter);
    for (QWidget* view : rail.extras) addRail(view);
  } else {
    // A player's table shows none of the GM's rail buttons.
    for (QWidget* view : rail.leading) delete view;
    for (QWidget* view : rail.extras) delete view;
  }
  layout->addStretch(1);
  _toolListening = tools.listen([this] { follow(); });
  _noteListening = _game.drawTool().noteMode.listen([this](bool) { follow(); });
  follow();
}

bool TableToolBar::lit(const std::string& toolId, const std::string& activeId, bool noteMode) {
  if (toolId == "draw") return (activeId == "draw" && !noteMode) || activeId == "erase";
  return toolId == activeId;
}

BrindleIconButton* TableToolBar::buttonOf(const std::string& toolId) const {
  for (const auto& [id, button] : _tools)
    if (id == toolId) return button;
  return nullptr;
}

void TableToolBar::press(const std::string& toolId) {
  ToolController& tools = _game.tools();
  const bool noteMode = _game.drawTool().noteMode.value();
  if (lit(toolId, tools.activeId(), noteMode)) {
    tools.activate(tools.tools().front()->id());
  } else {
    tools.activate(toolId);
  }
}

void TableToolBar::follow() {
  const std::string active = _game.tools().activeId();
  const bool noteMode = _game.drawTool().noteMode.value();
  for (const auto& [id, button] : _tools) button->setSelected(lit(id, active, noteMode));
  if (_note) _note->setSelected(noteMode);
}

}  // namespace app
