/*
 * Changes how marked widgets appear to assistive technology. A mark is a dynamic property on the
 * widget, and a factory installed with the first mark reads it when Qt asks for an interface,
 * answering with a node that reports no children. Widgets without a mark get null from the
 * factory, which leaves them to Qt's other factories.
 */
#include "vtt_app/book_pages/reader_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace app {

namespace {

constexpr const char* kWholeProperty = "brindleAccessibleWhole";
constexpr const char* kOffStageProperty = "brindleOffStage";

// A node whose children are not in the tree.
class ChildlessAccessible final : public QAccessibleWidget {
 public:
  ChildlessAccessible(QWidget* widget, QAccessible::Role role, bool invisible)
      : QAccessibleWidget(widget, role), _invisible(invisible) {}

  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (_invisible) state.invisible = true;
    return state;
  }

 private:
  bool _invisible;
};

QAccessibleInterface* readerAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  // Tested first, so a widget with both marks counts as off-stage.
  if (widget->property(kOffStageProperty).toBool()) return new ChildlessAccessible(widget, QAccessible::NoRole, true);
  if (widget->property(kWholeProperty).toBool()) return new ChildlessAccessible(widget, QAccessible::Grouping, false);
  return nullptr;
}

// The property must be set before the old interface is dropped, because the factory reads it when
// the next one is made. The static initialiser installs the factory once for the whole process.
void mark(QWidget* widget, const char* property) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(readerAccessible);
    return true;
  }();
  (void)factoryInstalled;
  widget->setProperty(property, true);
  // An interface made before the mark (accessibility on, a name set early) is made again on the next query.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
      made && !dynamic_cast<ChildlessAccessible*>(made)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace

void markAsAccessibleWhole(QWidget* widget, const QString& label) {
  mark(widget, kWholeProperty);
  widget->setAccessibleName(label);
}

void markAsOffStage(QWidget* widget) { mark(widget, kOffStageProperty); }

// Looks at the widget itself and then at each parent, so marking the column covers all it holds;
// null gives false.
bool isOffStage(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(kOffStageProperty).toBool()) return true;
  }
  return false;
}

}  // namespace app
