#pragma once
// The widget that hosts one route on the page stack: the page fills it; under a dialog it draws the modal
// barrier, takes presses that no part of the dialog took and answers Esc when the barrier may dismiss it.
// Tab and Shift+Tab stay inside the view, so a covered page never takes the focus.
#include <QPointer>
#include <QWidget>

namespace app {

class Route;

class RouteView : public QWidget {
  Q_OBJECT

 public:
  RouteView(Route& route, QWidget* parent);

  Route& route() const { return _route; }

  void setBarrierOpacity(double opacity);
  double barrierOpacity() const { return _barrierOpacity; }

  // Keeps the widget that holds the focus inside this view, to give it back when the route is current again.
  void rememberFocus();
  // Gives the focus back: the remembered widget, else the route's autofocus, else the view itself.
  void restoreFocus();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool dismissible() const;

  Route& _route;
  double _barrierOpacity = 0;
  QPointer<QWidget> _lastFocus;
};

}  // namespace app
