#pragma once
// What the sheet's scopes share: each is a QObject held by the widget it covers, found by walking up from a
// view, and tells by `changed` that what it carries changed. `SheetScopeWatch` lets a view follow the scopes
// above it: it looks them up again when the view is moved or shown, and calls back when another scope is
// found there or one of them changes or ends.
//
//   new SheetScopeWatch(this, [this] { return std::vector<SheetScope*>{SheetShareScope::of(this)}; },
//                       [this] { rebuild(); });
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace app {

class SheetScope : public QObject {
  Q_OBJECT

 signals:
  void changed();

 protected:
  explicit SheetScope(QWidget* scope) : QObject(scope) {}

  // Tells the views already inside `widget` that a scope came above them.
  static void announce(QWidget& widget);

  // The `Scope` held directly by `widget`, or null.
  template <class Scope>
  static Scope* heldBy(const QObject* widget) {
    for (QObject* child : widget->children()) {
      if (auto* held = qobject_cast<Scope*>(child)) return held;
    }
    return nullptr;
  }
  // The `Scope` of `widget`, made when it has none; with `keep` false the scope ends and null comes back.
  // `Scope` befriends this class for its constructor.
  template <class Scope>
  static Scope* hold(QWidget& widget, bool keep) {
    Scope* held = heldBy<Scope>(&widget);
    if (!keep) {
      delete held;
      return nullptr;
    }
    if (held) return held;
    held = new Scope(&widget);
    announce(widget);
    return held;
  }
  // The nearest `Scope` at or above `widget`, or null.
  template <class Scope>
  static Scope* nearest(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
      if (Scope* held = heldBy<Scope>(at)) return held;
    }
    return nullptr;
  }
};

class SheetScopeWatch : public QObject {
  Q_OBJECT

 public:
  using Lookup = std::function<std::vector<SheetScope*>()>;

  // `lookup` gives the scopes the view reads (nulls allowed); `onChange` runs when they change.
  SheetScopeWatch(QWidget* view, Lookup lookup, std::function<void()> onChange);

  // Looks the scopes up again; true, after calling back, when they are others than before.
  bool recheck();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(const std::vector<SheetScope*>& scopes);
  void fire();

  Lookup _lookup;
  std::function<void()> _onChange;
  std::vector<QPointer<SheetScope>> _followed;
  std::vector<QMetaObject::Connection> _connections;
  bool _firing = false;
};

}  // namespace app
