/*
 * Builds the pages of the background editor over one JSON map that the caller owns and the pages
 * reach through their options. A user's edit is written to the map first and the host is told
 * afterwards through onChanged, so a listener reads the new data. Chips, cards and lists are then
 * set again from the map rather than from the widget's own state, which keeps the view in step
 * when an edit is refused or changes more than was tapped. The name is the exception: it goes to
 * the host through onName and isn't stored in the map here. The review page only shows what it is
 * given.
 */
#include "vtt_app/content_editors/background_wizard/background_steps.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_app/content/modifier_sentences.h"
#include "vtt_app/content_editors/feat_steps.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/library_states.h"

namespace app::content_editors {

using base::Json;

namespace {

// A string_view need not end in a null character, so its length is passed along with the pointer.
QString backgroundText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Callbacks are optional, and calling an empty std::function would throw, so the pages notify the
// host through this check.
void backgroundCall(const std::function<void()>& onChanged) {
  if (onChanged) onChanged();
}

// A one-line note of these pages, muted and small, with its key when given.
QLabel* backgroundNote(const QString& text, const QString& key = {}) {
  // Plain text is forced because notes can carry keys from the data, which must not be read as
  // markup.
  QLabel* note = spellNote(text);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  if (!key.isEmpty()) note->setObjectName(key);
  return note;
}

// An entry that yields no FeatData counts as not Origin, so it is left off the feat list unless it
// is the one already granted.
bool isOriginFeat(const rules::ContentEntry& entry) {
  const auto* feat = entry.parsedAs<rules::FeatData>();
  return feat && feat->category() == rules::FeatCategory::origin;
}

// Giving the layout its widget in the constructor installs it, so callers can add through
// chips->layout() at once.
QWidget* backgroundChips(QWidget* parent) {
  auto* chips = new QWidget(parent);
  new WrapLayout(8, 8, chips);
  return chips;
}

}  // namespace

// -- basics ----------------------------------------------------------------------------------------------

BackgroundBasicsStep::BackgroundBasicsStep(BackgroundBasicsOptions options, QWidget* parent)
    : StepPage({}, parent), _options(std::move(options)) {
  auto* name = new SpellField({.value = _options.name,
                               .onChanged =
                                   [this](const QString& typed) {
                                     // The local copy keeps the callable alive for the whole call,
                                     // even if the host's response destroys this page and its
                                     // _options with it.
                                     const auto onName = _options.onName;
                                     if (onName) onName(typed);
                                   },
                               .label = QStringLiteral("Name")});
  name->setObjectName(QStringLiteral("background-name"));
  auto* description =
      new SpellTextBox({.value = QString::fromStdString(rules::editedText(*_options.data, "description")),
                        .onChanged =
                            [this](const QString& text) {
                              (*_options.data)["description"] = text.toStdString();
                              // The map already holds the new text at this point; the host must
                              // not be told earlier.
                              backgroundCall(_options.onChanged);
                            },
                        .label = QStringLiteral("Description"),
                        .help = QStringLiteral("What the character wizard shows beside the background"),
                        .lines = 3});
  description->setObjectName(QStringLiteral("background-description"));
  column()->layout()->addWidget(name);
  column()->layout()->addWidget(description);
}

// -- abilities -------------------------------------------------------------------------------------------

BackgroundAbilitiesStep::BackgroundAbilitiesStep(BackgroundMapOptions options, QWidget* parent)
    : StepPage({}, parent), _options(std::move(options)) {
  QWidget* chips = backgroundChips(column());
  for (const auto& word : rules::kAbilityWords) {
    const rules::Ability ability = word.value;
    auto* chip = new BrindleChip(backgroundText(word.label), chips);
    chip->setObjectName(QStringLiteral("ability-") + backgroundText(word.json));
    // The chip's own new state is ignored. The tap goes to the data, which may refuse it, and
    // refresh() then sets the chip to match.
    chip->setOnSelected([this, ability](bool) { tap(ability); });
    chips->layout()->addWidget(chip);
    _chips.emplace_back(ability, chip);
  }
  // The note has to exist before refresh() runs at the end of the constructor, since refresh()
  // sets its visibility.
  _refusedNote = backgroundNote(QStringLiteral("A background raises exactly three abilities."),
                                QStringLiteral("abilities-refused"));
  column()->layout()->addWidget(chips);
  column()->layout()->addWidget(_refusedNote);
  column()->layout()->addWidget(
      backgroundNote(QStringLiteral("Players add 2 to one and 1 to another, or 1 to all three.")));
  refresh();
}

// With STR, WIS and CHA chosen, a tap on DEX is refused: the map stays the same, refresh() clears
// the DEX chip and shows the note, and the host hears nothing. A tap on WIS is accepted and hides
// the note again, because _refused is overwritten on each tap.
void BackgroundAbilitiesStep::tap(rules::Ability ability) {
  _refused = !toggleAbility(*_options.data, ability);
  refresh();
  if (!_refused) backgroundCall(_options.onChanged);
}

// Sets each chip from the stored list, so it can be called after any change, or after none.
void BackgroundAbilitiesStep::refresh() {
  const std::vector<rules::Ability> chosen = abilitiesOf(*_options.data);
  for (const auto& [ability, chip] : _chips) {
    chip->setSelected(std::find(chosen.begin(), chosen.end(), ability) != chosen.end());
  }
  _refusedNote->setVisible(_refused);
}

// -- feat ------------------------------------------------------------------------------------------------

BackgroundFeatStep::BackgroundFeatStep(BackgroundFeatOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // choiceOptions() reads _options, which the initializer list has already filled by now.
  _choice = new characters::ChoiceStep(choiceOptions(), this);
  column->addWidget(_choice);
}

// Works out the whole state of the list and its side pane from the map. Both the constructor and
// changed() use it, so a rebuilt page and a new one come out alike.
characters::ChoiceStepOptions BackgroundFeatStep::choiceOptions() {
  const Json& data = *_options.data;
  const std::optional<std::string> key = grantedKey(data);
  // Null has two causes, no grant or a key this library lacks; the placeholder choice further down
  // tells them apart by `key`.
  const rules::ContentEntry* granted = key ? _options.library.byKey(rules::ContentKind::feat, *key) : nullptr;
  characters::ChoiceStepOptions choice;
  for (const rules::ContentEntry* entry : _options.library.ofKind(rules::ContentKind::feat)) {
    // A granted feat that isn't an Origin feat is listed too; without it the current choice would
    // be missing from the list.
    if (isOriginFeat(*entry) || entry == granted) choice.options.push_back(*entry);
  }
  if (granted) choice.chosenId = granted->id();
  // The list reports an entry's id, but the map stores the feat's key, so the entry is looked up
  // again. An id that matches nothing changes nothing.
  choice.onChoose = [this](const std::string& id) {
    for (const rules::ContentEntry* entry : _options.library.ofKind(rules::ContentKind::feat)) {
      if (entry->id() != id) continue;
      grantFeat(*_options.data, entry->key());
      changed();
      return;
    }
  };
  choice.createLabel = QStringLiteral("Create a custom feat…");
  choice.onCreate = [this] { backgroundCall(_options.onCreate); };
  // A feat that was found gets its overview, a key without an entry gets a message naming that
  // key, and no grant gets the prompt to pick one.
  if (granted) {
    choice.overview = overview(*granted);
  } else if (key) {
    choice.placeholder =
        QStringLiteral("This campaign has no feat '%1'. Pick another, or make it.").arg(QString::fromStdString(*key));
  } else {
    choice.placeholder = QStringLiteral("Pick an Origin feat to see what it gives.");
  }
  return choice;
}

// Builds a new pane on each call, without a parent; choiceOptions() hands it on as the choice's
// overview. It reads the fixed option from the map, so the map must be up to date before the call.
QWidget* BackgroundFeatStep::overview(const rules::ContentEntry& entry) {
  auto* pane = new QWidget;
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Explains why a feat outside the usual category appears: it was granted already, perhaps
  // through hand-edited data.
  if (!isOriginFeat(entry))
    column->addWidget(backgroundNote(QStringLiteral("Not an Origin feat"), QStringLiteral("not-origin")));
  if (entry.parsedAs<rules::FeatData>()) {
    SpellNames spellNames;
    // Maps each spell's key to its name for the feat's overview; should a key occur twice, the
    // later name wins.
    for (const rules::KeyedName& spell : rules::librarySpells(_options.library)) spellNames[spell.key] = spell.name;
    column->addWidget(new FeatOverview(entry, spellNames, pane));
  }
  const auto* feat = entry.parsedAs<rules::FeatData>();
  // Without parsed feat data the options are empty, and the pane can still show a fixed option
  // through the note below.
  const std::vector<rules::ChoiceOption> options = feat ? feat->options() : std::vector<rules::ChoiceOption>{};
  const std::optional<std::string> fixed = fixedOption(*_options.data);
  if (!options.empty()) {
    column->addWidget(new characters::SectionHeading(QStringLiteral("The feat's option"), nullptr, pane));
    QWidget* cards = backgroundChips(pane);
    const auto addCard = [&](const QString& title, const QString& subtitle, const QString& key,
                             std::optional<std::string> choice) {
      // `selected` compares two optionals: with nothing fixed, nullopt equals nullopt and marks
      // "Let the player choose"; with "cleric" fixed, only the card for that key is marked. A
      // fixed key the feat doesn't offer marks no card.
      auto* card = new PickCard({.title = title,
                                 .subtitle = subtitle,
                                 .selected = fixed == choice,
                                 .onTap =
                                     [this, choice] {
                                       // `choice` is captured by value because addCard's
                                       // parameters are gone by the time a card is tapped.
                                       fixOption(*_options.data, choice);
                                       changed();
                                     },
                                 .width = 220},
                                cards);
      card->setObjectName(key);
      cards->layout()->addWidget(card);
    };
    // This card passes nullopt, which makes fixOption erase the stored choice instead of storing a
    // word for it.
    addCard(QStringLiteral("Let the player choose"), QStringLiteral("Picked when they make a character"),
            QStringLiteral("fixed-none"), std::nullopt);
    for (const rules::ChoiceOption& option : options) {
      addCard(QString::fromStdString(option.name()), QString::fromStdString(option.description()),
              QStringLiteral("fixed-") + QString::fromStdString(option.key()), option.key());
    }
    column->addWidget(cards);
  } else if (fixed) {
    // The feat offers no options, yet the map holds one, so it is shown by its raw key rather than
    // left unseen.
    column->addWidget(
        backgroundNote(QStringLiteral("Its option is fixed as \"%1\".").arg(QString::fromStdString(*fixed))));
  }
  column->addStretch();
  return pane;
}

void BackgroundFeatStep::changed() {
  // The host may build the page again; until it does, the list and overview follow the data here.
  _choice->rebuild(choiceOptions());
  // The host is called last, after this page has been rebuilt, because its answer may be to
  // replace the page.
  backgroundCall(_options.onChanged);
}

// -- proficiencies ---------------------------------------------------------------------------------------

BackgroundProficienciesStep::BackgroundProficienciesStep(BackgroundMapOptions options, QWidget* parent)
    : StepPage({}, parent), _options(std::move(options)) {
  QLayout* layout = column()->layout();
  layout->addWidget(new characters::SectionHeading(QStringLiteral("Skills"), nullptr, column()));
  QWidget* chips = backgroundChips(column());
  // Read once for the initial state; later taps read the list again from the map.
  const std::vector<rules::Skill> chosen = skillsOf(*_options.data);
  for (const auto& word : rules::kSkillWords) {
    const rules::Skill skill = word.value;
    auto* chip = new BrindleChip(backgroundText(word.label), chips);
    chip->setObjectName(QStringLiteral("skill-") + backgroundText(word.json));
    chip->setSelected(std::find(chosen.begin(), chosen.end(), skill) != chosen.end());
    // There is no limit here, so each tap takes effect: a third skill is stored, and the gap list
    // reports the count.
    chip->setOnSelected([this, skill](bool) {
      toggleSkill(*_options.data, skill);
      const std::vector<rules::Skill> now = skillsOf(*_options.data);
      // All chips are set from the stored list, not just the tapped one, so the row shows exactly
      // what the map holds.
      for (const auto& [each, shown] : _chips) shown->setSelected(std::find(now.begin(), now.end(), each) != now.end());
      backgroundCall(_options.onChanged);
    });
    chips->layout()->addWidget(chip);
    _chips.emplace_back(skill, chip);
  }
  layout->addWidget(chips);
  layout->addWidget(backgroundNote(QStringLiteral("Backgrounds give two.")));
  layout->addWidget(new characters::SectionHeading(QStringLiteral("Tools"), nullptr, column()));
  QStringList tools;
  const Json& data = *_options.data;
  if (const auto stored = data.find("tools"); stored != data.end() && stored->is_array()) {
    for (const Json& tool : *stored) {
      tools << QString::fromStdString(tool.is_string() ? tool.get<std::string>() : tool.dump());
    }
  }
  auto* field = new SpellTextBox({.value = tools.join(QLatin1Char('\n')),
                                  .onChanged =
                                      [this](const QString& text) {
                                        // The list is rebuilt whole from the field on each edit,
                                        // so whatever stood under "tools" before, list or not, is
                                        // replaced.
                                        Json lines = Json::array();
                                        for (const QString& line : parseLines(text))
                                          lines.push_back(line.toStdString());
                                        (*_options.data)["tools"] = std::move(lines);
                                        backgroundCall(_options.onChanged);
                                      },
                                  .label = QStringLiteral("Tools"),
                                  .help = QStringLiteral("One per line"),
                                  .hint = QStringLiteral("Calligrapher's Supplies\nOne kind of Gaming Set"),
                                  .lines = 2},
                                 column());
  field->setObjectName(QStringLiteral("background-tools"));
  layout->addWidget(field);
}

// -- review ----------------------------------------------------------------------------------------------

BackgroundReviewStep::BackgroundReviewStep(BackgroundReviewOptions options, QWidget* parent) : StepPage({}, parent) {
  // The layout must be a QVBoxLayout: for any other kind the cast gives null, and the calls below
  // rely on it.
  auto* layout = qobject_cast<QVBoxLayout*>(column()->layout());
  // The rows are built from the gaps and the host's goTo; this page works out no gaps of its own.
  const std::vector<ReviewGap> gaps = reviewGapRows(options.gaps, options.goTo);
  addReviewGaps(layout, gaps, column(), 96);
  // Without a preview entry the page shows a note in its place, and the gap rows above it are
  // there either way.
  if (options.preview) {
    layout->addWidget(
        new characters::BackgroundOverview({.entry = *options.preview, .library = options.library}, column()));
  } else {
    layout->addWidget(backgroundNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON).")));
  }
}

}  // namespace app::content_editors
