/*
 * Keeps a column of decision pickers in step with the decisions it is given, and offers two layout
 * helpers. Each setDecisions call builds a fresh set of pickers and compares its keys with the
 * shown set, then either feeds the fresh options into the pickers on screen or swaps the whole
 * set. A pointer from pickers() therefore holds only until the keys change.
 */
#include "vtt_app/characters/wizard/step_pickers.h"

#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/decision_picker.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace app::characters {

QVBoxLayout* stepBodyColumn(QWidget* owner, QWidget*& body) {
  // Has no parent yet, so the caller must place it in a parent or delete it.
  body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  return column;
}

void clearLayoutWidgets(QWidget* holder) {
  QLayout* layout = holder->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* child = item->widget()) {
      child->hide();
      child->setObjectName(QString());  // no longer found by its key while it waits to be deleted
      child->deleteLater();
    }
    // Frees only the layout's item; the widget is a separate object that goes through deleteLater.
    delete item;
  }
}

StepPickers::StepPickers(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

void StepPickers::setDecisions(StepPickersOptions options, const rules::CharacterSheet& sheet) {
  std::vector<DecisionPicker*> fresh =
      decisionPickers(options.decisions, sheet, options.choose, options.createLabel, options.onCreate);
  const bool same = fresh.size() == _pickers.size() &&
                    std::equal(fresh.begin(), fresh.end(), _pickers.begin(), [](DecisionPicker* a, DecisionPicker* b) {
                      return a->options().decision.key == b->options().decision.key;
                    });
  if (same) {
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      _pickers[i]->rebuild(fresh[i]->options());
      // Only its options were needed, and it was never added to this layout.
      delete fresh[i];
    }
    return;
  }
  for (DecisionPicker* old : _pickers) {
    old->hide();
    old->deleteLater();
  }
  _pickers = std::move(fresh);
  for (DecisionPicker* picker : _pickers) layout()->addWidget(picker);
}

}  // namespace app::characters
