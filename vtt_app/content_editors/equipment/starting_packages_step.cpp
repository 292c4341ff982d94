/*
 * Builds an editing page straight on the host's JSON: each card, row and number shown is read from
 * the "startingPackages" list, and handlers write back into that list. No copy of the data is
 * kept, so handlers carry only positions and look the package up again when they run. Edits that
 * add or remove something write the data, rebuild the cards with refresh() and then tell the host
 * through changed(). Quantity, gold and free text edits skip the rebuild, so the control in use
 * stays alive.
 */
#include "vtt_app/content_editors/equipment/starting_packages_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {

using base::Json;

namespace {

constexpr int kCardWidth = 340;
constexpr int kMostQuantity = 99;

// Falls back to the key itself when there is no library or it has no such item, so a line never
// loses its text because an item is gone.
QString itemName(const std::string& key, const rules::ContentLibrary* library) {
  if (library) {
    if (const rules::ContentEntry* entry = library->byKey(rules::ContentKind::item, key)) {
      return QString::fromStdString(entry->name());
    }
  }
  return QString::fromStdString(key);
}

// Repairs as it reads: a missing value, or one that is no list such as "items": 3, is replaced by
// an empty array in the data itself. The reference points into `map`, so don't hold it across a
// change to the list that contains `map`.
Json& listAtKey(Json& map, const char* key) {
  if (!rules::editedList(map, key)) map[key] = Json::array();
  return map[key];
}

// A line without a quantity counts as 1, and stored numbers are pulled into 1 to 99, so 0 reads as
// 1 and 250 as 99. Only the reading is clamped; the data keeps its number until the stepper is
// used.
int lineQuantity(const Json& line) {
  return std::clamp(rules::editedWholeNumber(line, "quantity").value_or(1), 1, kMostQuantity);
}

// Counts on from "A": index 0 gives "A", 2 gives "C" and 25 gives "Z".
QString letter(std::size_t index) { return QString(QChar(static_cast<char16_t>(u'A' + index))); }

class PackageCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { paintEditorPanel(*this); }
};

}  // namespace

QString packageLineText(const Json& line, const rules::ContentLibrary* library) {
  if (!line.is_object()) return {};
  // The absence of "item" alone makes this a choice line. Without a "choose" list the text is just
  // "One of: ", and keys that are not strings are left out.
  if (!line.contains("item")) {
    QStringList names;
    if (const Json* keys = rules::editedList(line, "choose")) {
      for (const Json& key : *keys) {
        if (key.is_string()) names << itemName(key.get<std::string>(), library);
      }
    }
    return QStringLiteral("One of: ") + names.join(QStringLiteral(", "));
  }
  const std::string own = rules::editedText(line, "name");
  if (!own.empty()) return QString::fromStdString(own);
  return itemName(rules::editedText(line, "item"), library);
}

// The cards holder and the add button must exist before refresh() runs at the end, since it fills
// the one and sets the handler of the other. The text box stands outside the cards, so a rebuild
// never touches what is being typed there.
StartingPackagesStep::StartingPackagesStep(StartingPackagesStepOptions options, QWidget* parent)
    : characters::StepPage({}, parent), _options(std::move(options)) {
  auto* layout = static_cast<QVBoxLayout*>(column()->layout());
  layout->addWidget(spellNote(_options.intro, column()));
  _cards = new QWidget(column());
  new WrapLayout(8, 8, _cards);
  layout->addWidget(_cards);
  _addPackage = new BrindleButton(QStringLiteral("Add package"), BrindleButtonKind::text, column());
  _addPackage->setObjectName(QStringLiteral("add-package"));
  _addPackage->setIcon(icons::add);
  layout->addWidget(_addPackage, 0, Qt::AlignLeft);
  _text = new SpellTextBox({.value = QString::fromStdString(rules::editedText(*_options.data, _options.textKey)),
                            .onChanged =
                                [this](const QString& typed) {
                                  (*_options.data)[_options.textKey] = typed.toStdString();
                                  changed();
                                },
                            .label = QStringLiteral("In words (optional)"),
                            .help = _options.caption,
                            .lines = 2},
                           column());
  _text->setObjectName(QStringLiteral("equipment-text"));
  layout->addWidget(_text);
  layout->addStretch();
  // Called for its effect: a missing or malformed list becomes an empty array in the host's data,
  // without a call to `onChanged`.
  packages();
  refresh();
}

Json& StartingPackagesStep::packages() { return listAtKey(*_options.data, "startingPackages"); }

void StartingPackagesStep::changed() {
  if (_options.onChanged) _options.onChanged();
}

// Usually runs inside the press handler of a button on one of the cards being replaced. Deleting
// that card at once would destroy the button under its own callback, so old cards are hidden now
// and deleted later by the event loop.
void StartingPackagesStep::refresh() {
  QLayout* wrap = _cards->layout();
  while (QLayoutItem* item = wrap->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() hands over the layout item, which is separate from the widget it held.
    delete item;
  }
  Json& all = packages();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Entries that are not objects get no card but still count, so a card's index is always its
    // position in the data.
    if (all[i].is_object()) wrap->addWidget(card(i));
  }
  const bool room = all.size() < static_cast<std::size_t>(kMostPackages);
  // At 26 packages the button gets an empty handler, which leaves it disabled.
  _addPackage->setOnPressed(room ? std::function<void()>([this] { addPackage(); }) : std::function<void()>());
}

// `index` must name an object in the list. The handlers capture this index rather than `package`,
// because list changes can move the JSON values; removals rebuild the cards, which gives the
// remaining ones fresh indexes.
QWidget* StartingPackagesStep::card(std::size_t index) {
  Json& package = packages()[index];
  const QString label = QString::fromStdString(rules::editedText(package, "label"));
  const TextTheme& text = appTheme().text;
  auto* box = new PackageCard(_cards);
  box->setObjectName(QStringLiteral("package-%1").arg(label));
  box->setFixedWidth(kCardWidth);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(12, 8, 8, 12);
  layout->setSpacing(4);

  auto* header = new QHBoxLayout;
  QLabel* title = styledLabel(QStringLiteral("Package %1").arg(label), text.titleSmall, box);
  header->addWidget(title, 1);
  auto* remove = new BrindleIconButton(icons::trash, box);
  remove->setObjectName(QStringLiteral("remove-package-%1").arg(label));
  remove->setTooltip(QStringLiteral("Remove package"));
  remove->setOnPressed([this, index] { removePackage(index); });
  header->addWidget(remove);
  layout->addLayout(header);

  Json& items = listAtKey(package, "items");
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& line = items[i];
    // Skipped lines keep their number, so `i` in the handlers and object names is the position in
    // the data, not the visible row.
    if (!line.is_object()) continue;
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    QLabel* name = styledLabel(packageLineText(line, _options.library), text.bodyMedium, box);
    name->setObjectName(QStringLiteral("package-%1-item-%2").arg(label).arg(i));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    auto* quantity = new characters::NumberStepper(
        {.value = lineQuantity(line),
         .min = 1,
         .max = kMostQuantity,
         .label = QStringLiteral("quantity"),
         .onChanged = nullptr,
         .compact = true},
        box);
    quantity->setObjectName(QStringLiteral("package-%1-quantity-%2").arg(label).arg(i));
    // The handler needs the stepper's own pointer, so the stepper is made without one and gets it
    // here through a copy of its options.
    characters::NumberStepperOptions stepping = quantity->options();
    stepping.onChanged = [this, index, i, quantity](int value) {
      Json& lines = listAtKey(packages()[index], "items");
      if (i >= lines.size()) return;
      lines[i]["quantity"] = std::clamp(value, 1, kMostQuantity);
      // The copy carries the range, label and handler along; only the value changes, read back
      // from the data so that the stepper shows what was stored.
      characters::NumberStepperOptions next = quantity->options();
      next.value = lineQuantity(lines[i]);
      changed();
      // Last: this replaces the very callback that is running, and with it what it holds.
      characters::NumberStepper* shown = quantity;
      shown->setOptions(std::move(next));
    };
    quantity->setOptions(std::move(stepping));
    row->addWidget(quantity);
    auto* drop = new BrindleIconButton(icons::close, box);
    drop->setObjectName(QStringLiteral("package-%1-remove-%2").arg(label).arg(i));
    drop->setTooltip(QStringLiteral("Remove item"));
    drop->setOnPressed([this, index, i] {
      Json& lines = listAtKey(packages()[index], "items");
      if (i >= lines.size()) return;
      Json kept = lines;
      kept.erase(i);
      packages()[index]["items"] = std::move(kept);
      refresh();
      changed();
    });
    row->addWidget(drop);
    layout->addLayout(row);
  }

  auto* footer = new QHBoxLayout;
  auto* add = new BrindleButton(QStringLiteral("Add item"), BrindleButtonKind::text, box);
  add->setObjectName(QStringLiteral("package-%1-add-item").arg(label));
  add->setIcon(icons::add);
  // The picker stays open beyond this press, so the coroutine runs detached and its failures go to
  // the log's "content" sink.
  add->setOnPressed([this, index] {
    platform::detach(addItem(index), "Adding a package item", AppLog::shared().failureSink("content"));
  });
  footer->addWidget(add);
  footer->addStretch();
  auto* gold = new SpellField({.value = QString::number(std::max(0, rules::editedWholeNumber(package, "gold").value_or(0))),
                               .onChanged =
                                   [this, index](const QString& typed) {
                                     bool ok = false;
                                     const int value = typed.toInt(&ok);
                                     // Empty text and numbers too large for an int fail to parse
                                     // and are stored as 0, so "gold" is always a whole number of
                                     // 0 or more after an edit.
                                     packages()[index]["gold"] = ok && value > 0 ? value : 0;
                                     changed();
                                   },
                               .label = QStringLiteral("Gold (GP)"),
                               .width = 96,
                               .digitsOnly = true},
                              box);
  gold->setObjectName(QStringLiteral("package-gold-%1").arg(label));
  gold->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  footer->addWidget(gold);
  layout->addLayout(footer);
  return box;
}

void StartingPackagesStep::addPackage() {
  Json& all = packages();
  // One letter each: no letter is left after Z.
  if (all.size() >= static_cast<std::size_t>(kMostPackages)) return;
  // The size before the push is the new position: with A and B present, letter(2) gives "C".
  all.push_back(Json{{"label", letter(all.size()).toStdString()}, {"items", Json::array()}, {"gold", 0}});
  refresh();
  changed();
}

// Letters follow position, so the packages are lettered again after a removal: without B, the
// former C becomes B. An index past the end changes nothing and does not notify the host.
void StartingPackagesStep::removePackage(std::size_t index) {
  Json& all = packages();
  if (index >= all.size()) return;
  all.erase(index);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].is_object()) all[i]["label"] = letter(i).toStdString();
  }
  refresh();
  changed();
}

// An index past the end or an entry that is not an object is ignored without notice to the host.
// Lines are not merged, so adding "torch" twice gives two lines of quantity 1.
void StartingPackagesStep::appendItem(std::size_t index, const std::string& key) {
  Json& all = packages();
  if (index >= all.size() || !all[index].is_object()) return;
  listAtKey(all[index], "items").push_back(Json{{"item", key}, {"quantity", 1}});
  refresh();
  changed();
}

QCoro::Task<> StartingPackagesStep::addItem(std::size_t index) {
  std::vector<rules::ContentEntry> items;
  if (_options.library) {
    // The picker gets its own copies of the entries; without a library it starts with an empty
    // list.
    for (const rules::ContentEntry* entry : _options.library->ofKind(rules::ContentKind::item)) items.push_back(*entry);
  }
  characters::ItemPickerOptions picker{.items = std::move(items), .onCreate = _options.onCreateItem};
  const QPointer<StartingPackagesStep> self = this;
  auto picking = characters::showItemPicker(this, std::move(picker));
  const std::optional<rules::ContentEntry> picked = co_await std::move(picking);
  // The step may be destroyed while the picker is open, so `self` is checked before any member is
  // used. A picker closed without a choice leaves the data as it was.
  if (!self || !picked) co_return;
  appendItem(index, picked->key());
}

}  // namespace app::content_editors
