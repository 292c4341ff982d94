#pragma once
// A layer that holds one content widget and keeps it filling the layer: the base of the app's root layers
// (interface scale, key layers), which wrap the page stack one inside the other.
#include <QPointer>
#include <QWidget>

namespace app {

class ContentLayer : public QWidget {
  Q_OBJECT

 public:
  explicit ContentLayer(QWidget* parent = nullptr) : QWidget(parent) {}

  // Takes ownership of `content` (deleting the one before) and lets it fill the layer.
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> _content;
};

}  // namespace app
