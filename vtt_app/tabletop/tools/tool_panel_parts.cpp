/*
 * Makes the panels' basic widgets and swaps the one view inside a box; the swap works through the
 * layout that toolPanelBox installs, so a box from elsewhere needs a layout of its own.
 */
#include "vtt_app/tabletop/tools/tool_panel_parts.h"

#include <QLayoutItem>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/palette.h"

namespace app {

QLabel* toolPanelText(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color.isValid() ? style.color : palette::onSurface);
  label->setPalette(colours);
  return label;
}

QWidget* toolPanelDivider(QWidget* parent) { return brindleDivider(parent); }

QWidget* toolPanelBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return box;
}

void replaceBoxContent(QWidget* box, QWidget* content) {
  QLayout* layout = box->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // Hidden at once, because deleteLater leaves the widget alive until control returns to the
      // event loop.
      old->hide();
      old->deleteLater();
    }
    // takeAt passes the layout item to the caller; deleting it leaves the widget alone.
    delete item;
  }
  if (content) layout->addWidget(content);
}

void letRowWrap(QWidget* row) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  row->setSizePolicy(policy);
}

void keepOutOfFocus(QWidget* view) {
  view->setFocusPolicy(Qt::NoFocus);
  // Reaches controls at any depth, but only those present now.
  for (QWidget* child : view->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

}  // namespace app
