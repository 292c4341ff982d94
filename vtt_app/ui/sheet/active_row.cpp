/*
 * Builds one dense chip per entry, in the order given, and ends the row with a stretch that keeps
 * the chips together at its start.
 */
#include "vtt_app/ui/sheet/active_row.h"

#include <QHBoxLayout>

#include "vtt_app/ui/brindle_chip.h"

namespace app {

ActiveRow::ActiveRow(std::vector<ActiveRowEntry> entries, QWidget* parent)
    : QWidget(parent), _entries(std::move(entries)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // Reads the member, since the parameter of the same content has been moved from.
  for (const ActiveRowEntry& entry : _entries) {
    auto* chip = new BrindleChip(entry.label, this);
    chip->setDense(true);
    if (entry.onPressed) chip->setOnPressed(entry.onPressed);
    chip->setFocusPolicy(Qt::NoFocus);  // controls over the table stay out of focus traversal
    layout->addWidget(chip);
  }
  layout->addStretch();
}

}  // namespace app
