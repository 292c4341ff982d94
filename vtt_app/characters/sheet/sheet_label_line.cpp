/*
 * Builds a two-column row in which the child labels carry fixed object names. The constructor sets
 * those names, and label() and value() find the labels again through them, so the class keeps no
 * pointers; renaming a label in one place alone would make the lookup return null.
 */
#include "vtt_app/characters/sheet/sheet_label_line.h"

#include <QHBoxLayout>
#include <QLabel>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

SheetLabelLine::SheetLabelLine(const QString& label, const QString& value, const QString& key, QWidget* parent)
    : QWidget(parent) {
  setObjectName(key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  QLabel* name = styledLabel(label, appTheme().text.bodySmall, this);
  name->setObjectName(QStringLiteral("line-label"));
  // Plain text is forced because a QLabel would otherwise guess from the content and could render
  // a value as markup.
  name->setTextFormat(Qt::PlainText);
  name->setFixedWidth(kLabelWidth);
  row->addWidget(name, 0, Qt::AlignTop);
  QLabel* text = styledLabel(value, appTheme().text.bodyMedium.withColor(palette::onSurface), this);
  text->setObjectName(QStringLiteral("line-value"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The stretch of 1 hands the value the width left beside the fixed label column.
  row->addWidget(text, 1);
}

QString SheetLabelLine::label() const { return findChild<QLabel*>(QStringLiteral("line-label"))->text(); }

QString SheetLabelLine::value() const { return findChild<QLabel*>(QStringLiteral("line-value"))->text(); }

QWidget* sheetMutedLine(const QString& text, const QString& key, QWidget* parent) {
  QLabel* line = styledLabel(text, appTheme().text.bodyMedium.withColor(palette::secondary), parent);
  line->setObjectName(key);
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  return line;
}

}  // namespace app::characters
