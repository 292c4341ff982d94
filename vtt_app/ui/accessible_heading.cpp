#include "vtt_app/ui/accessible_heading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace app {

namespace {

constexpr const char* kHeadingProperty = "brindleHeading";

class HeadingAccessible final : public QAccessibleWidget {
 public:
  explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
      if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
    }
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* headingAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget && isMarkedAsHeading(widget)) return new HeadingAccessible(widget);
  return nullptr;
}

}  // namespace

void markAsHeading(QWidget* widget) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(headingAccessible);
    return true;
  }();
  (void)factoryInstalled;
  widget->setProperty(kHeadingProperty, true);
  // While accessibility is on, Qt makes a widget's interface as soon as its name is set; one made before
  // the mark has the old role, and the next query makes the heading's.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
      made && made->role() != QAccessible::Heading) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

bool isMarkedAsHeading(const QWidget* widget) { return widget && widget->property(kHeadingProperty).toBool(); }

}  // namespace app
