/*
 * Builds the two widgets the picker dialogs have in common, a search field that reports edits to
 * its dialog and a scroll area whose inner list the dialog fills with rows.
 */
#include "vtt_app/characters/wizard/picker_dialog_parts.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

QLineEdit* pickerSearchField(const QString& key, QWidget* parent, std::function<void(const QString&)> onEdited) {
  auto* search = new QLineEdit(parent);
  search->setObjectName(key);
  search->setPlaceholderText(QStringLiteral("Search"));
  search->setAccessibleName(QStringLiteral("Search"));
  search->addAction(brindleIcon(icons::search, palette::secondary), QLineEdit::LeadingPosition);
  applyTextStyle(*search, appTheme().text.bodyMedium);
  // textEdited fires for the user's typing but not for setText. With `parent` as the context, the
  // connection ends when the parent is destroyed.
  QObject::connect(search, &QLineEdit::textEdited, parent, std::move(onEdited));
  return search;
}

QWidget* pickerScrollList(QVBoxLayout* column, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  makeScrollClear(*scroll);
  auto* list = new QWidget;
  // Callers reach this layout through the returned widget's layout(), so it has to stay a
  // QVBoxLayout.
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  setClearScrollWidget(*scroll, list);
  column->addWidget(scroll, 1);
  return list;
}

}  // namespace app::characters
