#pragma once
// The views the live table's book parts open that other parts of the app build: the full book over the
// table, the book editor, the Book and Journal tabs' panels and the handout dialog. Each is a function that
// is none until the part it opens exists; the table then shows nothing in its place (no full book, an empty
// tab panel, no editor, no dialog). Read from `tableBookViewsProvider`, so a test can put its own in.
//
//   if (const auto& open = container.read(app::tableBookViewsProvider).handoutDialog) open(this, container, id, handout);
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "platform/state/state.h"

class QWidget;

namespace protocol {
class ShownHandoutDto;
}

namespace app {

class SceneTableScreen;

struct TableBookViews {
  // The GM's full book, reading at the table's book place with the closing book actions; the table owns it.
  std::function<QWidget*(SceneTableScreen& table)> fullBook = {};
  // The book editor of the table's campaign at a node, with the table's showers and shown handouts; its future
  // gives the node selected when the editor closed, none when there was none.
  std::function<QCoro::Task<std::optional<QString>>(SceneTableScreen& table, QString nodeId)> editor = {};
  // The Book tab's panel (GM) and the Journal tab's, unparented.
  std::function<QWidget*(SceneTableScreen& table)> bookTab = {};
  std::function<QWidget*(SceneTableScreen& table)> journalTab = {};
  // The dialog of a handout the players are shown.
  std::function<void(QWidget* context, platform::ProviderContainer& container, const QString& campaignId,
                     const protocol::ShownHandoutDto& handout)>
      handoutDialog = {};
};

// The views that exist today: the handout dialog.
TableBookViews tableBookViews();

inline const platform::Provider<TableBookViews> tableBookViewsProvider{
    [](platform::Ref&) { return tableBookViews(); }};

}  // namespace app
