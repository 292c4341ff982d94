/*
 * Builds the pages of a class editor as Qt widgets that read and write one JSON object in place.
 * The two editing steps seed a missing key, lay out their controls and end construction with
 * refresh(), which copies the JSON into those controls. An edit runs the other way: the control's
 * handler writes the JSON first and then tells the host through a callback. The name is the
 * exception, since the host keeps it and passes it in. The review and the summary write nothing
 * and stay blank until the host calls show() or refresh() on them.
 */
#include "vtt_app/content_editors/class_wizard/class_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <array>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"

namespace app::content_editors {

using base::Json;

namespace {

// The sizes offered as segments. storedHitDie() lets other sizes through, so a stored 20 still
// gives a d20 note although no segment here stands for it.
constexpr std::array<int, 4> kHitDice{6, 8, 10, 12};

QStringList classTexts(const Json& data, std::string_view key) {
  QStringList texts;
  for (const std::string& text : strings(data, key)) texts << QString::fromStdString(text);
  return texts;
}

// Starts from an explicit array so that an empty list is stored as [] and not as null.
Json classTextList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// The map under `key`, made an empty object first when it is something else.
Json& classObjectAt(Json& data, const char* key) {
  // The reference points into `data`, so callers use it at once and don't hold it across a
  // callback that could change or replace the object.
  Json& value = data[key];
  if (!value.is_object()) value = Json::object();
  return value;
}

// Passing the owner to the layout's constructor installs it as that widget's layout, so call this
// once for a widget that has none yet. The owner then deletes it.
QVBoxLayout* classColumn(QWidget* owner, int spacing = 12) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

QLabel* classLine(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Both %1 marks take the die and %2 takes the fixed gain, half the die plus one. A d8 reads as 8
// at level 1, then 5 (or 1d8) a level; a d12 gives 12, then 7.
QString hitPointNote(int die) {
  return QStringLiteral("Hit points at level 1: %1 + Constitution modifier; then %2 (or 1d%1) + Constitution modifier "
                        "a level.")
      .arg(die)
      .arg(die / 2 + 1);
}

// Reads the hit die without trusting the JSON's shape: a missing key, a value that isn't an
// integer, or `data` that is no object gives 8. The basics page and the summary both go through
// here, so they agree on the die.
int storedHitDie(const Json& data) {
  const auto it = data.is_object() ? data.find("hitDie") : data.end();
  if (it == data.end() || !it->is_number_integer()) return 8;
  const auto die = it->get<std::int64_t>();
  // The range is checked on the 64-bit value, before narrowing, so a huge number can't wrap into a
  // plausible die. 12 and 1000 pass; 0, -6 and 1001 become 8.
  return die > 0 && die <= 1000 ? static_cast<int>(die) : 8;
}

// -- lines and chips -------------------------------------------------------------------------------------

ClassLines::ClassLines(const QString& label, const QStringList& lines, const QString& help,
                       std::function<void(const QStringList&)> onChanged, QWidget* parent)
    : QWidget(parent) {
  QVBoxLayout* column = classColumn(this, 0);
  _field = new SpellTextBox({.value = lines.join(QLatin1Char('\n')),
                             .onChanged = [onChanged = std::move(onChanged)](const QString& text) {
                               // The owner receives the parsed list and not the raw text, which is
                               // why setLines() compares parsed lines too.
                               if (onChanged) onChanged(parseLines(text));
                             },
                             .label = label,
                             .help = help.isEmpty() ? QStringLiteral("One per line") : help,
                             .lines = 1},
                            this);
  column->addWidget(_field);
}

// Shows `lines` only if they differ from what the box already parses to. Typing stores a list that
// may come straight back through the owner's refresh(), and rewriting the box then would disturb
// the text being typed.
void ClassLines::setLines(const QStringList& lines) {
  // Typed blank lines and spaces stay until the field is left.
  if (parseLines(_field->box()->toPlainText()) == lines) return;
  _field->setValue(lines.join(QLatin1Char('\n')));
}

// Edits one JSON list of strings through two controls: a chip for each known option and a text box
// for whatever else the list holds. Neither control is the source of truth. Each edit splits the
// stored list again, changes its own half and writes both halves back, so a chip never drops a
// typed line and typing never clears a chip.
ClassChipsAndOther::ClassChipsAndOther(ClassChipsAndOtherOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = classColumn(this, 8);
  const QString key = QString::fromStdString(_options.key);
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  for (const QString& option : _options.known) {
    auto* chip = new BrindleChip(option, chips);
    chip->setObjectName(key + QLatin1Char('-') + option);
    chip->setOnSelected([this, option](bool on) {
      auto [selected, other] = split();
      QStringList now;
      for (const QString& known : _options.known) {
        // Takes the new state for the tapped chip and the stored state for the others. Walking the
        // known options keeps their order: with Shields stored, turning on Light armor gives Light
        // armor, Shields, whatever order they were tapped in.
        if (known == option ? on : selected.contains(known)) now << known;
      }
      store(now, other);
    });
    wrap->addWidget(chip);
    // Chips are added in the order of _options.known, and refresh() and chip() match the two by
    // index, so neither list may be reordered or filtered alone.
    _chips.push_back(chip);
  }
  column->addWidget(chips);
  // The box starts empty and is filled by refresh() below. A typed line that equals a known option
  // is stored as typed, but the next split() counts it as that chip: typing Shields under other
  // armor selects the Shields chip on refresh.
  _lines = new ClassLines(_options.label, {}, _options.help,
                          [this](const QStringList& lines) { store(split().first, lines); }, this);
  _lines->setObjectName(key + QStringLiteral("-other"));
  column->addWidget(_lines);
  // Has to come last, as it uses both the chips and the text box.
  refresh();
}

// Sorts the stored list into known options and the rest. The first half follows the order of the
// known options and holds each at most once, even if the JSON repeats it; the second keeps the
// stored order and any repeats. [Net, Shields, Light armor] splits into [Light armor, Shields] and
// [Net].
std::pair<QStringList, QStringList> ClassChipsAndOther::split() const {
  const QStringList texts = classTexts(*_options.data, _options.key);
  QStringList selected, other;
  for (const QString& known : _options.known) {
    if (texts.contains(known)) selected << known;
  }
  for (const QString& text : texts) {
    if (std::find(_options.known.begin(), _options.known.end(), text) == _options.known.end()) other << text;
  }
  return {selected, other};
}

// Replaces the whole list, known options first and the others after them. It doesn't update the
// controls; they catch up at the next refresh(). The callback is copied to a local because a
// rebuild may destroy this widget, and _options with it, while the call is still running.
void ClassChipsAndOther::store(const QStringList& selected, const QStringList& other) {
  (*_options.data)[_options.key] = classTextList(selected + other);
  // Last: the host may rebuild the page while it takes the change.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

void ClassChipsAndOther::refresh() {
  const auto [selected, other] = split();
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setSelected(selected.contains(_options.known[i]));
  _lines->setLines(other);
}

// Finds the chip by its option text; gives nullptr for text that isn't a known option.
BrindleChip* ClassChipsAndOther::chip(const QString& option) const {
  for (std::size_t i = 0; i < _chips.size(); ++i) {
    if (_options.known[i] == option) return _chips[i];
  }
  return nullptr;
}

// -- basics ----------------------------------------------------------------------------------------------

BasicsStep::BasicsStep(BasicsStepOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  Json& data = *_options.data;
  // Seeds the key straight into the JSON without calling onChanged, so opening the page isn't
  // reported as an edit. A key that exists with the wrong type stays as it is until an edit goes
  // through primary(). The step keeps the pointer in _options.data, so the object must outlive it.
  if (!data.contains("primaryAbility")) data["primaryAbility"] = {{"abilities", Json::array()}, {"all", false}};
  QVBoxLayout* column = classColumn(this);
  _name = new SpellField({.value = _options.name,
                          .onChanged = [this](const QString& typed) {
                            // The name goes to the host and isn't written to the JSON, which is
                            // why refresh() takes it as an argument.
                            const auto onName = _options.onName;
                            if (onName) onName(typed);
                          },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("class-name"));
  column->addWidget(_name);
  _description = new SpellTextBox({.onChanged = [this](const QString& text) {
                                     (*_options.data)["description"] = text.toStdString();
                                     changed();
                                   },
                                   .label = QStringLiteral("Description"),
                                   .help = QStringLiteral("What the character wizard shows beside the class"),
                                   .lines = 3},
                                  this);
  _description->setObjectName(QStringLiteral("class-description"));
  column->addWidget(_description);

  column->addWidget(new characters::SectionHeading(QStringLiteral("Hit die"), nullptr, this));
  std::vector<BrindleSegment> dice;
  for (int die : kHitDice) {
    dice.push_back({.value = die, .label = QStringLiteral("d%1").arg(die), .key = QStringLiteral("hit-die-%1").arg(die)});
  }
  _hitDie = new BrindleSegmented(std::move(dice), this);
  _hitDie->setObjectName(QStringLiteral("class-hit-die"));
  _hitDie->setOnChanged([this](std::optional<QVariant> value) {
    // An empty selection is ignored, so the JSON keeps the last die chosen.
    if (!value) return;
    (*_options.data)["hitDie"] = value->toInt();
    changed();
  });
  column->addWidget(_hitDie, 0, Qt::AlignLeft);
  _hitPoints = spellNote(QString(), this);
  _hitPoints->setObjectName(QStringLiteral("class-hit-points"));
  column->addWidget(_hitPoints);

  column->addWidget(new characters::SectionHeading(QStringLiteral("Primary ability"), nullptr, this));
  _abilities = new ChoiceChips({.label = QStringLiteral("What it relies on"),
                                .options = abilityOptions(),
                                .onChanged =
                                    [this](const QStringList& picked) {
                                      Json& primaryAbility = primary();
                                      primaryAbility["abilities"] = classTextList(picked);
                                      // Any or all means nothing with fewer than two abilities,
                                      // and refresh() hides that switch then. Clearing the flag
                                      // keeps a hidden true from coming back: with two abilities
                                      // and All of them set, dropping one and adding another
                                      // starts again at Any one of them.
                                      if (picked.size() < 2) primaryAbility["all"] = false;
                                      changed();
                                    },
                                .key = QStringLiteral("primary")},
                               this);
  column->addWidget(_abilities);
  _all = new BrindleSegmented({{.value = false, .label = QStringLiteral("Any one of them"), .key = QStringLiteral("primary-any")},
                               {.value = true, .label = QStringLiteral("All of them"), .key = QStringLiteral("primary-all")}},
                              this);
  _all->setObjectName(QStringLiteral("class-primary-all"));
  _all->setOnChanged([this](std::optional<QVariant> value) {
    if (!value) return;
    primary()["all"] = value->toBool();
    changed();
  });
  column->addWidget(_all, 0, Qt::AlignLeft);
  column->addWidget(spellNote(QStringLiteral("Multiclassing into or out of the class needs 13 in it."), this));
  column->addStretch();
  // The controls above are mostly built without values; this first refresh fills them from the
  // JSON.
  refresh(_options.name);
}

// For writing only, since it creates or replaces the map. refresh() looks the key up itself and so
// leaves the JSON untouched.
Json& BasicsStep::primary() { return classObjectAt(*_options.data, "primaryAbility"); }

// The handlers call this last, after their write, and touch no member afterwards. The local copy
// keeps the callback alive if the host destroys this step during the call.
void BasicsStep::changed() {
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Copies the JSON into the controls and tolerates wrong types: a description that isn't text shows
// as empty, and a primaryAbility that isn't a map counts as no abilities.
void BasicsStep::refresh(const QString& name) {
  const Json& data = *_options.data;
  _name->setValue(name);
  const auto description = data.find("description");
  _description->setValue(description != data.end() && description->is_string()
                             ? QString::fromStdString(description->get<std::string>())
                             : QString());
  const int die = storedHitDie(data);
  _hitDie->setSelected(die);
  _hitPoints->setText(hitPointNote(die));
  const auto primaryAbility = data.find("primaryAbility");
  const bool isMap = primaryAbility != data.end() && primaryAbility->is_object();
  const QStringList abilities = isMap ? classTexts(*primaryAbility, "abilities") : QStringList();
  _abilities->setSelected(abilities);
  // Compares as Json instead of converting to bool, so a missing flag, a number or text reads as
  // false and doesn't raise a type error.
  _all->setSelected(isMap && primaryAbility->value("all", Json()) == Json(true));
  _all->setVisible(abilities.size() >= 2);
}

// -- proficiencies ---------------------------------------------------------------------------------------

ProficienciesStep::ProficienciesStep(ProficienciesStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  Json& data = *_options.data;
  // A new class starts with a choice of 2 from an empty list, and an empty list stands for any
  // skill. As on the basics page, this is written without calling onChanged.
  if (!data.contains("skills")) data["skills"] = {{"choose", 2}, {"from", Json::array()}};
  QVBoxLayout* column = classColumn(this);
  // Shared by the three chip lists below. They write to the JSON themselves, so all that is left
  // is to report the change.
  const auto touch = [this] { changed(); };

  column->addWidget(new characters::SectionHeading(QStringLiteral("Saving throws"), nullptr, this));
  _saves = new ChoiceChips({.label = QStringLiteral("Proficient in"),
                            .options = abilityOptions(),
                            .onChanged =
                                [this](const QStringList& picked) {
                                  (*_options.data)["savingThrows"] = classTextList(picked);
                                  changed();
                                },
                            .key = QStringLiteral("saves")},
                           this);
  column->addWidget(_saves);
  column->addWidget(spellNote(
      QStringLiteral("Classes give two: usually one strong (Dexterity, Constitution or Wisdom) and one weak."), this));

  column->addWidget(new characters::SectionHeading(QStringLiteral("Skills"), nullptr, this));
  auto* chooseRow = new QWidget(this);
  auto* row = new QHBoxLayout(chooseRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(styledLabel(QStringLiteral("Choose"), appTheme().text.bodyMedium, chooseRow));
  // Built without a value or a handler; refresh() supplies both through setOptions(), so the
  // stepper stores nothing before the first refresh.
  _choose = new characters::NumberStepper({.min = 0, .max = 18, .label = QStringLiteral("skills to choose")}, chooseRow);
  _choose->setObjectName(QStringLiteral("class-skills-choose"));
  row->addWidget(_choose);
  _from = styledLabel(QString(), appTheme().text.bodyMedium, chooseRow);
  _from->setObjectName(QStringLiteral("class-skills-from"));
  row->addWidget(_from);
  row->addStretch();
  column->addWidget(chooseRow);
  _skillChips = new ChoiceChips({.label = QStringLiteral("Skills to choose from (any when none)"),
                                 .options = skillOptions(),
                                 .onChanged =
                                     [this](const QStringList& picked) {
                                       skills()["from"] = classTextList(picked);
                                       changed();
                                     },
                                 .key = QStringLiteral("skill")},
                                this);
  column->addWidget(_skillChips);

  const std::vector<QString> armor{QStringLiteral("Light armor"), QStringLiteral("Medium armor"),
                                   QStringLiteral("Heavy armor"), QStringLiteral("Shields")};
  const std::vector<QString> weapons{QStringLiteral("Simple weapons"), QStringLiteral("Martial weapons")};
  // The multiclass list offers the armor options followed by the weapon options. This order is
  // also the order in which the chosen ones are stored.
  std::vector<QString> every = armor;
  every.insert(every.end(), weapons.begin(), weapons.end());

  column->addWidget(new characters::SectionHeading(QStringLiteral("Armor"), nullptr, this));
  // Kept in _lists as well as in the layout so that refresh() can reach each of them.
  _lists.push_back(new ClassChipsAndOther(
      {.data = _options.data, .key = "armor", .known = armor, .label = QStringLiteral("Other armor"), .onChanged = touch},
      this));
  column->addWidget(_lists.back());
  column->addWidget(new characters::SectionHeading(QStringLiteral("Weapons"), nullptr, this));
  _lists.push_back(new ClassChipsAndOther(
      {.data = _options.data,
       .key = "weapons",
       .known = weapons,
       .label = QStringLiteral("Other weapons"),
       .help = QStringLiteral(
           "One per line, such as Martial weapons that have the Finesse or Light property, or Longswords"),
       .onChanged = touch},
      this));
  column->addWidget(_lists.back());

  column->addWidget(new characters::SectionHeading(QStringLiteral("Tools"), nullptr, this));
  _tools = new ClassLines(QStringLiteral("Tools"), classTexts(data, "tools"),
                          QStringLiteral("One per line, such as Thieves' Tools"), [this](const QStringList& lines) {
                            (*_options.data)["tools"] = classTextList(lines);
                            changed();
                          },
                          this);
  _tools->setObjectName(QStringLiteral("class-tools"));
  column->addWidget(_tools);

  column->addWidget(new characters::SectionHeading(QStringLiteral("When multiclassing into it"), nullptr, this));
  _lists.push_back(new ClassChipsAndOther({.data = _options.data,
                                           .key = "multiclassProficiencies",
                                           .known = every,
                                           .label = QStringLiteral("Other"),
                                           .help = QStringLiteral("One per line, such as One skill of your choice"),
                                           .onChanged = touch},
                                          this));
  column->addWidget(_lists.back());
  column->addStretch();
  refresh();
}

// For writing only, like primary() on the basics page: a `skills` value that isn't a map is
// replaced by an empty one.
Json& ProficienciesStep::skills() { return classObjectAt(*_options.data, "skills"); }

void ProficienciesStep::changed() {
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Brings every control in line with the JSON without changing it. Call it after the JSON is
// changed from elsewhere, since the controls don't watch it.
void ProficienciesStep::refresh() {
  const Json& data = *_options.data;
  _saves->setSelected(classTexts(data, "savingThrows"));
  const auto found = data.find("skills");
  // Named, not a temporary, so that both branches below are lvalues of one type and skillMap
  // refers to a map without copying it.
  const Json none = Json::object();
  const Json& skillMap = found != data.end() && found->is_object() ? *found : none;
  const auto choose = skillMap.find("choose");
  // Clamps in 64 bits before narrowing, to the same 0 to 18 as the stepper. A stored 25 shows as
  // 18, -1 as 0 and the text "2" as 0. The stored value itself stays until the user steps it.
  const int count = choose != skillMap.end() && choose->is_number_integer()
                        ? static_cast<int>(std::clamp<std::int64_t>(choose->get<std::int64_t>(), 0, 18))
                        : 0;
  _choose->setOptions({.value = count,
                       .min = 0,
                       .max = 18,
                       .label = QStringLiteral("skills to choose"),
                       .onChanged = [this](int value) {
                         skills()["choose"] = value;
                         changed();
                       }});
  const QStringList from = classTexts(skillMap, "from");
  // With no skills picked the sentence ends here, as in Choose 2 from any skill; otherwise the
  // selected chips below complete it.
  _from->setText(from.isEmpty() ? QStringLiteral("from any skill") : QStringLiteral("from"));
  _skillChips->setSelected(from);
  for (ClassChipsAndOther* list : _lists) list->refresh();
  _tools->setLines(classTexts(data, "tools"));
}

// -- review ----------------------------------------------------------------------------------------------

ReviewStep::ReviewStep(std::function<void(ClassStep)> goTo, QWidget* parent) : QWidget(parent), _goTo(std::move(goTo)) {
  // Only the empty layout is made here; show() adds the content to it through layout().
  classColumn(this, 0);
}

// Rebuilds the whole view on each call instead of updating it. The gaps are listed whether or not
// there is a preview, so a class that can't be shown still tells the user what is missing.
void ReviewStep::show(const std::optional<rules::ContentEntry>& preview, const std::vector<ClassGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    // Deletion waits for the event loop, so the old body is hidden now to keep it from sharing the
    // layout with the new one in the meantime.
    _body->hide();
    _body->deleteLater();
  }
  _body = new QWidget(this);
  QVBoxLayout* column = classColumn(_body);
  // Passes the address of the member, not a copy. _goTo is set once in the constructor and stays
  // put while bodies come and go.
  const std::vector<ReviewGap> missing = reviewGapRows(gaps, &_goTo);
  addReviewGaps(column, missing, _body, 110);
  if (preview) {
    column->addWidget(new characters::ClassOverview({.entry = *preview, .tableOpen = true}, _body));
  } else {
    QLabel* line = classLine(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), spellNoteStyle(), _body);
    line->setObjectName(QStringLiteral("review-unreadable"));
    column->addWidget(line);
  }
  column->addStretch();
  layout()->addWidget(_body);
}

// -- summary ---------------------------------------------------------------------------------------------

ClassSummary::ClassSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("class-summary"));
  QVBoxLayout* column = classColumn(this, 4);
  _name = classLine(QString(), appTheme().text.titleSmall, this);
  _name->setObjectName(QStringLiteral("class-summary-name"));
  // Caps the name at two lines of its own font, so a long name can't push the other lines down. It
  // is measured after styling; refresh() later uses the same text style, with another color for
  // the placeholder.
  _name->setMaximumHeight(QFontMetrics(_name->font()).lineSpacing() * 2);
  _die = classLine(QString(), spellNoteStyle(), this);
  _saves = classLine(QString(), spellNoteStyle(), this);
  _features = classLine(QString(), spellNoteStyle(), this);
  for (QLabel* line : {_name, _die, _saves, _features}) column->addWidget(line);
  column->addStretch();
}

// Fills the summary from the name and the JSON, both passed in, and keeps neither. Call it again
// after each edit that should show.
void ClassSummary::refresh(const QString& name, const Json& data) {
  const QString trimmed = name.trimmed();
  _name->setText(trimmed.isEmpty() ? QStringLiteral("Unnamed class") : trimmed);
  // The style is set in both cases, so the muted color of the placeholder goes away once a name is
  // typed.
  applyTextStyle(*_name, trimmed.isEmpty() ? appTheme().text.titleSmall.withColor(palette::secondary)
                                           : appTheme().text.titleSmall);
  QString casting = QStringLiteral("No spells");
  if (const Json* block = spellcasting(data)) {
    const auto ability = block->find("ability");
    const auto known = ability != block->end() && ability->is_string()
                           ? rules::tryParseAbility(ability->get<std::string>())
                           : std::nullopt;
    // An ability no caster has reads as a plain caster.
    casting = known ? QString::fromUtf8(rules::label(*known).data()) + QStringLiteral(" caster") : QStringLiteral("Caster");
  }
  // The die and the casting share one line: a hit die of 10 and no spellcasting block give "d10 ·
  // No spells".
  _die->setText(QStringLiteral("d%1 · ").arg(storedHitDie(data)) + casting);
  QStringList saves;
  for (const std::string& code : strings(data, "savingThrows")) {
    // Codes that don't parse as an ability are left out. If none remain the line is hidden, so the
    // label never stands alone.
    if (rules::tryParseAbility(code)) saves << QString::fromStdString(code);
  }
  _saves->setText(QStringLiteral("Saves: ") + saves.join(QStringLiteral(", ")));
  _saves->setVisible(!saves.isEmpty());
  const auto features = data.find("features");
  // A missing key or a value that isn't an array counts as 0, which reads "0 features"; only
  // exactly 1 takes the singular.
  const std::size_t count = features != data.end() && features->is_array() ? features->size() : 0;
  _features->setText(count == 1 ? QStringLiteral("1 feature") : QStringLiteral("%1 features").arg(count));
}

}  // namespace app::content_editors
