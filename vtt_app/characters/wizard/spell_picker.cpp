/*
 * Lets the user choose one spell from a list of content entries, or ask to create a new one. The
 * dialog body keeps a filter that the search field, the level chips and the toggles change; each
 * change runs refresh, which filters the entries again and rebuilds chips, toggles and rows.
 * Tapping a row closes the dialog with the entry's id as its result. The coroutine at the end
 * opens the dialog, waits for that result and turns it back into an entry, a request to create a
 * spell or an empty pick.
 */
#include "vtt_app/characters/wizard/spell_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "vtt_app/characters/wizard/picker_dialog_parts.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content/spell_text.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

// Null when the entry does not hold spell data, which is how other kinds of content are told apart
// below.
const rules::SpellData* pickerSpellOf(const rules::ContentEntry& entry) { return entry.parsedAs<rules::SpellData>(); }

// A checkbox with its text beside it, pressing either toggles.
QWidget* pickerOption(const QString& key, const QString& text, bool value, std::function<void(bool)> onChanged,
                      QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* box = new BrindleToggle(BrindleToggleLook::checkbox, value, std::move(onChanged), holder);
  box->setObjectName(key);
  // The visible text is a separate label, so the checkbox needs the text as its own accessible
  // name.
  box->setAccessibleName(text);
  line->addWidget(box);
  line->addWidget(styledLabel(text, appTheme().text.bodyMedium, holder));
  return holder;
}

}  // namespace

// "Wizard" gives "Add a Wizard spell"; without a class the title is "Add a spell".
QString spellPickerTitle(const std::optional<QString>& className) {
  return className ? QStringLiteral("Add a ") + *className + QStringLiteral(" spell") : QStringLiteral("Add a spell");
}

// The summary always comes first and the other parts only when they apply, so a concentration
// ritual ends in "Concentration · Ritual" and no separator is left dangling.
QString spellPickSubtitle(const rules::SpellData& spell) {
  QStringList parts{spellSummary(spell)};
  if (!spell.castingTime().empty()) parts << contentText(spell.castingTime());
  if (spell.concentration()) parts << QStringLiteral("Concentration");
  if (spell.ritual()) parts << QStringLiteral("Ritual");
  return parts.join(QStringLiteral(" · "));
}

// The result points into `options.entries`, so it is valid only while that vector lives and is not
// changed. The filters add up: an entry has to pass each one that is switched on.
std::vector<const rules::ContentEntry*> pickableSpells(const SpellPickerOptions& options,
                                                       const SpellPickerFilter& filter) {
  const QString query = filter.query.trimmed().toLower();
  std::vector<const rules::ContentEntry*> kept;
  for (const rules::ContentEntry& entry : options.entries) {
    const rules::SpellData* spell = pickerSpellOf(entry);
    if (!spell) continue;
    if (!query.isEmpty() && !contentText(entry.name()).toLower().contains(query)) continue;
    // This tests whether a level is set, not its value, so level 0 filters for cantrips and does
    // not mean "all".
    if (filter.level && spell->level() != *filter.level) continue;
    if (filter.upToLevel && spell->level() > options.highestLevel) continue;
    // Without an `offers` callback there is no class to test against, and the class filter is
    // ignored.
    if (filter.classOnly && options.offers && !options.offers(*spell)) continue;
    kept.push_back(&entry);
  }
  // Sorts by level and then by name. The comparator may dereference the spell data because only
  // entries that have it were kept, and the stable sort leaves entries with equal level and name
  // in their given order.
  std::stable_sort(kept.begin(), kept.end(), [](const rules::ContentEntry* a, const rules::ContentEntry* b) {
    const int la = pickerSpellOf(*a)->level();
    const int lb = pickerSpellOf(*b)->level();
    if (la != lb) return la < lb;
    return a->name() < b->name();
  });
  return kept;
}

// The highest level that gets a chip. With the limit on, a highest level of 3 gives chips for
// cantrips and 1 to 3; the clamp keeps the range within 0 to 9 for any input.
int spellPickerTopLevel(const SpellPickerOptions& options, const SpellPickerFilter& filter) {
  return filter.upToLevel ? std::clamp(options.highestLevel, 0, 9) : 9;
}

SpellPickerDialog::SpellPickerDialog(SpellPickerOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("spell-picker"));
  // The list starts narrowed to the class whenever there is a class test, and the toggle for it is
  // shown under the same condition.
  _filter.classOnly = static_cast<bool>(_options.offers);
  setFixedSize(560, 560);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  // The search field is built once and left alone by refresh, so typing does not lose the focus or
  // the cursor.
  _search = pickerSearchField(QStringLiteral("spell-search"), this, [this](const QString& text) {
    _filter.query = text;
    refresh();
  });
  column->addWidget(_search);

  _chips = new QWidget(this);
  new WrapLayout(6, 6, _chips);
  column->addWidget(_chips);
  _toggles = new QWidget(this);
  auto* toggleLine = new QHBoxLayout(_toggles);
  toggleLine->setContentsMargins(0, 0, 0, 0);
  toggleLine->setSpacing(16);
  column->addWidget(_toggles);

  _list = pickerScrollList(column, this);
  // Comes last because refresh fills the chip, toggle and list holders made above.
  refresh();
}

void SpellPickerDialog::refresh() {
  // Replaces the old pointers with new ones into `_options.entries`; the rows below are built from
  // this list.
  _shown = pickableSpells(_options, _filter);
  const TextTheme& text = appTheme().text;

  clearLayoutWidgets(_chips);
  const auto addChip = [this](const QString& label, const QString& key, bool selected, std::optional<int> level) {
    auto* chip = new BrindleChip(label, _chips);
    chip->setObjectName(key);
    chip->setSelected(selected);
    // The argument is ignored: pressing the chip that is already selected just sets the same level
    // again. The chip for "All" carries no level and so clears the filter.
    chip->setOnSelected([this, level](bool) {
      _filter.level = level;
      refresh();  // the pressed chip is deleted later, after its press
    });
    _chips->layout()->addWidget(chip);
  };
  addChip(QStringLiteral("All"), QStringLiteral("spell-level-all"), !_filter.level, std::nullopt);
  const int top = spellPickerTopLevel(_options, _filter);
  // An unset filter level equals no number, so exactly one of "All" and the level chips is
  // selected while the set level is in range.
  for (int level = 0; level <= top; ++level) {
    addChip(level == 0 ? QStringLiteral("Cantrips") : QString::number(level),
            QStringLiteral("spell-level-%1").arg(level), _filter.level == level, level);
  }

  clearLayoutWidgets(_toggles);
  if (_options.offers) {
    _toggles->layout()->addWidget(pickerOption(
        QStringLiteral("spell-class-only"), _options.className.value_or(QString()) + QStringLiteral(" spells only"),
        _filter.classOnly,
        [this](bool on) {
          _filter.classOnly = on;
          refresh();
        },
        _toggles));
  }
  // With a highest level of 9 the limit would cover every chip, so the toggle is offered only
  // below that.
  if (_options.highestLevel < 9) {
    _toggles->layout()->addWidget(pickerOption(
        QStringLiteral("spell-up-to-level"), QStringLiteral("Up to level %1").arg(_options.highestLevel),
        _filter.upToLevel,
        [this](bool on) {
          _filter.upToLevel = on;
          // Switching the limit on can take away the chip of the chosen level. With level 5 chosen
          // and a highest level of 3, the level is cleared; otherwise the list would be empty with
          // no chip selected to explain it.
          if (on && _filter.level && *_filter.level > _options.highestLevel) _filter.level.reset();
          refresh();
        },
        _toggles));
  }
  static_cast<QHBoxLayout*>(_toggles->layout())->addStretch(1);
  // Hidden when neither toggle was added, the exact opposite of the two conditions above, so that
  // an empty line takes no space in the column.
  _toggles->setHidden(!_options.offers && _options.highestLevel >= 9);

  clearLayoutWidgets(_list);
  auto* rows = static_cast<QVBoxLayout*>(_list->layout());
  if (_shown.empty()) {
    QLabel* none = styledLabel(QStringLiteral("No spells match."), text.bodyMedium.withColor(palette::secondary), _list);
    none->setObjectName(QStringLiteral("no-spells"));
    none->setContentsMargins(16, 12, 16, 12);
    rows->addWidget(none);
  }
  for (std::size_t i = 0; i < _shown.size(); ++i) {
    const rules::ContentEntry& entry = *_shown[i];
    QString title = contentText(entry.name());
    if (entry.source() == rules::ContentSource::custom) title += QStringLiteral(" (custom)");
    auto* row = new BrindleListRow(title, _list);
    row->setObjectName(QStringLiteral("pick-spell-") + contentText(entry.key()));
    row->setSubtitle(spellPickSubtitle(*pickerSpellOf(entry)));
    auto* readIt = new BrindleIconButton(icons::book, row);
    readIt->setObjectName(QStringLiteral("read-spell-") + contentText(entry.key()));
    readIt->setTooltip(QStringLiteral("Read it"));
    // The button's callback holds its own copy of the entry, so it does not depend on the list of
    // pointers, which each refresh replaces.
    const rules::ContentEntry copy = entry;
    readIt->setOnPressed([this, copy] { read(copy); });
    row->setTrailingWidget(readIt);
    const std::string id = entry.id();
    // The id is captured by value for the same reason. It becomes the dialog's result, and
    // showSpellPicker looks the entry up by it.
    row->setOnTap([row, id] { closeBrindleDialog(row, QString::fromStdString(id)); });
    rows->addWidget(row);
  }
  auto* create = new BrindleListRow(QStringLiteral("Create a custom spell…"), _list);
  create->setObjectName(QStringLiteral("create-spell"));
  create->setLeadingIcon(icons::add);
  // The result is a string like an entry's id, so a leading control character marks it as the
  // request to create. showSpellPicker builds the same string to recognise it, and the two must
  // stay equal.
  create->setOnTap([create] { closeBrindleDialog(create, QStringLiteral("\x01") + QLatin1String(kCreateSpellMarker)); });
  rows->addWidget(create);
  // Takes up the spare height, so a short list stays at the top.
  rows->addStretch(1);
}

// Opens the spell's text in a second dialog pushed from this one. Reading gives no answer, so the
// route that the push returns is not kept.
void SpellPickerDialog::read(const rules::ContentEntry& entry) {
  const rules::SpellData* spell = pickerSpellOf(entry);
  if (!spell) return;
  auto* scroll = new QScrollArea;
  makeScrollClear(*scroll);
  auto* text = new SpellText(*spell);
  text->setFixedWidth(480);
  setClearScrollWidget(*scroll, text);
  scroll->setFixedWidth(500);
  // The minimum height follows the text up to 480: a text 300 high asks for 300, one of 900 asks
  // for 480 and scrolls.
  scroll->setMinimumHeight(std::min(text->sizeHint().height(), 480));
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("spell-read-close"));
  close->setOnPressed([close] { closeBrindleDialog(close); });
  auto dialog = std::make_unique<BrindleDialog>(contentText(entry.name()), scroll, std::vector<QWidget*>{close});
  dialog->setObjectName(QStringLiteral("spell-read"));
  pushBrindleDialog(this, std::move(dialog));
}

// The options are taken by value. The title and the entries are read out first, because the
// options are then moved into the dialog body.
QCoro::Task<SpellPick> showSpellPicker(QWidget* context, SpellPickerOptions options) {
  const QString title = spellPickerTitle(options.className);
  // This copy belongs to the coroutine, so the lookup after the wait does not need the dialog
  // body, which may be gone once the dialog has closed.
  const std::vector<rules::ContentEntry> entries = options.entries;
  auto* body = new SpellPickerDialog(std::move(options));
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("spell-picker-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto dialog = std::make_unique<BrindleDialog>(title, body, std::vector<QWidget*>{cancel});
  dialog->setObjectName(QStringLiteral("spell-picker-dialog"));
  QLineEdit* search = body->searchField();
  QPointer<Route> route = pushBrindleDialog(context, std::move(dialog), true, search);
  // No route means there is no dialog to wait for, so the caller gets an empty pick, the same as
  // after a cancel.
  if (!route) co_return SpellPick{};
  const QVariant result = co_await route->result();
  // Cancel closes the dialog without a value, which arrives as an invalid variant.
  if (!result.isValid()) co_return SpellPick{};
  const QString chosen = result.toString();
  // Tested before the lookup, as the marker is not meant to be matched against the entries.
  if (chosen == QStringLiteral("\x01") + QLatin1String(kCreateSpellMarker)) co_return SpellPick{.createSpell = true};
  for (const rules::ContentEntry& entry : entries) {
    if (QString::fromStdString(entry.id()) == chosen) co_return SpellPick{.entry = entry};
  }
  // An id that matches none of the entries ends as an empty pick too.
  co_return SpellPick{};
}

}  // namespace app::characters
