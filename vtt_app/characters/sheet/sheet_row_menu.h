#pragma once
// The menu of a sheet row: the value actions of the sheet number above it first, then "Edit…" and "Remove"
// (under a `SheetRowActions` scope, for a row reference) and "Share in chat" (with a share callback). It
// opens on a secondary click, the context-menu key or Shift+F10 while the focus is inside the row; with none
// of its own entries the row has no menu at all.
//
//   auto* menu = new SheetRowMenu(ref, [this] { share(description); }, rowView);
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/ui/brindle_menu_entry.h"

namespace app {
class BrindleMenuAnchor;
}  // namespace app

namespace app::characters {

class SheetRowMenu : public QWidget {
  Q_OBJECT

 public:
  SheetRowMenu(std::optional<SheetRowRef> ref, std::function<void()> share, QWidget* row, QWidget* parent = nullptr);

  // What the menu lists now, in order; empty: no menu.
  std::vector<BrindleMenuItem> entries() const;
  bool hasMenu() const;
  // Opens the menu when there is one.
  void openMenu();
  BrindleMenuAnchor* anchor() const { return _anchor; }
  QWidget* row() const { return _row; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Choice {
    BrindleMenuItem item;
    std::function<void()> run;
  };
  std::vector<Choice> choices() const;
  void refresh();

  std::optional<SheetRowRef> _ref;
  std::function<void()> _share;
  QWidget* _row;
  BrindleMenuAnchor* _anchor = nullptr;
  std::vector<Choice> _open;  // what the open menu runs
};

}  // namespace app::characters
