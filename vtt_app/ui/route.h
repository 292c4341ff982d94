#pragma once
// A route is one entry of the page stack: a page (or a dialog) with its settings, its transition and the
// value it completes with. Routes are pushed onto a PageStack, which owns them from then on.
//
//   Route* route = PageStack::of(this)->push(std::make_unique<BrindleRoute>(std::make_unique<CampaignPage>(...)));
//   QVariant picked = co_await route->result();   // what the page popped with; invalid when dismissed
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/completion.h"
#include "vtt_app/ui/page_transition.h"

class QVariantAnimation;
class QWidget;

namespace app {

class PageStack;
class RouteView;

struct RouteSettings {
  QString name;  // empty for an unnamed route
  QVariant arguments;
};

class Route : public QObject {
  Q_OBJECT

 public:
  ~Route() override;

  const RouteSettings& settings() const { return _settings; }
  QWidget* page() const { return _page; }
  PageStack* stack() const { return _stack; }

  // On a stack and neither popped nor removed.
  bool isActive() const;
  bool isCurrent() const;
  bool isFirst() const;

  virtual bool isDialog() const { return false; }
  // An opaque route hides the routes below it once it is fully shown.
  virtual bool isOpaque() const { return true; }

  // A page that must not be left yet (unsaved work) refuses PageStack::maybePop through this guard.
  void setPopGuard(std::function<bool()> mayPop) { _popGuard = std::move(mayPop); }
  bool mayPop() const { return !_popGuard || _popGuard(); }

  // The widget that takes the focus when the route first becomes current; the route's view otherwise.
  void setAutofocus(QWidget* widget) { _autofocus = widget; }

  // Completes once the route is popped, replaced or removed, with the value it was popped with.
  QCoro::Task<QVariant> result();
  bool hasCompleted() const { return _completion->isSettled(); }

  // The transition running now, or none once the route is settled.
  QVariantAnimation* animation() const { return _animation; }

  // The route whose page holds `widget`, or none.
  static Route* of(const QWidget* widget);

 signals:
  void completed(const QVariant& result);

 protected:
  Route(std::unique_ptr<QWidget> page, RouteSettings settings);

  // Milliseconds; `reduced` is the page stack's reduced-motion flag.
  virtual int transitionDuration(bool reduced) const = 0;
  virtual int reverseTransitionDuration(bool reduced) const { return transitionDuration(reduced); }
  virtual TransitionFrame frame(const TransitionState& state) const = 0;

  // A modal barrier under the page, drawn with the barrier opacity of each frame.
  virtual QColor barrierColor() const { return Qt::transparent; }
  virtual bool barrierDismissible() const { return false; }
  virtual QString barrierLabel() const { return {}; }
  virtual double barrierOpacity(const TransitionState& state) const { return state.t; }

 private:
  friend class PageStack;
  friend class RouteView;

  void complete(const QVariant& result);

  RouteSettings _settings;
  std::unique_ptr<QWidget> _pendingPage;  // until the route is installed
  QPointer<QWidget> _page;
  QPointer<QWidget> _autofocus;
  RouteView* _view = nullptr;
  PageStack* _stack = nullptr;
  QVariantAnimation* _animation = nullptr;
  QPointer<Route> _replaces;  // the route this one took the place of, until this one is shown
  bool _reduced = false;      // the stack's reduced-motion flag when the transition started
  bool _leaving = false;
  std::function<bool()> _popGuard;
  std::shared_ptr<platform::Completion<QVariant>> _completion = std::make_shared<platform::Completion<QVariant>>();
};

// Told of every change of the stack it watches, after the change.
class RouteObserver {
 public:
  virtual ~RouteObserver() = default;
  virtual void didPush(Route& route, Route* previous) = 0;
  virtual void didPop(Route& route, Route* previous) = 0;
  // `oldRoute` is none when the new route took no route's place.
  virtual void didReplace(Route& newRoute, Route* oldRoute) = 0;
  virtual void didRemove(Route& route, Route* previous) = 0;
};

}  // namespace app
