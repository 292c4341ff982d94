/*
 * Fits the content to the layer when it is set and at each resize, without a layout; a null
 * content leaves the layer empty.
 */
#include "vtt_app/ui/content_layer.h"

#include <QResizeEvent>

namespace app {

void ContentLayer::setContent(QWidget* content) {
  // Without this, passing the current content again would delete it and then use it.
  if (_content == content) return;
  delete _content;
  _content = content;
  if (!_content) return;
  _content->setParent(this);
  _content->setGeometry(rect());
  _content->show();
}

void ContentLayer::resizeEvent(QResizeEvent* event) {
  if (_content) _content->setGeometry(QRect(QPoint(0, 0), event->size()));
}

}  // namespace app
