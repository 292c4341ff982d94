#include "vtt_app/ui/sheet/sheet_scope.h"

#include <QPointer>
#include <vector>

#include <QEvent>

namespace app {

void SheetScope::announce(QWidget& widget) {
  // A watch's change may rebuild views and take other watches of the list with them.
  std::vector<QPointer<SheetScopeWatch>> watches;
  for (SheetScopeWatch* watch : widget.findChildren<SheetScopeWatch*>()) watches.emplace_back(watch);
  for (const QPointer<SheetScopeWatch>& watch : watches) {
    if (watch) watch->recheck();
  }
}

SheetScopeWatch::SheetScopeWatch(QWidget* view, Lookup lookup, std::function<void()> onChange)
    : QObject(view), _lookup(std::move(lookup)), _onChange(std::move(onChange)) {
  view->installEventFilter(this);
  follow(_lookup());
}

bool SheetScopeWatch::recheck() {
  const std::vector<SheetScope*> scopes = _lookup();
  if (std::vector<QPointer<SheetScope>>(scopes.begin(), scopes.end()) == _followed) return false;
  follow(scopes);
  fire();
  return true;
}

void SheetScopeWatch::follow(const std::vector<SheetScope*>& scopes) {
  for (const QMetaObject::Connection& connection : _connections) disconnect(connection);
  _connections.clear();
  _followed.assign(scopes.begin(), scopes.end());
  for (SheetScope* scope : scopes) {
    if (!scope) continue;
    _connections.push_back(connect(scope, &SheetScope::changed, this, &SheetScopeWatch::fire));
    // Queued: the scope is half torn down while `destroyed` runs.
    _connections.push_back(connect(
        scope, &QObject::destroyed, this, [this] { recheck(); }, Qt::QueuedConnection));
  }
}

bool SheetScopeWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) recheck();
  return QObject::eventFilter(watched, event);
}

void SheetScopeWatch::fire() {
  if (_firing) return;  // a rebuild that reparents its own children must not loop
  _firing = true;
  _onChange();
  _firing = false;
}

}  // namespace app
