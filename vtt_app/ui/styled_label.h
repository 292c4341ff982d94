#pragma once
// A label of plain text in one text style, and the same style given to any widget's own text: its font and
// its text colour (what a QLabel inside it paints with unless told otherwise).
//
//   column->addWidget(styledLabel(note.title, appTheme().text.titleSmall));
#include <QLabel>
#include <QString>
#include <QWidget>

#include "vtt_app/ui/text_style.h"

namespace app {

void applyTextStyle(QWidget& widget, const TextStyle& style);

// Never rich text: what other people wrote is shown as it is.
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

}  // namespace app
