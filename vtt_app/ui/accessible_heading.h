#pragma once
// Marks a widget as a heading for assistive technologies: it is then announced with the heading role and
// its text (a label's text, else its accessible name). Qt's widgets have no heading of their own.
//
//   markAsHeading(title);   // in the constructor, before anything asks for its accessible interface
class QWidget;

namespace app {

void markAsHeading(QWidget* widget);
bool isMarkedAsHeading(const QWidget* widget);

}  // namespace app
