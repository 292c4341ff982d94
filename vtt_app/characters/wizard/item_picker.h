#pragma once
// The dialog that adds an item from the content library: a search field, a chip per item category, one row
// per matching item and, always last, "Create a custom item…", which runs the owner's create action for the
// category chosen now and closes with what it gives. It closes with the picked or created entry, or nothing.
//
//   std::optional<rules::ContentEntry> item = co_await showItemPicker(this, {.items = items, .onCreate = create});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/item_category.h"

class QLineEdit;

namespace app {
class BrindleListRow;
}

namespace app::characters {

// Opens the item editor on a new item of the category (none: the editor's default) and gives the saved
// entry, or nothing.
using CreateItem = std::function<QCoro::Task<std::optional<rules::ContentEntry>>(std::optional<rules::ItemCategory>)>;

struct ItemPickerOptions {
  // Shown in this order.
  std::vector<rules::ContentEntry> items;
  CreateItem onCreate = nullptr;
};

struct ItemPickerFilter {
  QString query = {};
  // None: every category.
  std::optional<rules::ItemCategory> category = std::nullopt;
};

// The items of the category (all without one) whose name or summary line holds the trimmed query.
std::vector<const rules::ContentEntry*> pickableItems(const std::vector<rules::ContentEntry>& items,
                                                      const ItemPickerFilter& filter);

// The dialog's body, 480 by 480; `showItemPicker` puts it in a kit dialog.
class ItemPickerDialog : public QWidget {
  Q_OBJECT

 public:
  // `picked` receives the entry the dialog closes with.
  ItemPickerDialog(ItemPickerOptions options, std::shared_ptr<std::optional<rules::ContentEntry>> picked,
                   QWidget* parent = nullptr);

  const ItemPickerFilter& filter() const { return _filter; }
  bool isBusy() const { return _busy; }
  QLineEdit* searchField() const { return _search; }
  const std::vector<const rules::ContentEntry*>& shown() const { return _shown; }

  // The create row's action: awaits the create action and closes with its entry; a failure is a toast and
  // the row is enabled again.
  QCoro::Task<> create();

 private:
  void refresh();
  void refreshCreateRow();
  void close(const rules::ContentEntry& entry);

  ItemPickerOptions _options;
  std::shared_ptr<std::optional<rules::ContentEntry>> _picked;
  ItemPickerFilter _filter;
  bool _busy = false;
  std::vector<const rules::ContentEntry*> _shown;
  QLineEdit* _search;
  QWidget* _chips;
  QWidget* _list;
  BrindleListRow* _createRow = nullptr;
};

// Shows the picker over `context`'s page stack and completes when it closes.
QCoro::Task<std::optional<rules::ContentEntry>> showItemPicker(QWidget* context, ItemPickerOptions options);

}  // namespace app::characters
