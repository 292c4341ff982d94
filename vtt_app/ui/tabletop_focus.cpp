/*
 * Stores the focus target in a child object of the scope widget and finds it again by walking up
 * the parents.
 */
#include "vtt_app/ui/tabletop_focus.h"

#include <QPointer>

namespace app {

namespace {

// Held by the scope widget as a direct child, so it ends with the scope.
class TabletopFocusScope : public QObject {
 public:
  explicit TabletopFocusScope(QWidget* scope) : QObject(scope) {}
  QPointer<QWidget> target;
};

TabletopFocusScope* tabletopFocusScopeOf(const QObject* widget) {
  for (QObject* child : widget->children()) {
    // The class has no Q_OBJECT macro, so only `dynamic_cast` can tell it apart.
    if (auto* held = dynamic_cast<TabletopFocusScope*>(child)) return held;
  }
  return nullptr;
}

}  // namespace

void TabletopFocus::provide(QWidget& scope, QWidget* focusTarget) {
  TabletopFocusScope* held = tabletopFocusScopeOf(&scope);
  if (!focusTarget) {
    delete held;
    return;
  }
  if (!held) held = new TabletopFocusScope(&scope);
  held->target = focusTarget;
}

QWidget* TabletopFocus::maybeOf(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    // The nearest scope ends the search even when its target is gone; the outer scopes are not
    // asked.
    if (const TabletopFocusScope* held = tabletopFocusScopeOf(at)) return held->target;
  }
  return nullptr;
}

}  // namespace app
