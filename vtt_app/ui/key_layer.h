#pragma once
// Late key handling. Qt gives a key press to the focused widget and then to each parent that did not take
// it, so a layer around the page stack sees only the keys that the focused field, the page and the route
// left alone. The app's global keys (the game menu's Esc, F11, Ctrl+,) are such layers, one inside the
// other; a text field gets Esc first and lets go of the focus through `letGoOfTextField`.
//
//   auto* layer = new KeyLayer([](QKeyEvent& key) { return key.key() == Qt::Key_F11 && toggleFullScreen(); });
//   layer->setContent(stack);
#include <QKeyEvent>
#include <functional>

#include "vtt_app/ui/content_layer.h"

namespace app {

class KeyLayer : public ContentLayer {
  Q_OBJECT

 public:
  // The handler sees each key press that reached the layer; true takes the key.
  using Handler = std::function<bool(QKeyEvent& key)>;

  explicit KeyLayer(Handler handler, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Handler _handler;
};

// An editable text field: a line edit, an editable text edit or a spin box.
bool isTextField(const QWidget* widget);

// When the focus lies in a text field inside `scope`, gives the focus to `scope` (the field lets go of it)
// and returns true.
bool letGoOfTextField(QWidget& scope);

}  // namespace app
