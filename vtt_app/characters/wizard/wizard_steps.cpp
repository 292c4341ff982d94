/*
 * Builds the wizard page on which a character's ability scores are set, and the short texts shown
 * there. The widgets are made once in the constructor, and refresh() fills them from _options, the
 * single copy of the build, sheet and rules that the step reads. An edit does not touch that copy:
 * it makes a changed build and hands it to onChange, and the page shows the result once rebuild()
 * brings new options. Whatever must outlive such a round trip, such as the swap note, its counter
 * and the rolling flag, is kept in members outside _options.
 */
#include "vtt_app/characters/wizard/wizard_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/decision_picker.h"
#include "vtt_app/characters/wizard/table_rules_form.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_expander.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/live_region.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/sheet/ability_checks.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/sheet/standard_array.h"

namespace app::characters {

using rules::Ability;
using rules::AbilityMethod;
using rules::TableRules;

namespace {

// The display order for the method control and the house rules line. tableLine() also takes its
// size to mean that every method is allowed, so a method added to the rules has to be added here
// too.
constexpr std::array<AbilityMethod, 3> kStepMethodOrder{AbilityMethod::standardArray, AbilityMethod::pointBuy,
                                                        AbilityMethod::manual};
// Shared by the standard array and by rolls already made in the app, since both hand out a fixed
// set of numbers by swapping.
const QString kArrayHint =
    QStringLiteral("Click a number to give it to an ability. The ability that had it takes the old one.");
// Picks out the one decision that is placed in the ability table. refreshPickers() skips the same
// key, or the choice would be offered twice.
constexpr const char* kBackgroundIncreasesKey = "background/abilities";

// Passes the length along because a string_view need not end in a null character.
QString stepWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::map<Ability, int> scoreMap(const std::vector<std::pair<Ability, int>>& scores) {
  return {scores.begin(), scores.end()};
}

// "a Fighter", "an Investigator" (the rules' own helper sits in a header that Qt's keywords break).
QString withArticle(const QString& word) {
  // Goes by the first letter, not the sound. The empty test comes first because front() needs a
  // character to read; an empty word gets "a ".
  const bool vowel = !word.isEmpty() && QStringLiteral("aeiouAEIOU").contains(word.front());
  return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + word;
}

// The label starts with no text, and refresh() sets it later. The parent may be null for a label
// that is handed to the StepPage afterwards.
QLabel* stepLabel(const QString& key, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(QString(), style, parent);
  label->setObjectName(key);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QString methodLabel(AbilityMethod method) { return stepWord(rules::label(method)); }

// Writes a true minus sign (U+2212) before the magnitude, so -3 becomes "−3", while zero and
// positive numbers carry no sign.
QString minus(long long n) { return n < 0 ? QString(QChar(0x2212)) + QString::number(-n) : QString::number(n); }

// Gathers one part for each departure from the usual rules and returns nothing when there is none,
// which hides the row. A table that allows all three methods and differs only in its rolling reads
// "House rules at this table: rolled in the app."
std::optional<QString> tableLine(const TableRules& rules) {
  std::vector<QString> parts;
  if (rules.methods().size() < kStepMethodOrder.size()) {
    std::vector<std::string> allowed;
    // Walks the fixed order rather than the rules' own collection, so the wording matches the
    // order of the segments.
    for (const AbilityMethod method : kStepMethodOrder) {
      if (rules.methods().contains(method)) allowed.push_back(methodLabel(method).toLower().toStdString());
    }
    parts.push_back(QString::fromStdString(rules::joinInWords(allowed)) + QStringLiteral(" only"));
  }
  // Changed point buy numbers are worth a mention only where point buy can be chosen; the rolling
  // rule below is tied to the manual method in the same way.
  if (rules.methods().contains(AbilityMethod::pointBuy) && !rules.pointBuy().isAsWritten()) {
    parts.push_back(QStringLiteral("point buy ") + TableRulesForm::pointBuyValue(rules.pointBuy()));
  }
  if (rules.backgroundIncreases() == rules::BackgroundIncreaseRule::any) {
    parts.push_back(QStringLiteral("background increases on any abilities"));
  }
  if (rules.methods().contains(AbilityMethod::manual) && rules.rolling() == rules::RollingRule::inApp) {
    parts.push_back(QStringLiteral("rolled in the app"));
  }
  if (parts.empty()) return std::nullopt;
  QStringList joined(parts.begin(), parts.end());
  return QStringLiteral("House rules at this table: ") + joined.join(QStringLiteral(" · ")) + QLatin1Char('.');
}

QString increaseStatus(const rules::Decision& decision, bool any) {
  QString rule;
  // Three increases with at most two on one ability get the familiar wording. Otherwise a cap is
  // named only if it can bite: count 2 with cap 1 gives "place 2, at most 1 on one ability", while
  // count 2 with cap 2, or a cap of 0, gives just "place 2".
  if (decision.count == 3 && decision.maxPerAbility == 2) {
    rule = QStringLiteral("+2 and +1, or +1 to three");
  } else if (decision.maxPerAbility > 0 && decision.maxPerAbility < decision.count) {
    rule = QStringLiteral("place %1, at most %2 on one ability").arg(decision.count).arg(decision.maxPerAbility);
  } else {
    rule = QStringLiteral("place %1").arg(decision.count);
  }
  QStringList placedParts;
  for (const Ability ability : kAbilityOrder) {
    // Each pick is worth +1 and an ability may be picked more than once, so the increase is the
    // number of its picks. Three picks with two on the same ability show as a +2 and a +1, then
    // "(3 of 3)".
    const auto n = std::count_if(decision.picks.begin(), decision.picks.end(),
                                 [ability](const std::string& pick) { return optionIsAbility(pick, ability); });
    if (n > 0) placedParts << QStringLiteral("+%1 ").arg(n) + abilityName(ability);
  }
  const QString placedText =
      placedParts.isEmpty() ? QStringLiteral("none placed yet") : QStringLiteral("placed ") + placedParts.join(QStringLiteral(", "));
  return QString::fromStdString(decision.source) + (any ? QStringLiteral(", any abilities") : QString()) +
         QStringLiteral(": ") + rule + QStringLiteral(" · ") + placedText +
         QStringLiteral(" (%1 of %2)").arg(decision.picks.size()).arg(decision.count);
}

// Takes the dice by value because it sorts them. The highest come first and the lowest ends up in
// brackets as the dropped one: 4, 1, 6, 3 gives "6 4 3 (1)". A single die is shown as dropped, and
// no dice give an empty string.
QString diceShown(std::vector<int> dice) {
  if (dice.empty()) return {};
  std::sort(dice.begin(), dice.end(), std::greater<>());
  QStringList kept;
  for (std::size_t i = 0; i + 1 < dice.size(); ++i) kept << QString::number(dice[i]);
  const QString dropped = QStringLiteral("(%1)").arg(dice.back());
  return kept.isEmpty() ? dropped : kept.join(QLatin1Char(' ')) + QLatin1Char(' ') + dropped;
}

// One sentence for the whole row, used as its accessible name because on screen the numbers are
// separate labels.
QString rollsLineText(const std::vector<int>& values) {
  QStringList shown;
  for (const int value : values) shown << QString::number(value);
  return QStringLiteral("Your rolls: ") + shown.join(QStringLiteral(", "));
}

// Deals the rolled values out in kAbilityOrder, first value to first ability, without regard to
// the scores held before. With no rolls every ability gets 10.
std::map<Ability, int> placed(const std::optional<rules::AbilityRolls>& rolls) {
  std::map<Ability, int> scores;
  for (std::size_t i = 0; i < kAbilityOrder.size(); ++i) {
    // A stored record may hold fewer values than abilities; the rest stay at 10 rather than read past it.
    scores[kAbilityOrder[i]] = rolls && i < rolls->values().size() ? rolls->values()[i] : 10;
  }
  return scores;
}

// The step.

AbilitiesStep::AbilitiesStep(AbilitiesStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // The widgets get their changing text, visibility and handlers from the refresh() at the end,
  // which must stay last because it touches nearly all of them.
  const TextTheme& text = appTheme().text;

  // These segments carry no tooltips, which is how an allowed method looks. If the rules bar one,
  // the first refreshMethods() sees the difference and replaces the control.
  std::vector<BrindleSegment> segments;
  for (const AbilityMethod method : kStepMethodOrder) {
    segments.push_back({.value = static_cast<int>(method),
                        .label = methodLabel(method),
                        .key = QStringLiteral("ability-method-") + stepWord(rules::jsonText(method))});
  }
  _methods = new BrindleSegmented(std::move(segments));
  _methods->setObjectName(QStringLiteral("ability-method"));

  _tableLineRow = new QWidget;
  {
    auto* row = new QHBoxLayout(_tableLineRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _tableLine = stepLabel(QStringLiteral("ability-table-rules"), text.bodyMedium.withColor(palette::secondary),
                           _tableLineRow);
    row->addWidget(_tableLine, 1);
    _seeRules = new BrindleButton(QStringLiteral("See table rules"), BrindleButtonKind::text, _tableLineRow);
    _seeRules->setObjectName(QStringLiteral("see-table-rules"));
    row->addWidget(_seeRules, 0, Qt::AlignVCenter);
  }

  auto* hintRow = new QWidget;
  {
    auto* row = new QHBoxLayout(hintRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _hint = stepLabel(QStringLiteral("ability-method-hint"), text.bodyMedium, hintRow);
    row->addWidget(_hint, 1);
    _suggest = new BrindleButton(QString(), BrindleButtonKind::text, hintRow);
    _suggest->setObjectName(QStringLiteral("ability-suggest"));
    row->addWidget(_suggest, 0, Qt::AlignVCenter);
    _rollButton = new BrindleButton(QStringLiteral("Roll scores"), BrindleButtonKind::tonal, hintRow);
    _rollButton->setObjectName(QStringLiteral("ability-roll"));
    row->addWidget(_rollButton, 0, Qt::AlignVCenter);
  }

  _rollsLine = new QWidget;
  _rollsLine->setObjectName(QStringLiteral("ability-rolls"));
  {
    auto* row = new QHBoxLayout(_rollsLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(styledLabel(QStringLiteral("Your rolls: "), text.bodyMedium, _rollsLine));
    // Has to remain the last item of the row: refreshRolls() inserts each value and separator just
    // before it, at count() - 1.
    row->addStretch(1);
  }

  _increaseStatus = stepLabel(QStringLiteral("ability-increase-status"), text.bodyMedium, nullptr);
  _problems = stepLabel(QStringLiteral("ability-rule-problem"), text.bodyMedium.withColor(palette::warning), nullptr);
  _swapNoteLabel = stepLabel(QStringLiteral("ability-swap-note"), text.bodyMedium.withColor(palette::secondary), nullptr);

  // Starts without callbacks; refresh() supplies them along with the offered numbers and the point
  // buy rules.
  _table = new AbilityTable({.build = _options.build, .sheet = _options.sheet});

  _rulesForm = new TableRulesForm({.houseRulesWording = true, .dense = true, .showHitPoints = false});
  _foldTitle = new QLabel(QStringLiteral("House rules"));
  _fold = new BrindleExpander(_foldTitle, QStringLiteral("Only if your GM allows it."), {_rulesForm});
  _fold->setObjectName(QStringLiteral("house-rules-fold"));

  _pickerColumn = new QWidget;
  {
    auto* column = new QVBoxLayout(_pickerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
  }

  _page = new StepPage({_methods, _tableLineRow, hintRow, _rollsLine, _increaseStatus, _problems, _swapNoteLabel,
                        _table, _fold, _pickerColumn},
                       this);
  _page->column()->layout()->setSpacing(12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_page);
  refresh();
}

// Replaces the options as a whole but keeps the widgets, the swap note and the rolling flag, so a
// rebuild in the middle of a roll still shows the roll as under way.
void AbilitiesStep::rebuild(AbilitiesStepOptions options) {
  _options = std::move(options);
  refresh();
}

// The table's rules win over the build's own house rules, and the defaults apply when neither is
// set. Code that depends on the rules in force should ask here rather than read one source
// directly.
TableRules AbilitiesStep::effectiveRules() const {
  if (_options.tableRules) return *_options.tableRules;
  if (_options.build.tableRules()) return *_options.build.tableRules();
  return rules::defaultTableRules();
}

bool AbilitiesStep::rollsInApp() const { return rules::rollsInApp(_options.build, effectiveRules()); }

// Rolls that madeAt() does not accept for the current campaign id count as no rolls, so the step
// offers to roll again instead of showing them.
std::optional<rules::AbilityRolls> AbilitiesStep::rolls() const {
  const std::optional<rules::AbilityRolls>& rolls = _options.build.abilityRolls();
  if (rolls && rolls->madeAt(_options.campaignId)) return rolls;
  return std::nullopt;
}

// Returns a copy, or nothing when the sheet has no background increase to place; refresh() then
// hides the status line.
std::optional<rules::Decision> AbilitiesStep::increaseDecision() const {
  for (const rules::Decision& decision : _options.sheet.fields().decisions) {
    if (decision.key == kBackgroundIncreasesKey) return decision;
  }
  return std::nullopt;
}

// The common way out for edits. It drops the swap note, which described an earlier swap, and then
// passes the build on. The argument must not refer into _options, because those can be replaced
// before the callback returns. take() calls onChange itself, since its note has to survive.
void AbilitiesStep::change(const rules::CharacterBuild& build) {
  _swapNote.reset();
  refreshNotes();
  // A copy: the wizard's answer rebuilds these options while the callback runs.
  const BuildChanged onChange = _options.onChange;
  if (onChange) onChange(build);
}

// Gives the new method scores it can start from: the suggested array for the first class, 8 in
// everything for point buy, or the rolled values when the table rolls in the app. Typed-in scores
// fall through all the branches and keep the current numbers.
void AbilitiesStep::chooseMethod(AbilityMethod method) {
  const rules::CharacterBuild& build = _options.build;
  std::map<Ability, int> scores = build.scores();
  if (method == AbilityMethod::standardArray) {
    const auto& classes = _options.sheet.fields().classes;
    // The sheet may have no class yet; the rules are then asked for an arrangement without one.
    scores = scoreMap(rules::suggestedStandardArray(classes.empty() ? std::nullopt
                                                                    : std::optional<rules::ContentEntry>(classes.front().entry)));
  } else if (method == AbilityMethod::pointBuy) {
    // Whatever the rules' lowest: 8 costs nothing under any of them.
    for (const Ability ability : kAbilityOrder) scores[ability] = 8;
  } else if (effectiveRules().rolling() == rules::RollingRule::inApp) {
    scores = placed(rolls());
  }
  // Method and scores travel in one copy, so the wizard is never handed the new method with the
  // old method's scores.
  change(build.copyWith({.abilityMethod = method, .scores = std::move(scores)}));
}

// Gives a number to an ability by trading, so the set of numbers stays the same. If one ability
// holds 15 and another 14, giving 14 to the first hands 15 to the second, and the note records the
// second ability with 15.
void AbilitiesStep::take(Ability ability, int value) {
  const std::map<Ability, int>& scores = _options.build.scores();
  const int old = scoreOf(scores, ability);
  // Picking the number already held changes nothing, and an earlier swap note stays up.
  if (old == value) return;
  std::optional<Ability> holder;
  // When several others hold the value, as two rolled 12s would, the first in kAbilityOrder gives
  // it up and the search stops, so a single trade takes place.
  for (const Ability other : kAbilityOrder) {
    if (other != ability && scoreOf(scores, other) == value) {
      holder = other;
      break;
    }
  }
  // A trade needs an old number to give back. If the ability has no stored score, it simply takes
  // the value and the holder keeps its own.
  const bool swap = holder && scores.contains(ability);
  std::map<Ability, int> next = scores;
  next[ability] = value;
  if (swap) {
    next[*holder] = old;
    _swapNote = std::pair(*holder, old);
    // Rises with each swap, so the table receives a new number even when the same ability is
    // swapped twice running.
    ++_swapCount;
  } else {
    _swapNote.reset();
  }
  refreshNotes();
  // The note stays: the rebuild shows it and flashes the holder's score.
  const BuildChanged onChange = _options.onChange;
  if (onChange) onChange(_options.build.copyWith({.scores = std::move(next)}));
}

QCoro::Task<> AbilitiesStep::roll() {
  // A second press while a roll is out ends here, so two rolls cannot overlap.
  if (_rolling) co_return;
  // The widget can be destroyed while the callback is awaited. After that point members are
  // reached only through this pointer, which is null once the widget is gone.
  QPointer<AbilitiesStep> self(this);
  _rolling = true;
  _swapNote.reset();
  // Shows the rolling label and takes the press handler off the button before the wait begins.
  refresh();
  // A copy: a rebuild while the roll is out replaces the options.
  const RollScores callback = _options.roll;
  std::exception_ptr failure;
  try {
    // Nothing is read from the callback here. New rolls show up when a rebuild brings a build that
    // contains them.
    if (callback) co_await callback();
  } catch (...) {
    // The failure is held back so that the flag and the button are restored first, then thrown on
    // to whoever runs the task. Without this a failed roll would leave the step stuck in its
    // rolling state.
    failure = std::current_exception();
  }
  if (self) {
    self->_rolling = false;
    self->refresh();
  }
  if (failure) std::rethrow_exception(failure);
}

// Brings every part of the page in line with _options and the kept members. It can be run again at
// any time, since each part is set from that state and not from what was shown before.
void AbilitiesStep::refresh() {
  refreshMethods();
  refreshHint();
  refreshRolls();
  refreshNotes();

  const TableRules rules = effectiveRules();
  const std::optional<rules::Decision> increase = increaseDecision();
  _increaseStatus->setVisible(increase.has_value());
  if (increase) {
    _increaseStatus->setText(increaseStatus(*increase, rules.backgroundIncreases() == rules::BackgroundIncreaseRule::any));
  }

  std::vector<std::string> problems = rules::abilityScoreProblems(_options.build, rules, _options.campaignId);
  QStringList lines;
  for (const std::string& problem : problems) lines << QString::fromStdString(problem);
  const QString problemText = lines.join(QLatin1Char('\n'));
  _problems->setText(problemText);
  _problems->setVisible(!lines.isEmpty());
  announceLive(*_problems, problemText);

  // Three cases matter to the table: no value means the scores are not rolled in the app, an empty
  // list means they are but no roll has been made, and a filled list holds the numbers to hand
  // out.
  std::optional<std::vector<int>> offered;
  if (rollsInApp()) {
    const std::optional<rules::AbilityRolls> made = rolls();
    offered = made ? made->values() : std::vector<int>{};
  }
  // Picking one of the offered numbers goes through take() so that it can swap; the table's other
  // edits arrive as a finished build and go through change().
  _table->rebuild({.build = _options.build,
                   .sheet = _options.sheet,
                   .increase = increase,
                   .onChange = [this](rules::CharacterBuild build) { change(build); },
                   .onTake = [this](Ability ability, int value) { take(ability, value); },
                   .pointBuy = rules.pointBuy(),
                   .offered = std::move(offered),
                   .swapped = _swapNote ? std::optional<Ability>(_swapNote->first) : std::nullopt,
                   .swapCount = _swapCount});
  refreshHouseRules();
  refreshPickers();
}

void AbilitiesStep::refreshMethods() {
  const TableRules rules = effectiveRules();
  // The segments' enabled states follow the rules, so the control is made again when they change.
  std::vector<BrindleSegment> segments;
  for (const AbilityMethod method : kStepMethodOrder) {
    const bool allowed = rules.methods().contains(method);
    segments.push_back({.value = static_cast<int>(method),
                        .label = methodLabel(method),
                        .tooltip = allowed ? QString()
                                 : campaignMode() ? QStringLiteral("Not used at this table")
                                                  : QStringLiteral("Not in your house rules"),
                        .enabled = allowed,
                        .key = QStringLiteral("ability-method-") + stepWord(rules::jsonText(method))});
  }
  // A tooltip is empty exactly when its method is allowed, so comparing tooltips finds a changed
  // enabled state. It also catches a change between the campaign wording and the house rules
  // wording.
  const auto& shown = _methods->segmentWidgets();
  bool same = shown.size() == segments.size();
  for (std::size_t i = 0; same && i < shown.size(); ++i) {
    same = shown[i]->toolTip() == segments[i].tooltip;
  }
  if (!same) {
    auto* fresh = new BrindleSegmented(std::move(segments));
    fresh->setObjectName(QStringLiteral("ability-method"));
    BrindleSegmented* old = _methods;
    _page->column()->layout()->replaceWidget(old, fresh);
    // This can run inside the old control's own callback, through chooseMethod() and the wizard's
    // rebuild, so deletion waits for the event loop. Until then it is hidden and its object names
    // are cleared, so that a lookup by name finds the new control.
    old->hide();
    old->setObjectName(QString());
    for (BrindlePress* press : old->segmentWidgets()) press->setObjectName(QString());
    old->deleteLater();
    _methods = fresh;
  }
  _methods->setSelected(static_cast<int>(_options.build.abilityMethod()));
  // Segment values are the enum cast to int, so the cast back is exact. An emptied selection is
  // ignored and the method stays as it was.
  _methods->setOnChanged([this](std::optional<QVariant> picked) {
    if (picked) chooseMethod(static_cast<AbilityMethod>(picked->toInt()));
  });

  // Dereferencing the table's rules relies on campaignMode() being true only while they are set.
  const std::optional<QString> line = campaignMode() ? tableLine(*_options.tableRules) : std::nullopt;
  _tableLineRow->setVisible(line.has_value());
  _tableLine->setText(line.value_or(QString()));
  _seeRules->setVisible(static_cast<bool>(_options.onSeeRules));
  _seeRules->setOnPressed(_options.onSeeRules);
}

void AbilitiesStep::refreshHint() {
  const TableRules rules = effectiveRules();
  const rules::CharacterBuild& build = _options.build;
  const AbilityMethod method = build.abilityMethod();
  const bool inApp = rollsInApp();
  const bool hasRolls = rolls().has_value();

  QString hint;
  if (method == AbilityMethod::standardArray) {
    hint = kArrayHint;
  } else if (method == AbilityMethod::pointBuy) {
    // With a budget of 27 and 30 points spent this reads "−3 of 27 points left.", so overspending
    // is shown and not cut off at zero. If any score lies outside the allowed range, the hint
    // names the range instead of a number of points.
    const rules::PointBuyRules& p = rules.pointBuy();
    const bool allIn = std::all_of(kAbilityOrder.begin(), kAbilityOrder.end(), [&](Ability ability) {
      const int s = scoreOf(build.scores(), ability);
      return p.lowest() <= s && s <= p.highest();
    });
    hint = allIn ? minus(p.budget() - build.pointsSpent()) + QStringLiteral(" of %1 points left.").arg(p.budget())
                 : QStringLiteral("Point buy scores are %1 to %2.").arg(p.lowest()).arg(p.highest());
  } else if (inApp && hasRolls) {
    hint = kArrayHint;
  } else if (inApp) {
    hint = QStringLiteral("4d6, drop the lowest, six times. You roll once.");
    // The reason why rolling is unavailable stands in the hint as well as in the button's tooltip.
    if (_options.rollUnavailable) hint += QLatin1Char(' ') + *_options.rollUnavailable;
  } else {
    hint = QStringLiteral("Type in the scores you rolled.");
  }
  _hint->setText(hint);

  // The suggestion, for the standard array only.
  const auto& classes = _options.sheet.fields().classes;
  // The suggestion follows the first class, so it needs one, and that class must offer something
  // to go by: a reference arrangement or a list of main abilities. The parsed class data can be
  // null and is tested before use.
  bool suggest = method == AbilityMethod::standardArray && !classes.empty();
  if (suggest) {
    const rules::ContentEntry& entry = classes.front().entry;
    const bool reference = rules::hasReferenceArrangement(entry);
    const auto* data = entry.parsedAs<rules::ClassData>();
    suggest = reference || (data && !data->abilities().empty());
    if (suggest) {
      const std::map<Ability, int> suggestion = scoreMap(rules::suggestedStandardArray(entry));
      const bool same = std::all_of(kAbilityOrder.begin(), kAbilityOrder.end(), [&](Ability ability) {
        return scoreOf(build.scores(), ability) == scoreOf(suggestion, ability);
      });
      const QString name = QString::fromStdString(entry.name());
      _suggest->setLabel(QStringLiteral("Suggest for ") + name);
      _suggest->setToolTip(same        ? QStringLiteral("Already the %1's suggestion").arg(name)
                           : reference ? QStringLiteral("The SRD's standard array for ") + withArticle(name)
                                       : QStringLiteral("The highest numbers in the %1's main abilities").arg(name));
      // The suggestion is captured by value because the press comes long after this method has
      // returned, while the build is read from _options at the moment of the press. With the
      // suggestion already in place the handler is empty and the tooltip says why.
      _suggest->setOnPressed(same ? std::function<void()>() : [this, suggestion] {
        change(_options.build.copyWith({.scores = suggestion}));
      });
    }
  }
  _suggest->setVisible(suggest);

  // The button goes away once rolls exist, which keeps the hint's promise that you roll once.
  const bool offerRoll = inApp && !hasRolls;
  _rollButton->setVisible(offerRoll);
  const QString rollLabel = _rolling ? QStringLiteral("Rolling…") : QStringLiteral("Roll scores");
  // Before the label, which renames the button silently.
  announceLive(*_rollButton, rollLabel);
  _rollButton->setLabel(rollLabel);
  _rollButton->setToolTip(_options.rollUnavailable.value_or(QString()));
  _rollButton->setOnPressed(_rolling || _options.rollUnavailable ? std::function<void()>() : [this] {
    // The press handler cannot wait for the coroutine, so it is detached, and an exception
    // rethrown by roll() goes to the log's failure sink.
    platform::detach(roll(), "rolling ability scores", AppLog::shared().failureSink("characters"));
  });
}

void AbilitiesStep::refreshRolls() {
  const std::optional<rules::AbilityRolls> made = rollsInApp() ? rolls() : std::nullopt;
  _rollsLine->setVisible(made.has_value());
  if (!made) return;
  const std::vector<int>& values = made->values();
  auto* row = static_cast<QHBoxLayout*>(_rollsLine->layout());
  // Labels are added when needed and kept for reuse, never removed. The row holds the lead text at
  // index 0, value k at 2k + 1, the dot before it at 2k, and the stretch at the end.
  while (_rollValues.size() < values.size()) {
    if (!_rollValues.empty()) {
      row->insertWidget(row->count() - 1,
                        styledLabel(QStringLiteral(" · "), appTheme().text.bodyMedium.withColor(palette::secondary),
                                    _rollsLine));
    }
    QLabel* value = styledLabel(QString(), appTheme().text.bodyMedium.withWeight(600), _rollsLine);
    row->insertWidget(row->count() - 1, value);
    _rollValues.push_back(value);
  }
  // Separators sit between values, so a shorter record hides the value and the dot before it.
  for (int i = 0; i < row->count(); ++i) {
    // Halving the index gives the number of the value that a label or its dot belongs to. With
    // four values, index 7 (the fourth value) stays and index 8 (the dot before a fifth) is
    // hidden. The stretch has no widget and is passed over.
    if (QWidget* widget = row->itemAt(i)->widget()) widget->setVisible(i == 0 || i / 2 < static_cast<int>(values.size()));
  }
  // Bounded by both sizes, because labels left from a longer record may outnumber the values. A
  // value without recorded dice gets an empty tooltip, which also clears an old one.
  for (std::size_t i = 0; i < _rollValues.size() && i < values.size(); ++i) {
    _rollValues[i]->setText(QString::number(values[i]));
    _rollValues[i]->setToolTip(i < made->dice().size() ? diceShown(made->dice()[i]) : QString());
  }
  _rollsLine->setAccessibleName(rollsLineText(values));
}

// Also called on its own by change() and take(), so the note is right before the callback runs,
// even if no rebuild follows.
void AbilitiesStep::refreshNotes() {
  const QString note = _swapNote ? QStringLiteral("%1 took your %2.").arg(abilityName(_swapNote->first)).arg(_swapNote->second)
                                 : QString();
  _swapNoteLabel->setText(note);
  _swapNoteLabel->setVisible(_swapNote.has_value());
  announceLive(*_swapNoteLabel, note);
}

void AbilitiesStep::refreshHouseRules() {
  _fold->setVisible(!campaignMode());
  // At a campaign's table the fold is hidden and the form is left untouched, since the rules there
  // are not the player's to edit.
  if (campaignMode()) return;
  const TableRules house = _options.build.tableRules().value_or(rules::defaultTableRules());
  const int count = house.houseRuleCount();
  _fold->setTitle(count <= 0   ? QStringLiteral("House rules")
                  : count == 1 ? QStringLiteral("1 house rule")
                               : QStringLiteral("%1 house rules").arg(count));
  _rulesForm->setOptions({.rules = house,
                          .houseRulesWording = true,
                          .onChanged =
                              [this](TableRules next) {
                                // The defaults are no house rules at all.
                                change(_options.build.copyWith(
                                    {.tableRules = next == rules::defaultTableRules() ? std::nullopt
                                                                                      : std::optional<TableRules>(next)}));
                              },
                          .dense = true,
                          .showHitPoints = false});
}

// Shows a picker for each remaining decision about abilities. The ordered list of keys tells
// whether the pickers on screen still fit or new ones are needed.
void AbilitiesStep::refreshPickers() {
  const auto& decisions = _options.sheet.fields().decisions;
  std::vector<rules::Decision> others;
  std::vector<std::string> keys;
  for (const rules::Decision& decision : decisions) {
    if (decision.topic != rules::DecisionTopic::abilities || decision.key == kBackgroundIncreasesKey) continue;
    others.push_back(decision);
    keys.push_back(decision.key);
  }
  const auto choose = [this](const std::string& key, std::vector<std::string> picks) {
    change(_options.build.choose(key, std::move(picks)));
  };
  _pickerColumn->setVisible(!keys.empty());
  // With the same keys in the same order the pickers are updated in place, so a pick does not
  // destroy the widget it was made in. Indexing both lists alike relies on decisionPickers()
  // returning one picker for each decision, in the order given.
  if (keys == _pickerKeys) {
    for (std::size_t i = 0; i < others.size(); ++i) {
      // Copied because the handler outlives this loop and its list of decisions.
      const std::string key = others[i].key;
      _pickers[i]->rebuild({.decision = others[i],
                            .onChanged = [choose, key](std::vector<std::string> picks) { choose(key, std::move(picks)); },
                            .followUps = followUps(others[i], decisions),
                            .scores = _options.sheet.fields().scores});
    }
    return;
  }
  // A picker's own callback may still be running further up the stack, so the old ones are hidden
  // and stripped of their names now and deleted later.
  for (DecisionPicker* picker : _pickers) {
    picker->hide();
    picker->setObjectName(QString());
    picker->deleteLater();
  }
  _pickers = decisionPickers(others, _options.sheet, choose);
  _pickerKeys = std::move(keys);
  for (DecisionPicker* picker : _pickers) _pickerColumn->layout()->addWidget(picker);
}

}  // namespace app::characters
