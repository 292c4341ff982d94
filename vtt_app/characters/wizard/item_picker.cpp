/*
 * Filters a list of items by text and category, shows the matches as rows and passes the chosen or
 * newly created entry back to a waiting coroutine. Each change of search text or category goes
 * through `refresh`, which remakes chips and rows from `_filter`. A tap on an item or a successful
 * `create` ends in `close`, which writes the entry to storage shared with `showItemPicker` before
 * closing the dialog.
 */
#include "vtt_app/characters/wizard/item_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/picker_dialog_parts.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/item_data.h"

namespace app::characters {

namespace {

// The chips appear in this order. An item whose category is not listed here can be found only
// under "All".
constexpr rules::ItemCategory kPickerCategories[] = {
    rules::ItemCategory::weapon, rules::ItemCategory::ammunition, rules::ItemCategory::armor,
    rules::ItemCategory::shield, rules::ItemCategory::ring,       rules::ItemCategory::wand,
    rules::ItemCategory::wondrous, rules::ItemCategory::potion,   rules::ItemCategory::scroll,
    rules::ItemCategory::consumable, rules::ItemCategory::gear,   rules::ItemCategory::tool};

QString itemPickerText(std::string_view text) { return contentText(text); }

}  // namespace

// The result points into `items`, so that vector must outlive it and stay unchanged. The dialog
// meets this by filtering its own `_options.items`. Entries that do not parse as items are
// dropped, which lets `refresh` dereference the parsed data without a check.
std::vector<const rules::ContentEntry*> pickableItems(const std::vector<rules::ContentEntry>& items,
                                                      const ItemPickerFilter& filter) {
  const QString query = filter.query.trimmed().toLower();
  std::vector<const rules::ContentEntry*> kept;
  for (const rules::ContentEntry& entry : items) {
    const auto* item = entry.parsedAs<rules::ItemData>();
    if (!item) continue;
    if (filter.category && item->category() != *filter.category) continue;
    // Either text may match, ignoring case. A query of spaces alone is empty after trimming and
    // filters nothing.
    if (!query.isEmpty() && !itemPickerText(entry.name()).toLower().contains(query) &&
        !itemSummary(*item).toLower().contains(query)) {
      continue;
    }
    kept.push_back(&entry);
  }
  return kept;
}

ItemPickerDialog::ItemPickerDialog(ItemPickerOptions options, std::shared_ptr<std::optional<rules::ContentEntry>> picked,
                                   QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _picked(std::move(picked)) {
  setObjectName(QStringLiteral("item-picker"));
  setFixedSize(480, 480);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _search = pickerSearchField(QStringLiteral("item-search"), this, [this](const QString& text) {
    _filter.query = text;
    refresh();
  });
  column->addWidget(_search);
  _chips = new QWidget(this);
  new WrapLayout(6, 6, _chips);
  column->addWidget(_chips);
  _list = pickerScrollList(column, this);
  refresh();
}

void ItemPickerDialog::refresh() {
  _shown = pickableItems(_options.items, _filter);
  clearLayoutWidgets(_chips);
  const auto addChip = [this](const QString& label, const QString& key, std::optional<rules::ItemCategory> category) {
    auto* chip = new BrindleChip(label, _chips);
    chip->setObjectName(QStringLiteral("item-category-") + key);
    chip->setSelected(_filter.category == category);
    // The flag is ignored, so pressing the selected chip again keeps its category; "All" is the
    // way back to no category.
    chip->setOnSelected([this, category](bool) {
      _filter.category = category;
      refresh();
    });
    _chips->layout()->addWidget(chip);
  };
  addChip(QStringLiteral("All"), QStringLiteral("ALL"), std::nullopt);
  for (const rules::ItemCategory category : kPickerCategories) {
    addChip(itemPickerText(rules::label(category)), itemPickerText(rules::jsonText(category)), category);
  }

  clearLayoutWidgets(_list);
  auto* rows = static_cast<QVBoxLayout*>(_list->layout());
  for (const rules::ContentEntry* entry : _shown) {
    QString title = itemPickerText(entry->name());
    if (entry->source() == rules::ContentSource::custom) title += QStringLiteral(" (custom)");
    auto* row = new BrindleListRow(title, _list);
    row->setObjectName(QStringLiteral("pick-item-") + itemPickerText(entry->key()));
    row->setSubtitle(itemSummary(*entry->parsedAs<rules::ItemData>(), true));
    if (entry->aiGenerated()) {
      auto* mark = new BrindleAiGlyph(false);
      mark->setObjectName(QStringLiteral("ai-mark"));
      row->setTrailingWidget(mark);
    }
    // The tap handler owns a copy of the entry and so does not depend on the pointers in `_shown`.
    const rules::ContentEntry copy = *entry;
    row->setOnTap([this, copy] { close(copy); });
    rows->addWidget(row);
  }
  _createRow = new BrindleListRow(QStringLiteral("Create a custom item…"), _list);
  _createRow->setObjectName(QStringLiteral("create-custom-item"));
  _createRow->setLeadingIcon(icons::add);
  rows->addWidget(_createRow);
  rows->addStretch(1);
  // The search and chips still work during a creation, and `refresh` then makes a new create row.
  // This call gives that row the busy state too.
  refreshCreateRow();
}

void ItemPickerDialog::refreshCreateRow() {
  if (!_createRow) return;
  if (_busy || !_options.onCreate) {
    _createRow->setOnTap(nullptr);
  } else {
    _createRow->setOnTap([this] {
      // The task may fail after the dialog is gone, so the error handler holds a guarded pointer
      // instead of `this`.
      QPointer<ItemPickerDialog> self(this);
      platform::detach(create(), "Creating an item", [self](std::string_view, std::exception_ptr error) {
        if (self) showError(self, error);
      });
    });
  }
  _createRow->setEnabled(!_busy);
}

// Runs one creation at a time; a second call while busy returns at once. When the owner's action
// gives nothing, the dialog stays open and the row can be used again.
QCoro::Task<> ItemPickerDialog::create() {
  if (_busy || !_options.onCreate) co_return;
  QPointer<ItemPickerDialog> self(this);
  // The category and the action are copied into the coroutine before it waits. A chip pressed
  // meanwhile does not alter the request, and the callable stays alive even if the dialog and its
  // options are destroyed.
  const std::optional<rules::ItemCategory> category = _filter.category;
  const CreateItem onCreate = _options.onCreate;
  _busy = true;
  refreshCreateRow();
  std::optional<rules::ContentEntry> created;
  std::exception_ptr failure;
  try {
    created = co_await onCreate(category);
  } catch (...) {
    failure = std::current_exception();
  }
  // The dialog can be destroyed during the wait, so no member may be touched before this check.
  // This is also why a failure is stored first and shown later.
  if (!self) co_return;
  _busy = false;
  refreshCreateRow();
  if (failure) {
    showError(this, failure);
    co_return;
  }
  if (created) close(*created);
}

// The entry must be stored before the dialog closes, since `showItemPicker` reads it once the
// route's result arrives.
void ItemPickerDialog::close(const rules::ContentEntry& entry) {
  *_picked = entry;
  closeBrindleDialog(this, true);
}

QCoro::Task<std::optional<rules::ContentEntry>> showItemPicker(QWidget* context, ItemPickerOptions options) {
  // The body and this coroutine share ownership, so the picked entry can still be read after the
  // dialog's widgets are gone.
  auto picked = std::make_shared<std::optional<rules::ContentEntry>>();
  auto* body = new ItemPickerDialog(std::move(options), picked);
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("item-picker-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto dialog = std::make_unique<BrindleDialog>(QStringLiteral("Add an item"), body, std::vector<QWidget*>{cancel});
  dialog->setObjectName(QStringLiteral("item-picker-dialog"));
  QLineEdit* search = body->searchField();
  QPointer<Route> route = pushBrindleDialog(context, std::move(dialog), true, search);
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  // Cancel closes without a result value, which ends here; `close` passes true, so the stored
  // entry is returned.
  if (!result.isValid()) co_return std::nullopt;
  co_return *picked;
}

}  // namespace app::characters
