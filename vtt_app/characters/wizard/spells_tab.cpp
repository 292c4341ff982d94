/*
 * Builds the page's widgets from a build and its derived sheet, and turns presses and typing into
 * changed builds. An edit travels from a row or card to `setSpells` or `setResources`, out through
 * the owner's callback, and shows up here when `rebuild` stores the new options and calls
 * `refresh`. The spell cards and rows are made anew on each refresh, while resource rows are
 * matched by key and reused, so a field being typed in survives its own edit. Adding a spell runs
 * as a detached coroutine that waits for the picker, and maybe the spell editor, before it sends a
 * change.
 */
#include "vtt_app/characters/wizard/spells_tab.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "vtt_app/characters/wizard/spell_picker.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "platform/state/detached_task.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/rest.h"

namespace app::characters {

namespace {

QString spellsTabText(const std::string& text) { return QString::fromStdString(text); }

QLabel* spellsTabMuted(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

// `key` becomes the object name, which is how the tests find the button.
BrindleButton* spellsTabAddButton(const QString& label, const QString& key, QWidget* parent) {
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setObjectName(key);
  button->setIcon(icons::add);
  return button;
}

// A failed add (the spell editor's own failure) is a toast over the tab.
platform::FailureSink spellsTabFailure(QWidget* tab) {
  // The task that reports here can end after the tab is gone, so the sink holds a guarded pointer
  // and drops the error when there is no tab to show it over.
  QPointer<QWidget> guard(tab);
  return [guard](std::string_view, std::exception_ptr error) {
    if (guard) showError(guard, error);
  };
}

// Takes `widget` over into a new holder, where the stretch after it uses up the spare width, so a
// button keeps its own size in a column that would otherwise stretch it.
QWidget* leftAligned(QWidget* widget, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  widget->setParent(holder);
  line->addWidget(widget);
  line->addStretch(1);
  return holder;
}

// One resource: its name, uses and recharge fields and a remove button. The fields keep what is typed; the
// stored resource comes back with `setResource`.
class ResourceRow final : public QWidget {
 public:
  using Replace = std::function<void(const rules::CustomResource& old, std::optional<rules::CustomResource> now)>;

  // Fills the fields once from `resource` and wires each one to `replace`. The key serves as the
  // object name and none of the edits below change it, so the row can be found again after any of
  // them.
  ResourceRow(rules::CustomResource resource, Replace replace, QWidget* parent)
      : QWidget(parent), _resource(std::move(resource)), _replace(std::move(replace)) {
    setObjectName(spellsTabText(_resource.key()));
    const TextTheme& text = appTheme().text;
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    // The fields are created without a parent; the holder made here becomes their parent and so
    // deletes them with the row.
    const auto labelled = [&](const QString& label, QWidget* field) {
      auto* holder = new QWidget(this);
      auto* column = new QVBoxLayout(holder);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(2);
      column->addWidget(styledLabel(label, text.bodySmall.withColor(palette::secondary), holder));
      field->setParent(holder);
      column->addWidget(field);
      return holder;
    };
    _name = new QLineEdit(spellsTabText(_resource.name()));
    _name->setObjectName(QStringLiteral("resource-name"));
    _name->setAccessibleName(QStringLiteral("Name"));
    _name->setMaxLength(200);
    applyTextStyle(*_name, text.bodyMedium);
    // `textEdited` fires for the user's edits and not for `setText`, and it fires per keystroke,
    // so the build follows the typing without a separate confirm step.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString& typed) {
      const QString trimmed = typed.trimmed();
      // An emptied field stays empty on screen while the stored name stands. The comparison is on
      // trimmed text: with "Wand" stored, typing a space after it sends no change, and the next
      // letter does.
      if (trimmed.isEmpty() || trimmed.toStdString() == _resource.name()) return;
      _replace(_resource, _resource.copyWith({.name = trimmed.toStdString()}));
    });
    line->addWidget(labelled(QStringLiteral("Name"), _name), 1);
    _uses = new QLineEdit(QString::number(_resource.max()));
    _uses->setObjectName(QStringLiteral("resource-uses"));
    _uses->setAccessibleName(QStringLiteral("Uses"));
    _uses->setFixedWidth(72);
    // Six characters leave room for spaces around a number, and also for numbers that
    // `resourceUses` refuses: "1000" can be typed, but the stored maximum stays what it was.
    _uses->setMaxLength(6);
    applyTextStyle(*_uses, text.bodyMedium);
    connect(_uses, &QLineEdit::textEdited, this, [this](const QString& typed) {
      const std::optional<int> uses = resourceUses(typed);
      if (!uses || *uses == _resource.max()) return;
      _replace(_resource, _resource.copyWith({.max = *uses}));
    });
    line->addWidget(labelled(QStringLiteral("Uses"), _uses));
    _recharge = new BrindleSelect({{.value = 0, .label = QStringLiteral("By hand")},
                                   {.value = 1, .label = QStringLiteral("Short rest")},
                                   {.value = 2, .label = QStringLiteral("Long rest")}});
    _recharge->setObjectName(QStringLiteral("resource-recharge"));
    _recharge->setOnChanged([this](const QVariant& value) {
      const int picked = value.toInt();
      // "By hand" is stored as no recharge at all, so the change has to carry an explicit empty
      // value; the `copyWith` calls above name no recharge and leave it as it is.
      base::NullableChange<rules::Rest> recharge =
          picked == 0 ? base::NullableChange<rules::Rest>(std::nullopt)
                      : base::NullableChange<rules::Rest>(picked == 1 ? rules::Rest::shortRest : rules::Rest::longRest);
      _replace(_resource, _resource.copyWith({.recharge = recharge}));
    });
    line->addWidget(labelled(QStringLiteral("Recharge"), _recharge));
    auto* remove = new BrindleIconButton(icons::trash, this);
    remove->setObjectName(QStringLiteral("resource-remove"));
    remove->setTooltip(QStringLiteral("Remove"));
    // An empty second argument asks for the resource to be removed.
    remove->setOnPressed([this] { _replace(_resource, std::nullopt); });
    line->addWidget(remove, 0, Qt::AlignBottom);
    showRecharge();
  }

  // Leaves the name and uses fields alone, since writing the trimmed or last valid value back
  // would disturb what the user is typing. `_resource` must still be brought up to date: the next
  // edit passes it as `old`, and a stale copy would match nothing in the build.
  void setResource(rules::CustomResource resource) {
    _resource = std::move(resource);
    showRecharge();
  }

 private:
  // Maps the recharge to the values given to the select in the constructor: 0 for none, 1 for a
  // short rest, 2 for a long rest. The two mappings have to change together.
  void showRecharge() {
    const auto& recharge = _resource.recharge();
    _recharge->setValue(!recharge ? 0 : *recharge == rules::Rest::shortRest ? 1 : 2);
  }

  // The resource as the build last had it, not what the fields show; edits are compared with it
  // and derived from it.
  rules::CustomResource _resource;
  Replace _replace;
  QLineEdit* _name;
  QLineEdit* _uses;
  BrindleSelect* _recharge;
};

}  // namespace

// Cards collect their spells by class id, so a second caster with the same id would list the same
// spells again.
std::vector<rules::SheetSpellcasting> spellsTabCasters(const rules::CharacterSheet& sheet) {
  std::vector<rules::SheetSpellcasting> casters;
  for (const rules::SheetSpellcasting& caster : sheet.fields().spellcasting) {
    const bool seen = std::any_of(casters.begin(), casters.end(), [&](const rules::SheetSpellcasting& other) {
      return other.sourceId == caster.sourceId;
    });
    if (!seen) casters.push_back(caster);
  }
  return casters;
}

// Cantrips count whether or not they are prepared; other spells count only when prepared, and one
// without a level is treated like a levelled spell. A limit the caster doesn't give is left out
// with its " of". Two cantrips, one prepared and one unprepared level 1 spell, with limits 3 and 4
// and top level 1, give "Cantrips 2 of 3 · prepared 1 of 4 · spells up to level 1".
QString casterCountLine(const rules::SheetSpellcasting& caster, const std::vector<rules::SheetSpell>& spells) {
  long long cantrips = 0;
  long long prepared = 0;
  for (const rules::SheetSpell& spell : spells) {
    if (spell.level() == 0) {
      ++cantrips;
    } else if (spell.prepared) {
      ++prepared;
    }
  }
  QString line = QStringLiteral("Cantrips %1").arg(cantrips);
  if (caster.cantripsKnown) line += QStringLiteral(" of %1").arg(*caster.cantripsKnown);
  line += QStringLiteral(" · prepared %1").arg(prepared);
  if (caster.preparedCount) line += QStringLiteral(" of %1").arg(*caster.preparedCount);
  if (caster.maxSpellLevel > 0) line += QStringLiteral(" · spells up to level %1").arg(caster.maxSpellLevel);
  return line;
}

// Rows are matched by value and keep their order. Equal rows are all affected: replacing Light in
// Light, Sleep, Light changes the first and third, and removing it leaves Sleep. When nothing
// equals `old`, the result is the same list.
std::vector<rules::KnownSpell> replacedKnownSpells(const std::vector<rules::KnownSpell>& spells,
                                                   const rules::KnownSpell& old,
                                                   const std::optional<rules::KnownSpell>& now) {
  std::vector<rules::KnownSpell> out;
  out.reserve(spells.size());
  for (const rules::KnownSpell& spell : spells) {
    if (!(spell == old)) {
      out.push_back(spell);
    } else if (now) {
      out.push_back(*now);
    }
  }
  return out;
}

std::optional<int> resourceUses(const QString& text) {
  const QString trimmed = text.trimmed();
  // The length is checked before the conversion, so `toInt` never sees a number too large for an
  // int.
  if (trimmed.isEmpty() || trimmed.size() > 3) return std::nullopt;
  for (const QChar c : trimmed) {
    // Only the ASCII digits pass, which turns away signs, decimal points and digits of other
    // scripts. Leading zeros are fine: "007" gives 7, while "000" gives 0 and is refused by the
    // range below.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  const int value = trimmed.toInt();
  if (value < 1 || value > 999) return std::nullopt;
  return value;
}

rules::CustomResource newCustomResource() {
  // The clock is read in milliseconds and scaled up, so the last three digits are 0: 1700000000000
  // ms gives the key "custom-1700000000000000".
  const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
  return rules::CustomResource({.key = "custom-" + std::to_string(micros), .name = "New resource", .max = 1,
                                .recharge = rules::Rest::longRest});
}

// Lays out the fixed frame once: a container for the spells, then the resources heading, a
// container for the resource rows and the add button. The two containers are separate so that
// `refresh` can empty the first without touching the fields in the second.
SpellsTab::SpellsTab(SpellsTabOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("spells-tab"));
  QWidget* body = nullptr;
  QVBoxLayout* column = stepBodyColumn(this, body);
  _spellsPart = new QWidget(body);
  auto* spellsColumn = new QVBoxLayout(_spellsPart);
  spellsColumn->setContentsMargins(0, 0, 0, 0);
  spellsColumn->setSpacing(8);
  column->addWidget(_spellsPart);
  column->addSpacing(8);
  column->addWidget(brindleDivider(body));
  column->addSpacing(8);
  column->addWidget(new SectionHeading(QStringLiteral("Resources"), nullptr, body));
  column->addWidget(spellsTabMuted(QStringLiteral("Track what the content doesn't: a wand's charges, a feature typed in "
                                                  "by hand. The sheet counts them down and rests bring them back."),
                                   body));
  _resourceRows = new QWidget(body);
  auto* rows = new QVBoxLayout(_resourceRows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  column->addWidget(_resourceRows);
  BrindleButton* addResource = spellsTabAddButton(QStringLiteral("Add a resource"), QStringLiteral("add-resource"), body);
  // Reads `_options` when pressed, not when connected, so the new resource is appended to the list
  // of the latest `rebuild`.
  addResource->setOnPressed([this] {
    std::vector<rules::CustomResource> resources = _options.build.customResources();
    resources.push_back(newCustomResource());
    setResources(std::move(resources));
  });
  column->addWidget(leftAligned(addResource, body));
  column->addStretch(1);
  // The tab's layout has to exist by now; nothing else in this constructor sets one, so
  // `stepBodyColumn` must run first.
  layout()->addWidget(new StepPage({body}, this));
  refresh();
}

// Replaces the options as a whole, callbacks included, so an owner that leaves out `onChange` or
// `createSpell` here switches them off. The build and the sheet must belong together: rows are
// drawn from the sheet, but their edits are looked up in the build.
void SpellsTab::rebuild(SpellsTabOptions options) {
  _options = std::move(options);
  refresh();
}

// Changes nothing on the tab itself; the new list appears once the owner calls `rebuild`. Without
// an `onChange` the edit is dropped.
void SpellsTab::setSpells(std::vector<rules::KnownSpell> spells) {
  if (_options.onChange) _options.onChange(_options.build.copyWith({.spells = std::move(spells)}));
}

// `old` must equal the row as the build holds it now, or the list goes out unchanged.
void SpellsTab::replaceKnown(const rules::KnownSpell& old, const std::optional<rules::KnownSpell>& now) {
  setSpells(replacedKnownSpells(_options.build.spells(), old, now));
}

void SpellsTab::setResources(std::vector<rules::CustomResource> resources) {
  if (_options.onChange) _options.onChange(_options.build.copyWith({.customResources = std::move(resources)}));
}

// Offers the library's spells not yet known for this class, waits for a choice, lets the create
// callback supply the entry when that was asked for, and sends a build with the spell appended.
// Closing the picker or the editor without a result sends nothing. The arguments come by value
// because the coroutine outlives the call that starts it.
QCoro::Task<> SpellsTab::add(AddSpellArgs args) {
  QPointer<SpellsTab> self(this);
  const rules::CharacterBuild build = _options.build;
  // Copied before the first wait, so that calling it later doesn't read a member of a tab that may
  // have been destroyed meanwhile.
  const CreateSpell createSpell = _options.createSpell;
  SpellPickerOptions picker;
  for (const rules::ContentEntry* entry : _options.library.ofKind(rules::ContentKind::spell)) {
    // Known means the same spell under the same class id. Light known outside a class is still
    // offered from a Wizard card, and the other way round.
    const bool known = std::any_of(build.spells().begin(), build.spells().end(), [&](const rules::KnownSpell& spell) {
      return spell.spellId() == entry->id() && spell.classId() == args.classId;
    });
    if (!known) picker.entries.push_back(*entry);
  }
  if (args.caster) {
    const rules::SheetSpellcasting caster = *args.caster;
    // The lambda keeps its own copy of the caster, as it is called while the dialog is open.
    picker.offers = [caster](const rules::SpellData& spell) { return caster.offers(spell); };
  }
  picker.className = args.className;
  picker.highestLevel = args.maxLevel;
  const SpellPick pick = co_await showSpellPicker(this, std::move(picker));
  std::optional<rules::ContentEntry> entry = pick.entry;
  if (pick.createSpell && createSpell) {
    // The editor gets the caster's list key, not its class id; under Other spells there is no
    // caster and it gets none.
    const std::optional<std::string> classKey = args.caster ? args.caster->listKey : std::nullopt;
    entry = co_await createSpell(classKey);
  }
  // The tab may have been deleted during either wait, so `self` is checked before its options are
  // used.
  if (!self || !entry) co_return;
  std::vector<rules::KnownSpell> spells = build.spells();
  spells.push_back(rules::KnownSpell({.spellId = entry->id(), .classId = args.classId, .prepared = false}));
  if (self->_options.onChange) self->_options.onChange(build.copyWith({.spells = std::move(spells)}));
}

// Serves both the caster cards and Other spells. `spell.known` must be set, as it is dereferenced
// without a test; `refresh` filters for that before it calls.
QWidget* SpellsTab::spellRow(const rules::SheetSpell& spell, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("spell-") + spellsTabText(spell.key));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(8);
  // A copy, because the handlers below run long after the sheet spell passed in may be gone.
  const rules::KnownSpell known = *spell.known;
  // Cantrips get no checkbox. A spell without a level differs from 0 too, so it does get one.
  if (spell.level() != 0) {
    auto* box = new BrindleToggle(BrindleToggleLook::checkbox, known.prepared(), [this, known](bool on) {
      replaceKnown(known, known.copyWith({.prepared = on}));
    }, row);
    box->setObjectName(QStringLiteral("prepared-") + spellsTabText(spell.key));
    box->setAccessibleName(QStringLiteral("Prepared"));
    line->addWidget(box);
  } else {
    auto* gap = new QWidget(row);
    // A temporary checkbox is measured for its size, so a cantrip's name lines up with the names
    // that follow a real checkbox.
    gap->setFixedSize(BrindleToggle(BrindleToggleLook::checkbox, false).sizeHint());
    line->addWidget(gap);
  }
  line->addWidget(styledLabel(spellsTabText(spell.name), appTheme().text.bodyMedium, row));
  if (const rules::SpellData* data = spell.data()) {
    line->addWidget(styledLabel(spellSummary(*data), appTheme().text.bodySmall.withColor(palette::secondary), row));
  }
  line->addStretch(1);
  auto* remove = new BrindleIconButton(icons::trash, row);
  remove->setObjectName(QStringLiteral("remove-spell-") + spellsTabText(spell.key));
  remove->setTooltip(QStringLiteral("Remove"));
  remove->setOnPressed([this, known] { replaceKnown(known, std::nullopt); });
  line->addWidget(remove);
  return row;
}

QWidget* SpellsTab::casterCard(const rules::SheetSpellcasting& caster, const std::vector<rules::SheetSpell>& spells,
                               QWidget* parent) {
  const QString classKey = spellsTabText(caster.listKey.value_or(std::string()));
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("caster-card-") + classKey);
  // A plain QWidget needs this attribute to paint the background and border of its style sheet.
  // The selector below names this one card, which keeps the border off the widgets inside it.
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("#caster-card-%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                          .arg(classKey, palette::surfaceContainer.name(), palette::outlineVariant.name()));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(4);
  column->addWidget(styledLabel(spellsTabText(caster.name), appTheme().text.titleMedium, card));
  QLabel* counts = spellsTabMuted(casterCountLine(caster, spells), card);
  counts->setObjectName(QStringLiteral("caster-") + classKey);
  column->addWidget(counts);
  // Pointers into `spells`, good for this call only; the rows copy what they need.
  std::vector<const rules::SheetSpell*> sorted;
  for (const rules::SheetSpell& spell : spells) sorted.push_back(&spell);
  // By level, then name: Sleep (1), Light (0), Burning Hands (1) become Light, Burning Hands,
  // Sleep. Spells without a level count as 99 and go last. Only the display is sorted; the build
  // keeps its own order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const rules::SheetSpell* a, const rules::SheetSpell* b) {
    const int la = a->level().value_or(99);
    const int lb = b->level().value_or(99);
    if (la != lb) return la < lb;
    return a->name < b->name;
  });
  for (const rules::SheetSpell* spell : sorted) column->addWidget(spellRow(*spell, card));
  BrindleButton* addSpell = spellsTabAddButton(QStringLiteral("Add a spell"), QStringLiteral("add-spell-") + classKey, card);
  // `caster` is captured by value since the parameter refers to a list local to `refresh`, gone by
  // the time the button is pressed.
  addSpell->setOnPressed([this, caster] {
    platform::detach(add({.caster = caster,
                          .classId = caster.sourceId,
                          .className = spellsTabText(caster.name),
                          .maxLevel = caster.maxSpellLevel}),
                     "Adding a spell", spellsTabFailure(this));
  });
  column->addWidget(leftAligned(addSpell, card));
  return card;
}

// Empties the spells container and fills it again from the sheet: a card per caster, the other
// spells, then the granted ones. Each sheet spell that is granted or known lands in one of the
// three groups.
void SpellsTab::refresh() {
  clearLayoutWidgets(_spellsPart);
  auto* column = static_cast<QVBoxLayout*>(_spellsPart->layout());
  const std::vector<rules::SheetSpellcasting> casters = spellsTabCasters(_options.sheet);
  const std::vector<rules::SheetSpell>& spells = _options.sheet.fields().spells;
  if (casters.empty()) {
    QLabel* none = spellsTabMuted(QStringLiteral("None of this character's classes casts spells. Spells from a feat or "
                                                 "a magic item go under Other spells."),
                                  _spellsPart);
    none->setObjectName(QStringLiteral("no-casters"));
    column->addWidget(none);
  }
  for (const rules::SheetSpellcasting& caster : casters) {
    std::vector<rules::SheetSpell> own;
    for (const rules::SheetSpell& spell : spells) {
      // Granted spells are kept off the cards, and so out of the card's counts; a spell with no
      // class id belongs to no card.
      if (!spell.granted && spell.known && spell.classId && spell.classId == caster.sourceId) own.push_back(spell);
    }
    column->addWidget(casterCard(caster, own, _spellsPart));
  }
  column->addSpacing(8);
  column->addWidget(new SectionHeading(QStringLiteral("Other spells"), nullptr, _spellsPart));
  column->addWidget(spellsTabMuted(QStringLiteral("From a feat, a species or a magic item: cast with whatever it says."),
                                   _spellsPart));
  for (const rules::SheetSpell& spell : spells) {
    if (spell.granted || !spell.known) continue;
    // A class id that matches none of the casters also counts as other, so a wizard spell on a
    // sheet without a wizard caster stays visible and can be removed.
    const bool ofCaster = spell.classId && std::any_of(casters.begin(), casters.end(), [&](const auto& caster) {
                            return caster.sourceId == spell.classId;
                          });
    if (!ofCaster) column->addWidget(spellRow(spell, _spellsPart));
  }
  BrindleButton* addOther = spellsTabAddButton(QStringLiteral("Add a spell"), QStringLiteral("add-other-spell"), _spellsPart);
  // The default arguments mean no caster, no class and levels up to 9.
  addOther->setOnPressed([this] { platform::detach(add({}), "Adding a spell", spellsTabFailure(this)); });
  column->addWidget(leftAligned(addOther, _spellsPart));
  const bool anyAlways = std::any_of(spells.begin(), spells.end(), [](const auto& spell) { return spell.granted; });
  if (anyAlways) {
    column->addSpacing(8);
    column->addWidget(new SectionHeading(QStringLiteral("Always prepared"), nullptr, _spellsPart));
    for (const rules::SheetSpell& spell : spells) {
      // Granted spells are shown as plain text with their source, without a checkbox or a remove
      // button.
      if (!spell.granted) continue;
      QLabel* line = styledLabel(spellsTabText(spell.name) + QStringLiteral(" (") + spellsTabText(spell.source) +
                                     QStringLiteral(")"),
                                 appTheme().text.bodyMedium, _spellsPart);
      line->setObjectName(QStringLiteral("always-") + spellsTabText(spell.key));
      column->addWidget(line);
    }
  }
  refreshResources();
}

// Matches rows to resources by key. With rows for wand and staff and a build holding staff and
// ring, the staff row is reused, a ring row is made, and the wand row, left over in `_rows`, is
// removed.
void SpellsTab::refreshResources() {
  const std::vector<rules::CustomResource>& resources = _options.build.customResources();
  auto* rows = static_cast<QVBoxLayout*>(_resourceRows->layout());
  std::vector<std::pair<std::string, QWidget*>> kept;
  for (const rules::CustomResource& resource : resources) {
    auto found = std::find_if(_rows.begin(), _rows.end(), [&](const auto& row) { return row.first == resource.key(); });
    ResourceRow* row = nullptr;
    if (found != _rows.end()) {
      row = static_cast<ResourceRow*>(found->second);
      row->setResource(resource);
      // Taking the row out of `_rows` marks it as used; what remains after the loop has no
      // resource any more.
      _rows.erase(found);
    } else {
      row = new ResourceRow(
          resource,
          [this](const rules::CustomResource& old, std::optional<rules::CustomResource> now) {
            // `old` refers to the row's own `_resource`, which a rebuild overwrites, so the whole
            // list is built before `setResources` sends it.
            std::vector<rules::CustomResource> out;
            for (const rules::CustomResource& each : _options.build.customResources()) {
              if (!(each == old)) {
                out.push_back(each);
              } else if (now) {
                out.push_back(*now);
              }
            }
            setResources(std::move(out));
          },
          _resourceRows);
    }
    kept.emplace_back(resource.key(), row);
  }
  // Deletion is deferred because the row's own remove button may be what led here, with its
  // handler still running. Until then the row is hidden and loses its object name, so a lookup by
  // key can't find it.
  for (const auto& gone : _rows) {
    gone.second->hide();
    gone.second->setObjectName(QString());
    gone.second->deleteLater();
  }
  // Deleting a layout item leaves its widget alive, so the layout can be emptied and the same rows
  // put back in the build's order.
  _rows = std::move(kept);
  while (QLayoutItem* item = rows->takeAt(0)) delete item;
  for (const auto& row : _rows) rows->addWidget(row.second);
}

}  // namespace app::characters
