/*
 * Builds the species editor's pages and its short summary as widgets, the editing pages over live
 * JSON. A field writes its value into the JSON at once and then reports through changed(), which
 * runs the owner's callback; refresh() goes the other way and brings the widgets in line with the
 * data. The lineages page asks for the held trait whenever it needs it and ties cards to lineages
 * by identity mark, because edits move the JSON in memory. Widgets that get replaced are hidden
 * first and deleted later, as the call that replaces them may come from one of their own buttons.
 */
#include "vtt_app/content_editors/species_wizard/species_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/species_data.h"

namespace app::content_editors {

using base::Json;
using rules::Size;

namespace {

QString speciesText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QVBoxLayout* speciesColumn(QWidget* holder, int spacing) {
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// The sizes shown before "Other sizes" is pressed, then the rest, each in this order.
constexpr Size kCommonSizes[] = {Size::small, Size::medium};
constexpr Size kOtherSizes[] = {Size::tiny, Size::large, Size::huge, Size::gargantuan};

}  // namespace

// Built on the first call and kept, so the reference stays valid. Humanoid leads; the others are
// alphabetical.
const std::vector<QString>& creatureTypes() {
  static const std::vector<QString> types{
      QStringLiteral("Humanoid"),  QStringLiteral("Aberration"), QStringLiteral("Beast"), QStringLiteral("Celestial"),
      QStringLiteral("Construct"), QStringLiteral("Dragon"),     QStringLiteral("Elemental"), QStringLiteral("Fey"),
      QStringLiteral("Fiend"),     QStringLiteral("Giant"),      QStringLiteral("Monstrosity"), QStringLiteral("Ooze"),
      QStringLiteral("Plant"),     QStringLiteral("Undead")};
  return types;
}

QString sizeLabel(Size size) { return speciesText(rules::label(size)); }

// -- basics ---------------------------------------------------------------------------------------------

SpeciesBasicsStep::SpeciesBasicsStep(SpeciesBasicsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // The page keeps the pointer it was given, not a copy, so the map must outlive it.
  Json& data = *_options.data;
  const std::vector<Size> stored = sizesOf(data);
  // Names the same two sizes as kCommonSizes and must change with it. A species stored as LARGE
  // opens with all six chips, so its size is on show.
  _others = std::any_of(stored.begin(), stored.end(),
                        [](Size size) { return size != Size::small && size != Size::medium; });
  QVBoxLayout* column = speciesColumn(this, 12);

  _name = new SpellField({.value = _options.name,
                          .onChanged =
                              [this](const QString& typed) {
                                // A copy is run, so the callable stays alive even if the callback
                                // ends up deleting this page. The name is not written to the map:
                                // it only goes to the owner.
                                const auto onRename = _options.onRename;
                                if (onRename) onRename(typed);
                              },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("species-name"));
  column->addWidget(_name);
  auto* description = new SpellTextBox({.value = QString::fromStdString(rules::editedText(data, "description")),
                                        .onChanged =
                                            [this](const QString& typed) {
                                              (*_options.data)["description"] = typed.toStdString();
                                              changed();
                                            },
                                        .label = QStringLiteral("Description"),
                                        .help = QStringLiteral("What the character wizard shows beside the species"),
                                        .lines = 3},
                                       this);
  description->setObjectName(QStringLiteral("species-description"));
  column->addWidget(description);

  const QString type = QString::fromStdString(rules::editedText(data, "creatureType"));
  std::vector<BrindleMenuItem> items;
  for (const QString& each : creatureTypes()) items.push_back({.value = each, .label = each});
  const std::vector<QString>& known = creatureTypes();
  // A stored type outside the list gets its own entry at the end, so the select can show it and
  // opening the page doesn't lose it. The comparison is exact: "humanoid" would follow "Undead".
  if (!type.isEmpty() && std::find(known.begin(), known.end(), type) == known.end()) {
    items.push_back({.value = type, .label = type});
  }
  auto* select = new BrindleSelect(std::move(items), this);
  select->setObjectName(QStringLiteral("species-type"));
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Creature type")});
  select->setFixedWidth(260);
  if (!type.isEmpty()) select->setValue(type);
  // Set after the stored value, so filling the select can't count as an edit.
  select->setOnChanged([this](const QVariant& picked) {
    (*_options.data)["creatureType"] = picked.toString().toStdString();
    changed();
  });
  column->addWidget(select);
  column->addWidget(spellNote(QStringLiteral("Almost every playable species is Humanoid."), this));

  column->addWidget(new characters::SectionHeading(QStringLiteral("Size"), nullptr, this));
  _sizes = new QWidget(this);
  // The layout installs itself on `_sizes`, where buildSizes() finds it again through layout().
  new WrapLayout(8, 8, _sizes);
  column->addWidget(_sizes);
  _pickOne = spellNote(QStringLiteral("Players pick one when they make a character."), this);
  column->addWidget(_pickOne);
  auto* words = new SpellField({.value = QString::fromStdString(rules::editedText(data, "sizeDescription")),
                                .onChanged =
                                    [this](const QString& typed) {
                                      (*_options.data)["sizeDescription"] = typed.toStdString();
                                      changed();
                                    },
                                .label = QStringLiteral("In words (optional)"),
                                .hint = QStringLiteral("Medium (about 5–7 feet tall)")},
                               this);
  words->setObjectName(QStringLiteral("species-size-words"));
  column->addWidget(words);

  column->addWidget(new characters::SectionHeading(QStringLiteral("Speed"), nullptr, this));
  const auto speed = data.find("speed");
  // A missing speed shows as 30 without being stored. An integer is read as a long long, so one
  // too large for an int still shows its own digits; another type shows as its text.
  const QString shownSpeed = speed == data.end() ? QStringLiteral("30")
                             : speed->is_number_integer()
                                 ? QString::number(speed->get<long long>())
                                 : QString::fromStdString(rules::editedValueText(data, "speed"));
  auto* speedRow = new QHBoxLayout;
  speedRow->setContentsMargins(0, 0, 0, 0);
  speedRow->setSpacing(8);
  auto* speedField = new SpellField({.value = shownSpeed,
                                     .onChanged =
                                         [this](const QString& typed) {
                                           // An empty field or a number past a whole number's range keeps the speed.
                                           const std::optional<int> feet = typedSpeed(typed.toStdString());
                                           if (!feet) return;
                                           (*_options.data)["speed"] = *feet;
                                           changed();
                                         },
                                     .label = QStringLiteral("Speed"),
                                     .width = 140,
                                     .digitsOnly = true},
                                    this);
  speedField->setObjectName(QStringLiteral("species-speed"));
  speedRow->addWidget(speedField, 0, Qt::AlignBottom);
  QLabel* feet = styledLabel(QStringLiteral("ft."), appTheme().text.bodyMedium, this);
  speedRow->addWidget(feet, 0, Qt::AlignBottom);
  speedRow->addStretch();
  column->addLayout(speedRow);
  // These two come last: refresh() needs the name field, the note and the chips, and the chips
  // exist only after buildSizes().
  buildSizes();
  refresh(_options.name);
}

void SpeciesBasicsStep::buildSizes() {
  for (QWidget* old : _sizes->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Hidden at once because deleteLater() acts only when control is back in the event loop.
    // Deleting outright would destroy the "Other sizes" button while its own press handler runs.
    old->hide();
    old->deleteLater();
  }
  _chips.clear();
  std::vector<Size> shown(std::begin(kCommonSizes), std::end(kCommonSizes));
  if (_others) shown.insert(shown.end(), std::begin(kOtherSizes), std::end(kOtherSizes));
  for (const Size size : shown) {
    auto* chip = new BrindleChip(sizeLabel(size), _sizes);
    chip->setObjectName(QStringLiteral("size-") + speciesText(rules::jsonText(size)));
    chip->setOnSelected([this, size](bool on) {
      setSize(*_options.data, size, on);
      changed();
    });
    _sizes->layout()->addWidget(chip);
    chip->show();
    _chips[size] = chip;
  }
  if (!_others) {
    auto* others = new BrindleButton(QStringLiteral("Other sizes"), BrindleButtonKind::text, _sizes);
    others->setObjectName(QStringLiteral("other-sizes"));
    // The new chips don't know what is stored, so refresh() follows the rebuild. Nothing on this
    // page sets `_others` back, so the full row stays even if the rare sizes are taken off.
    others->setOnPressed([this] {
      _others = true;
      buildSizes();
      refresh(_options.name);
    });
    _sizes->layout()->addWidget(others);
    others->show();
  }
}

void SpeciesBasicsStep::refresh(const QString& name) {
  // Kept for the next rebuild of the chips. Callers here pass `_options.name` itself, which makes
  // this a self-assignment; QString allows that.
  _options.name = name;
  _name->setValue(name);
  const std::vector<Size> sizes = sizesOf(*_options.data);
  for (const auto& [size, chip] : _chips) {
    const bool listed = std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    if (chip->isSelected() != listed) chip->setSelected(listed);
  }
  // Counts sizes that were recognised: ["MEDIUM", "odd"] is one size and keeps the note hidden.
  _pickOne->setVisible(sizes.size() >= 2);
}

void SpeciesBasicsStep::changed() {
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// -- traits ---------------------------------------------------------------------------------------------

SpeciesTraitsStep::SpeciesTraitsStep(SpeciesTraitsOptions options, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Json& data = *options.data;
  // A "traits" of another type stays as it came until it is fixed as JSON; the list would replace it.
  if (!traits(data)) {
    layout->addWidget(
        new characters::StepPage({spellNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."))}));
    return;
  }
  // By now traits() has stored an empty list if there was none, so the pane edits a real list
  // under "traits".
  layout->addWidget(new FeatureListPanes({.data = options.data,
                                          .property = "traits",
                                          .kind = rules::FeatureKind::trait,
                                          .added = options.added,
                                          .context = std::move(options.context),
                                          .onChanged = std::move(options.onChanged),
                                          .emptyText = QStringLiteral(
                                              "Traits are what every member of the species has: darkvision, a "
                                              "resistance, extra hit points. Lineages, if it has them, come next.")}));
}

// -- lineages -------------------------------------------------------------------------------------------

SpeciesLineagesStep::SpeciesLineagesStep(SpeciesLineagesOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  _column = speciesColumn(this, 12);
  auto* cards = new QWidget(this);
  new WrapLayout(8, 8, cards);
  _none = new PickCard({.title = QStringLiteral("One kind"),
                        .subtitle = QStringLiteral("Every member is alike, like a Human or Dwarf."),
                        .onTap =
                            [this] {
                              // `trait` is called without a test and must be set, while
                              // onSetLineages may be empty. A tap on the card that is already
                              // chosen does nothing; the cards' look changes only in refresh().
                              const auto set = _options.onSetLineages;
                              if (_options.trait() && set) set(false);
                            }},
                       cards);
  _none->setObjectName(QStringLiteral("lineages-none"));
  _yes = new PickCard({.title = QStringLiteral("Lineages"),
                       .subtitle = QStringLiteral("Members pick one, like an Elf's lineage or a Dragonborn's ancestry."),
                       .onTap =
                           [this] {
                             const auto set = _options.onSetLineages;
                             if (!_options.trait() && set) set(true);
                           }},
                      cards);
  _yes->setObjectName(QStringLiteral("lineages-yes"));
  cards->layout()->addWidget(_none);
  cards->layout()->addWidget(_yes);
  _column->addWidget(cards);
  refresh();
}

// Looked up afresh on each call; the pointer holds only until the list or its trait is next
// changed.
Json* SpeciesLineagesStep::lineages() const {
  Json* trait = _options.trait();
  return trait ? lineageOptions(*trait) : nullptr;
}

void SpeciesLineagesStep::refresh() {
  Json* trait = _options.trait();
  for (PickCard* card : {_none, _yes}) {
    PickCardOptions look = card->options();
    // Without a trait, `_yes` gives true == false and is off, `_none` gives false == false and is
    // on; with one it is the reverse.
    look.selected = (card == _yes) == (trait != nullptr);
    card->setOptions(std::move(look));
  }
  if (!trait) {
    if (_section) {
      _section->hide();
      // The cards are children of the section and go with it, so the records of them are cleared
      // here. The two text fields go too, but refresh() returns before it uses them and
      // buildSection() sets them again.
      _section->deleteLater();
      _section = nullptr;
      _cards.clear();
      _order.clear();
    }
    return;
  }
  if (!_section) buildSection();
  _traitName->setValue(QString::fromStdString(rules::editedText(*trait, "name")));
  _traitDescription->setValue(QString::fromStdString(rules::editedText(*trait, "description")));
  syncCards();
}

void SpeciesLineagesStep::buildSection() {
  _section = new QWidget(this);
  QVBoxLayout* column = speciesColumn(_section, 12);
  // Makes the handler for one text key. The trait is looked up at each keystroke because it may be
  // gone by then, and `key` is kept as a bare pointer, so it has to be a string literal.
  const auto writer = [this](const char* key) {
    return [this, key](const QString& typed) {
      Json* trait = _options.trait();
      if (!trait) return;
      (*trait)[key] = typed.toStdString();
      changed();
    };
  };
  _traitName = new SpellField({.onChanged = writer("name"), .label = QStringLiteral("What it's called")}, _section);
  _traitName->setObjectName(QStringLiteral("lineage-name"));
  column->addWidget(_traitName);
  column->addWidget(spellNote(QStringLiteral("Players see this when they pick one."), _section));
  _traitDescription = new SpellTextBox(
      {.onChanged = writer("description"), .label = QStringLiteral("Description (optional)"), .lines = 2}, _section);
  _traitDescription->setObjectName(QStringLiteral("lineage-description"));
  column->addWidget(_traitDescription);
  column->addWidget(new characters::SectionHeading(QStringLiteral("The lineages"), nullptr, _section));
  _cardColumn = speciesColumn(nullptr, 12);
  column->addLayout(_cardColumn);
  auto* add = new BrindleButton(QStringLiteral("Add lineage"), BrindleButtonKind::text, _section);
  add->setObjectName(QStringLiteral("add-lineage"));
  add->setIcon(icons::add);
  add->setOnPressed([this] { addLineage(); });
  column->addWidget(add, 0, Qt::AlignLeft);
  _column->addWidget(_section);
  // Shown at once, not at the layout's next turn, so the page is whole when it is next painted.
  _section->show();
}

void SpeciesLineagesStep::syncCards() {
  std::vector<rules::JsonIdentity> order;
  if (Json* list = lineages()) {
    for (Json& lineage : *list) {
      // Matching cards to lineages relies on markJson() giving back the same mark for a lineage
      // marked before. Entries that are no object get neither card nor number.
      if (lineage.is_object()) order.push_back(rules::markJson(lineage));
    }
  }
  // Of lineages 1, 2 and 3, removing the first moves the other two to places 0 and 1, so all three
  // cards go and two new ones are made. Adding at the end moves nothing, so the cards in place
  // stay.
  for (auto it = _cards.begin(); it != _cards.end();) {
    const auto at = std::find(order.begin(), order.end(), it->first);
    // A card whose lineage went, or moved to another number, goes: its label names the number.
    if (at == order.end() || static_cast<std::size_t>(at - order.begin()) != it->second.second) {
      it->second.first->hide();
      it->second.first->deleteLater();
      it = _cards.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const rules::JsonIdentity mark = order[i];
    auto found = _cards.find(mark);
    if (found == _cards.end()) {
      // The card gets a way to find its lineage, not a pointer to it, since adding or removing a
      // lineage moves the list's elements. It gets null once no lineage carries the mark.
      auto* card = new OptionCard(
          {.option =
               [this, mark]() -> Json* {
                 Json* list = lineages();
                 if (!list) return nullptr;
                 for (Json& lineage : *list) {
                   if (rules::jsonIdentity(lineage) == mark) return &lineage;
                 }
                 return nullptr;
               },
           .context = _options.context,
           .onChanged = [this] { changed(); },
           .nameLabel = QStringLiteral("Lineage %1").arg(i + 1),
           .removeLabel = QStringLiteral("Remove lineage"),
           .showRepeatable = false,
           .onRemove = [this, mark] { removeLineage(mark); }},
          _section);
      card->setObjectName(QStringLiteral("lineage-card"));
      found = _cards.emplace(mark, std::make_pair(card, i)).first;
    } else {
      found->second.first->refresh();
    }
    // Adding a widget that is already in a layout takes it out of its old place first. Cards
    // waiting to be deleted may still be in the column, and inserting at `i` keeps the live ones
    // ahead of them in list order.
    _cardColumn->insertWidget(static_cast<int>(i), found->second.first);
    found->second.first->show();
  }
  _order = std::move(order);
}

// Follows `_order` because the map is keyed by mark and its own order says nothing about the
// list's.
std::vector<OptionCard*> SpeciesLineagesStep::cards() const {
  std::vector<OptionCard*> shown;
  for (const rules::JsonIdentity mark : _order) {
    const auto found = _cards.find(mark);
    if (found != _cards.end()) shown.push_back(found->second.first);
  }
  return shown;
}

void SpeciesLineagesStep::addLineage() {
  Json* trait = _options.trait();
  if (!trait) return;
  Json& choice = (*trait)["choice"];
  // A choice of another type is replaced here, and "options" that are no list start over as empty
  // below, so the button works on such data too.
  if (!choice.is_object()) choice = Json::object();
  Json next = Json::array();
  if (const Json* existing = lineageOptions(*trait)) next = *existing;
  next.push_back(newLineage());
  // Done before the move below, after which `next` no longer holds the lineage.
  if (_options.added) _options.added->add(next.back());
  choice["options"] = std::move(next);
  changed();
}

void SpeciesLineagesStep::removeLineage(rules::JsonIdentity mark) {
  Json* list = lineages();
  if (!list) return;
  // Goes by mark because a card's number counts only objects: in a list that begins with a plain
  // number, the first lineage's card says 1 and its place is 0, but its index is 1.
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (rules::jsonIdentity((*list)[i]) != mark) continue;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  changed();
}

void SpeciesLineagesStep::changed() {
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// -- review ---------------------------------------------------------------------------------------------

SpeciesReviewStep::SpeciesReviewStep(std::function<void(SpeciesStep)> onGo, QWidget* parent)
    : QWidget(parent), _onGo(std::move(onGo)) {
  speciesColumn(this, 0);
}

// Builds the whole page anew at each call, so nothing of the last preview or gap list is left
// over. `_content` is one child that holds it all and can be swapped in one step.
void SpeciesReviewStep::show(const std::optional<rules::ContentEntry>& preview, const std::vector<SpeciesGap>& gaps) {
  if (_content) {
    _content->hide();
    _content->deleteLater();
  }
  _content = new QWidget(this);
  QVBoxLayout* column = speciesColumn(_content, 12);
  // The rows get the address of `_onGo`, so it has to be the member; a local would be gone by the
  // time a row is pressed.
  const std::vector<ReviewGap> rows = reviewGapRows(gaps, &_onGo);
  addReviewGaps(column, rows, _content, 110);
  // A preview may be missing or may hold data that doesn't parse as a species; both show the note.
  if (preview && preview->parsedAs<rules::SpeciesData>()) {
    column->addWidget(new characters::SpeciesOverview({.entry = *preview}, _content));
  } else {
    column->addWidget(spellNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), _content));
  }
  column->addStretch();
  layout()->addWidget(_content);
  _content->show();
}

// -- summary --------------------------------------------------------------------------------------------

SpeciesSummary::SpeciesSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("species-summary"));
  QVBoxLayout* column = speciesColumn(this, 2);
  _title = styledLabel(QString(), appTheme().text.titleSmall, this);
  _title->setWordWrap(true);
  // Without it QLabel would guess the format and show a name typed with markup as formatted text.
  _title->setTextFormat(Qt::PlainText);
  _facts = spellNote(QString(), this);
  _lineages = spellNote(QString(), this);
  _traits = spellNote(QString(), this);
  for (QLabel* line : {_title, _facts, _lineages, _traits}) column->addWidget(line);
}

void SpeciesSummary::refresh(const QString& name, const Json& data, const Json* lineageTrait) {
  const QString trimmed = name.trimmed();
  // Styled again only when it turns to or from "Unnamed species": a new font lays the rail out again.
  const bool unnamed = trimmed.isEmpty();
  if (_unnamed != unnamed) {
    _unnamed = unnamed;
    applyTextStyle(*_title, appTheme().text.titleSmall.withColor(unnamed ? palette::secondary : palette::onSurface));
  }
  _title->setText(unnamed ? QStringLiteral("Unnamed species") : trimmed);
  QStringList sizes;
  for (const Size size : sizesOf(data)) sizes << sizeLabel(size);
  QStringList facts;
  if (!sizes.isEmpty()) facts << sizes.join(QStringLiteral(" or "));
  // No whole number to read shows as 30, the figure the basics page shows for a missing speed.
  const std::optional<int> speed = rules::editedWholeNumber(data, "speed");
  facts << QString::number(speed.value_or(30)) + QStringLiteral(" ft");
  _facts->setText(facts.join(QStringLiteral(" · ")));
  // `one` is the whole phrase and `many` only the noun: 1 gives "1 trait", 0 gives "0 traits".
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return count == 1 ? QString::fromLatin1(one) : QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(many);
  };
  _lineages->setVisible(lineageTrait != nullptr);
  if (lineageTrait) {
    const Json* lineages = lineageOptions(*lineageTrait);
    const auto count = lineages ? std::count_if(lineages->begin(), lineages->end(),
                                                [](const Json& lineage) { return lineage.is_object(); })
                                : 0;
    _lineages->setText(counted(static_cast<std::size_t>(count), "1 lineage", "lineages"));
  }
  const Json* list = rules::editedList(data, "traits");
  const auto traitCount =
      list ? std::count_if(list->begin(), list->end(), [](const Json& trait) { return trait.is_object(); }) : 0;
  _traits->setText(counted(static_cast<std::size_t>(traitCount), "1 trait", "traits"));
}

QString SpeciesSummary::text() const {
  QStringList lines{_title->text(), _facts->text()};
  // isHidden() and not isVisible(), which would also be false while the summary itself isn't on
  // screen. refresh() has to run first, as it sets whether the line is hidden.
  if (!_lineages->isHidden()) lines << _lineages->text();
  lines << _traits->text();
  return lines.join(QLatin1Char('\n'));
}

}  // namespace app::content_editors
