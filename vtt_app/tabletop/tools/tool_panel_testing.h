#pragma once
// A GM's table for the tools' panel tests: the game over its own scene store, and a page in the kit's
// window that hosts the panels, so their questions open as dialogs and their toasts show.
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::testing_panels {

// A 1400 × 1400 square-grid scene holding what is given.
inline tabletop::SceneModel panelScene(tabletop::SceneContents contents = {}) {
  return tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                              tabletop::GridConfiguration(), std::move(contents));
}

// The segment whose label (or, icon-only, tooltip) is this; none when there is none.
inline BrindlePress* segmentNamed(BrindleSegmented& control, const QString& label) {
  for (BrindlePress* segment : control.segmentWidgets())
    if (segment->accessibleName() == label) return segment;
  return nullptr;
}

// Opens the select's menu and picks the item with this label, as a click on it would; whether it was there.
inline bool pickInSelect(BrindleSelect& select, const QString& label) {
  select.press();
  QTest::qWait(5);
  BrindleMenuList* list = select.menu().list();
  if (!list) return false;
  for (std::size_t i = 0; i < list->shownCount(); ++i) {
    const BrindleMenuItem* item = brindleMenuItemOf(list->shownEntry(i));
    if (item && item->label == label) {
      list->pickShown(i);
      QTest::qWait(5);
      return true;
    }
  }
  return false;
}

struct PanelTable {
  explicit PanelTable(std::optional<tabletop::SceneModel> scene = panelScene())
      : store(std::make_shared<SceneStore>(std::move(scene))),
        game(TabletopGameOptions{.gm = true, .scene = store, .userId = "gm"}),
        kit({1280, 720}, ReduceMotion::on) {
    game.tools();
    page = new QWidget;
    column = new QVBoxLayout(page);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    counting = store->listen([this](const auto&) { ++storeChanges; });
  }

  template <class Panel>
  Panel* host(Panel* panel) {
    column->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    QTest::qWait(1);
    return panel;
  }

  // The dialog now on top, once its entrance has ended; none when none opens.
  BrindleDialog* openDialog() {
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); },
                         3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }
  // Presses the open dialog's button with this label and waits for the dialog to go.
  bool answer(const QString& label) {
    BrindleDialog* dialog = openDialog();
    if (!dialog) return false;
    for (BrindleButton* button : dialog->findChildren<BrindleButton*>()) {
      if (button->label() != label) continue;
      button->press();
      // Until the route is gone and the question's caller has heard the answer.
      const bool gone = QTest::qWaitFor(
          [&] { return !kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }, 3000);
      QTest::qWait(20);
      return gone;
    }
    return false;
  }

  const tabletop::SceneModel& scene() const { return *store->value(); }

  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  int storeChanges = 0;
  platform::Subscription counting;
};

}  // namespace app::testing_panels
