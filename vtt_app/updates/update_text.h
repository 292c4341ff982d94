#pragma once
// A plain-text label in a text style, wrapping, for the update pages and dialogs.
//
//   column->addWidget(updateText(problem.detail(), theme.bodyLarge.withColor(palette::secondary)));
#include <QLabel>
#include <QString>

#include "vtt_app/ui/text_style.h"

namespace app {

QLabel* updateText(const QString& text, const TextStyle& style, Qt::Alignment alignment = Qt::AlignHCenter);

}  // namespace app
