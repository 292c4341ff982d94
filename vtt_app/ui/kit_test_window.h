#pragma once
// The app's root layers in a window for widget tests: a 1280 × 720 top-level window holding `UiScale`
// around a key layer for the app's global keys around a `PageStack`, themed, shown and active. Pages are
// pushed onto `stack()`; `scale().setSettings` changes the interface scale and reduced motion live;
// `appKeys` sees the keys that nothing below took.
//
//   KitTestWindow kit;
//   kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<MyPage>()));
//   testing_support::saveSnapshot(kit.window(), "my-page");
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

class KitTestWindow {
 public:
  explicit KitTestWindow(QSize size = {1280, 720}, ReduceMotion reduceMotion = ReduceMotion::off)
      : _window(std::make_unique<QWidget>()) {
    static const bool themed = [] {
      applyAppTheme(*qApp);
      return true;
    }();
    (void)themed;
    _scale = new UiScale(_window.get());
    _scale->setPlatformReducesMotion(false);
    _scale->setSettings(1.0, reduceMotion);
    auto* keys = new KeyLayer([this](QKeyEvent& key) { return appKeys && appKeys(key); });
    _scale->setContent(keys);
    _stack = new PageStack;
    keys->setContent(_stack);
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scale);
    _window->resize(size);
    _window->show();
    _window->activateWindow();
    (void)QTest::qWaitForWindowActive(_window.get());
  }

  QWidget& window() { return *_window; }

  // Clicks whatever widget lies at `point` of the window, as a user would (QTest gives a click to the
  // widget named, not to the one under the pointer).
  void click(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = _window->childAt(point);
    if (!target) target = _window.get();
    QTest::mouseClick(target, button, {}, target->mapFrom(_window.get(), point));
  }
  UiScale& scale() { return *_scale; }

  std::function<bool(QKeyEvent&)> appKeys;
  PageStack& stack() { return *_stack; }

 private:
  std::unique_ptr<QWidget> _window;
  UiScale* _scale = nullptr;
  PageStack* _stack = nullptr;
};

// The texts a user can see on a page: its labels' and its kit buttons'.
inline QStringList visibleTexts(QWidget& page) {
  QStringList texts;
  for (QLabel* label : page.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&page) && !label->text().isEmpty()) texts << label->text();
  }
  for (BrindleButton* button : page.findChildren<BrindleButton*>()) {
    if (button->isVisibleTo(&page)) texts << button->label();
  }
  return texts;
}

// Opens the menu of `button` and picks its entry of `value` as a user would; false when there is none.
inline bool pickMenuValue(BrindleMenuButton& button, const QVariant& value) {
  button.open();
  QElapsedTimer waited;
  waited.start();
  while (button.menu().list() == nullptr && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  BrindleMenuList* list = button.menu().list();
  if (!list) return false;
  for (std::size_t i = 0; i < list->shownCount(); ++i) {
    const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
    if (item && item->value == value) {
      list->pickShown(i);
      return true;
    }
  }
  return false;
}

}  // namespace app
