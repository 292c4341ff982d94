#pragma once
// How the reader's views stand in the accessibility tree: a cover announced as one labelled whole whose
// parts are not read out one by one, and the measurer's off-stage column, which is not there at all (an
// invisible node without children).
//
//   markAsAccessibleWhole(cover, QStringLiteral("Cover: Ash"));   // in the constructor
//   markAsOffStage(column);
class QString;
class QWidget;

namespace app {

void markAsAccessibleWhole(QWidget* widget, const QString& label);
void markAsOffStage(QWidget* widget);
// Whether `widget` stands in an off-stage column, where it is laid out and never drawn.
bool isOffStage(const QWidget* widget);

}  // namespace app
