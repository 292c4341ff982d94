/*
 * Builds the feat wizard's editing pages: basics, requirements, and benefits with the card for the
 * ability score increase on top. The handlers for the feat's fields write the user's input
 * straight into the live JSON and then call `onChanged`, while the name and the increase switch go
 * out through callbacks of their own. `refresh` is the way back, from the JSON into the widgets,
 * and has to be called after a change made elsewhere. A value of the wrong type is shown as empty
 * or as a default and stays in the data until the user edits that field.
 */
#include "vtt_app/content_editors/feat_steps.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <set>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/enum_label.h"

namespace app::content_editors {

using base::Json;
using rules::FeatCategory;

namespace {

// The length is passed along because a string_view need not end in a null character.
QString featText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The order here is the order of the cards on the page. The titles are not listed because they
// come from the category's own label.
constexpr std::array<std::pair<FeatCategory, const char*>, 4> kCategoryCards{{
    {FeatCategory::origin, "From a background or a Human's Versatile, at level 1"},
    {FeatCategory::general, "Taken in place of an Ability Score Improvement, from level 4"},
    {FeatCategory::fightingStyle, "From a class's Fighting Style feature"},
    {FeatCategory::epicBoon, "At level 19, the last Ability Score Improvement"},
}};

// The callback is optional, and calling an empty std::function would throw, so it is tested first.
// Callers write to the data before they come here, so a listener already reads the new value.
void callBack(const std::function<void()>& onChanged) {
  if (onChanged) onChanged();
}

QVBoxLayout* featColumn(QWidget* widget) {
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

}  // namespace

// -- basics ----------------------------------------------------------------------------------------------

FeatBasicsStep::FeatBasicsStep(FeatBasicsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = featColumn(this);
  _name = new SpellField({.value = _options.name,
                          .onChanged =
                              [this](const QString& typed) {
                                // Copied to a local before the call, so the function stays alive
                                // even if the call leads to this page and its options being torn
                                // down.
                                const auto onName = _options.onName;
                                if (onName) onName(typed);
                              },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("feat-name"));
  column->addWidget(_name);
  // A description that is not text, such as the number 5, starts the box empty. The number stays
  // in the data until something is typed, and the typed text then replaces it.
  _description = new SpellTextBox({.value = QString::fromStdString(rules::editedText(*_options.data, "description")),
                                   .onChanged =
                                       [this](const QString& text) {
                                         (*_options.data)["description"] = text.toStdString();
                                         callBack(_options.onChanged);
                                       },
                                   .label = QStringLiteral("Description"),
                                   .help = QStringLiteral("What the Feats step shows above its benefits"),
                                   .lines = 3},
                                  this);
  _description->setObjectName(QStringLiteral("feat-description"));
  column->addWidget(_description);
  column->addWidget(new characters::SectionHeading(QStringLiteral("Category"), nullptr, this));
  auto* cards = new QWidget(this);
  auto* wrap = new WrapLayout(8, 8, cards);
  for (const auto& [category, subtitle] : kCategoryCards) {
    // A copy for the handler to keep, since the handler runs long after this loop has ended.
    const FeatCategory chosen = category;
    auto* card = new PickCard({.title = QString::fromStdString(rules::enumLabel(rules::jsonText(category))),
                               .subtitle = QString::fromUtf8(subtitle),
                               .onTap =
                                   [this, chosen] {
                                     // Tapping the card that is already selected leaves the data
                                     // alone and notifies nobody. The category is read at the time
                                     // of the tap, so a change made elsewhere in the meantime is
                                     // respected.
                                     if (rules::categoryOf(*_options.data) == chosen) return;
                                     // This can move the minimum level too: a general feat still
                                     // at level 4 goes to 1 when it becomes an origin feat, while
                                     // a level of 8 stays.
                                     rules::setCategory(*_options.data, chosen);
                                     callBack(_options.onChanged);
                                   },
                               .width = 300},
                              cards);
    card->setObjectName(QStringLiteral("category-") + featText(rules::jsonText(category)));
    wrap->addWidget(card);
    // Kept with its category so that `refresh` can find out which card to mark.
    _cards.emplace_back(category, card);
  }
  column->addWidget(cards);
  column->addStretch();
  // The cards were created unselected; this marks the one that fits the data.
  refresh(_options.name);
}

// The name comes in as an argument because it is not part of the feat's JSON, unlike the
// description and the category.
void FeatBasicsStep::refresh(const QString& name) {
  const Json& data = *_options.data;
  _name->setValue(name);
  _description->setValue(QString::fromStdString(rules::editedText(data, "description")));
  const FeatCategory current = rules::categoryOf(data);
  for (const auto& [category, card] : _cards) {
    // Skips cards that already look right, so a change of category sets new options on two cards
    // at most: the one that loses the mark and the one that gains it.
    if (card->options().selected == (category == current)) continue;
    PickCardOptions look = card->options();
    look.selected = category == current;
    card->setOptions(std::move(look));
  }
}

// -- requirements ----------------------------------------------------------------------------------------

FeatRequirementsStep::FeatRequirementsStep(FeatRequirementsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = featColumn(this);
  auto* levelPart = new QVBoxLayout;
  levelPart->setSpacing(4);
  levelPart->addWidget(styledLabel(QStringLiteral("Minimum level"), appTheme().text.bodySmall, this));
  // Has no value or handler yet. Both come from `refresh`, which the constructor calls at its end.
  _level = new characters::NumberStepper({.min = 1, .max = 20, .label = QStringLiteral("minimum level")}, this);
  levelPart->addWidget(_level, 0, Qt::AlignLeft);
  column->addLayout(levelPart);
  _prerequisite = new SpellField({.value = QString::fromStdString(rules::editedText(*_options.data, "prerequisite")),
                                  .onChanged =
                                      [this](const QString& typed) {
                                        Json& data = *_options.data;
                                        const std::string text = typed.toStdString();
                                        // A blank prerequisite is none; one with words keeps its spaces.
                                        if (base::isAsciiBlank(text)) {
                                          // Three spaces remove the member altogether, so blank
                                          // text is never stored from here, while " Str 13 " goes
                                          // into the data with both outer spaces.
                                          data.erase("prerequisite");
                                        } else {
                                          data["prerequisite"] = text;
                                        }
                                        callBack(_options.onChanged);
                                      },
                                  .label = QStringLiteral("Prerequisite (optional)"),
                                  .hint = QStringLiteral("Strength or Dexterity 13+")},
                                 this);
  _prerequisite->setObjectName(QStringLiteral("feat-prerequisite"));
  auto* prerequisitePart = new QVBoxLayout;
  prerequisitePart->setSpacing(0);
  prerequisitePart->addWidget(_prerequisite);
  prerequisitePart->addWidget(spellNote(QStringLiteral("Players see this. The app checks only the level."), this));
  column->addLayout(prerequisitePart);
  // The `false` is just a starting value; `refresh` sets the switch from the data.
  _repeatable = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Repeatable"), false,
                                     [this](bool on) {
                                       (*_options.data)["repeatable"] = on;
                                       callBack(_options.onChanged);
                                     },
                                     this);
  _repeatable->setSubtitle(
      QStringLiteral("It can be taken more than once, like Ability Score Improvement or Elemental Adept"));
  _repeatable->setObjectName(QStringLiteral("feat-repeatable"));
  column->addWidget(_repeatable);
  column->addStretch();
  refresh();
}

// Puts the data's level, prerequisite and repeatable flag into the widgets without writing to the
// data, so a value that can't be read is still there afterwards.
void FeatRequirementsStep::refresh() {
  const Json& data = *_options.data;
  // The options are set as a whole, so range, label and handler are given again along with the
  // value. A level stored as "high" shows as 1, and one step up then writes 2. `raiseKey` becomes
  // the object name of the raise button.
  _level->setOptions({.value = rules::editedWholeNumber(data, "minimumLevel").value_or(1),
                      .min = 1,
                      .max = 20,
                      .label = QStringLiteral("minimum level"),
                      .onChanged =
                          [this](int level) {
                            (*_options.data)["minimumLevel"] = level;
                            callBack(_options.onChanged);
                          },
                      .raiseKey = QStringLiteral("feat-level")});
  _prerequisite->setValue(QString::fromStdString(rules::editedText(data, "prerequisite")));
  const auto repeatable = data.find("repeatable");
  // Only a real `true` turns the switch on. The type test has to come first, because `get<bool>`
  // throws for text or a number.
  _repeatable->setValue(repeatable != data.end() && repeatable->is_boolean() && repeatable->get<bool>());
}

// -- the increase card -----------------------------------------------------------------------------------

QString increaseLine(const Json& increase) {
  // With STR and DEX chosen and a limit of 20 the line reads "Increase one of them by 1, up to
  // 20". An increase without a readable effect or limit is worded with 20.
  const Json* effect = rules::increaseEffect(increase);
  const int limit = effect ? rules::editedWholeNumber(*effect, "limit").value_or(20) : 20;
  const std::size_t chosen = rules::increaseFrom(increase).size();
  // No chosen ability means that any may be raised, so 0 gives "any one" and not an empty choice.
  const char* which = chosen == 0 ? "any one" : chosen == 1 ? "it" : "one of them";
  return QStringLiteral("Increase %1 by 1, up to %2").arg(QString::fromUtf8(which)).arg(limit);
}

FeatIncreaseCard::FeatIncreaseCard(FeatIncreaseOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(8);
  _switch = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Ability Score Increase"), false,
                                 [this](bool on) {
                                   // Works on a local copy, so the function outlives the call even
                                   // if the handler does away with this card.
                                   const auto onSwitch = _options.onSwitch;
                                   if (onSwitch) onSwitch(on);
                                 },
                                 this);
  _switch->setObjectName(QStringLiteral("feat-increase"));
  _switch->setPadding(QMargins(0, 8, 0, 8));
  column->addWidget(_switch);
  // Holds everything below the switch in one widget, so `refresh` can show or hide it in a single
  // step.
  _body = new QWidget(this);
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  auto* chips = new QWidget(_body);
  auto* wrap = new WrapLayout(8, 8, chips);
  _any = new BrindleChip(QStringLiteral("Any"), chips);
  _any->setObjectName(QStringLiteral("increase-any"));
  // The chip's own new state is ignored. What counts is the set in the data, from which `refresh`
  // sets all chips again; no ability stands for "Any".
  _any->setOnSelected([this](bool) { tapped(std::nullopt); });
  wrap->addWidget(_any);
  for (const auto& word : rules::kAbilityWords) {
    const rules::Ability ability = word.value;
    auto* chip = new BrindleChip(featText(word.label), chips);
    // The name uses the ability's word in the JSON, so the chip for strength is "increase-STR"
    // whatever its label says.
    chip->setObjectName(QStringLiteral("increase-") + featText(word.json));
    chip->setOnSelected([this, ability](bool) { tapped(ability); });
    wrap->addWidget(chip);
    _abilities.emplace_back(ability, chip);
  }
  body->addWidget(chips);
  _line = spellNote(QString(), _body);
  _line->setObjectName(QStringLiteral("increase-line"));
  body->addWidget(_line);
  column->addWidget(_body);
  refresh();
}

// Works out the new set from the stored one. From STR alone, a tap on DEX gives both, and a tap on
// STR then leaves DEX. Taking out the last one leaves an empty set, which is the same as tapping
// "Any".
void FeatIncreaseCard::tapped(std::optional<rules::Ability> ability) {
  // Asked for again at each tap and not kept, because the increase is null while the switch is off
  // and a stored pointer could be out of date.
  Json* increase = _options.increase ? _options.increase() : nullptr;
  if (!increase) return;
  std::set<rules::Ability> chosen;
  if (ability) {
    const std::vector<rules::Ability> from = rules::increaseFrom(*increase);
    chosen.insert(from.begin(), from.end());
    // `erase` returns how many it removed. A 0 means the ability was not chosen before, so it is
    // put in; otherwise the removal was the whole toggle.
    if (!chosen.erase(*ability)) chosen.insert(*ability);
  }
  // With "Any" the set is still empty here, which clears the earlier choice. This call also words
  // the increase's description anew, so "from" should not be written without it.
  rules::setIncreaseFrom(*increase, chosen);
  callBack(_options.onChanged);
}

// The switch shows whether there is an increase, and the rest is hidden when there is none. The
// chips then keep their old look out of sight and are set again before they matter.
void FeatIncreaseCard::refresh() {
  const Json* increase = _options.increase ? _options.increase() : nullptr;
  _switch->setValue(increase != nullptr);
  _body->setVisible(increase != nullptr);
  if (!increase) return;
  const std::vector<rules::Ability> from = rules::increaseFrom(*increase);
  // A "from" that is no list also comes back empty, so "Any" is marked for it as well.
  _any->setSelected(from.empty());
  for (const auto& [ability, chip] : _abilities) {
    chip->setSelected(std::find(from.begin(), from.end(), ability) != from.end());
  }
  _line->setText(increaseLine(*increase));
}

// Draws the card's own panel; Qt paints the child widgets on top of it afterwards.
void FeatIncreaseCard::paintEvent(QPaintEvent*) { paintEditorPanel(*this); }

// -- benefits --------------------------------------------------------------------------------------------

FeatBenefitsStep::FeatBenefitsStep(FeatBenefitsOptions options, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Created without a parent: adding it to the layout of `leading` below makes that widget its
  // owner. The callbacks are copied and not moved, because `onChanged` is needed again for the
  // list.
  _card = new FeatIncreaseCard(
      {.increase = options.increase, .onSwitch = options.onIncrease, .onChanged = options.onChanged});
  // A wrapper that leaves 8 pixels below the card. It has no parent of its own yet and is handed
  // to the panes as their leading part.
  auto* leading = new QWidget;
  auto* leadingColumn = new QVBoxLayout(leading);
  leadingColumn->setContentsMargins(0, 0, 0, 8);
  leadingColumn->addWidget(_card);
  // The panes edit the "benefits" list of the same live data and note new entries in `added`,
  // which is what later gives those entries keys from their names. `context` is used nowhere else
  // here, so it can be moved.
  _panes = new FeatureListPanes(
      {.data = options.data,
       .property = "benefits",
       .kind = rules::FeatureKind::benefit,
       .added = options.added,
       .context = std::move(options.context),
       .onChanged = options.onChanged,
       .emptyText = QStringLiteral(
           "Benefits are what the feat gives: a proficiency, a spell, a bonus to AC or initiative, limited uses."),
       .leading = leading},
      this);
  column->addWidget(_panes);
}

// Brings just the increase card up to date; the panes are not called from here.
void FeatBenefitsStep::refresh() { _card->refresh(); }

}  // namespace app::content_editors
