#include "vtt_app/tabletop/tools/tool_bar.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr int toolBarButton = 40;
constexpr int toolBarIcon = 20;

QWidget* toolBarDivider(QWidget* parent) {
  auto* divider = new QWidget(parent);
  divider->setObjectName(QStringLiteral("tool-bar-divider"));
  divider->setFixedSize(28, 13);  // a 1 px line with 6 px above and below
  divider->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette colours = divider->palette();
  colours.setColor(QPalette::Window, palette::outlineVariant);
  divider->setPalette(colours);
  auto* line = new QWidget(divider);
  line->setGeometry(0, 6, 28, 1);
  line->setAutoFillBackground(true);
  line->setPalette(colours);
  return divider;
}

}  // namespace

ToolBar::ToolBar(ToolController& tools, ToolBarOptions options, QWidget* parent)
    : QWidget(parent), _tools(tools), _options(std::move(options)) {
  setObjectName(QStringLiteral("tool-bar"));
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(barWidth);

  auto* scroll = new QScrollArea(this);
  makeScrollClear(*scroll);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QWidget(scroll);
  column->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 1, 8);
  layout->setSpacing(0);
  const auto addView = [&](QWidget* view) {
    view->setParent(column);
    view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(view, 0, Qt::AlignHCenter);
  };
  const auto addViews = [&](const std::vector<QWidget*>& views) {
    for (QWidget* view : views) addView(view);
  };

  if (_options.leading) addView(_options.leading);
  bool anyGm = false;
  bool previousGm = false;
  for (const auto& tool : _tools.tools()) {
    if (!tool->onToolBar()) continue;
    const bool gm = tool->gmTool();
    if (gm && !anyGm) addViews(_options.beforeGmTools);
    if (gm && !previousGm) layout->addWidget(toolBarDivider(column), 0, Qt::AlignHCenter);
    anyGm = anyGm || gm;
    previousGm = gm;
    auto* button = new BrindleIconButton(tool->icon(), column);
    button->setBoxSize(toolBarButton);
    button->setIconSize(toolBarIcon);
    button->setTooltip(tool->tooltip());
    button->setObjectName(QStringLiteral("tool-") + QString::fromStdString(tool->id()));
    const TabletopTool* pressed = tool.get();
    button->setOnPressed([this, pressed] { press(*pressed); });
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    _buttons.emplace_back(pressed, button);
  }
  if (!anyGm) addViews(_options.beforeGmTools);
  if (!_options.trailing.empty()) {
    layout->addWidget(toolBarDivider(column), 0, Qt::AlignHCenter);
    addViews(_options.trailing);
  }
  layout->addStretch(1);
  setClearScrollWidget(*scroll, column);  // the bar paints behind the buttons
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  _toolListening = _tools.listen([this] { follow(); });
  if (_options.litChanges) _litListening = _options.litChanges([this] { follow(); });
  follow();
}

BrindleIconButton* ToolBar::buttonOf(const std::string& toolId) const {
  for (const auto& [tool, button] : _buttons)
    if (tool->id() == toolId) return button;
  return nullptr;
}

bool ToolBar::lit(const TabletopTool& tool) const {
  if (_options.isLit) return _options.isLit(tool);
  return &tool == &_tools.active();
}

void ToolBar::press(const TabletopTool& tool) {
  // A lit button turns its tool off, back to the first tool; an unlit one (the active tool included, whose
  // re-activation ends note mode) activates its tool.
  if (lit(tool)) {
    _tools.activate(_tools.tools().front()->id());
  } else {
    _tools.activate(tool.id());
  }
}

void ToolBar::follow() {
  for (const auto& [tool, button] : _buttons) button->setSelected(lit(*tool));
}

void ToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette::surfaceContainerLow);
  painter.fillRect(QRect(width() - 1, 0, 1, height()), palette::outlineVariant);
}

}  // namespace app
