/*
 * Shows and edits how a spell's roll grows with level, keeping no copy of the steps. `refresh`
 * reads the roll from the shared data map, works out a table with one entry per level, and draws
 * each entry as a column. An edit goes the other way: the handler fetches the roll again, computes
 * the table anew, changes it, writes it back and calls the owner's callback. The handlers don't
 * redraw, so the owner has to call `refresh` afterwards. The data map is held by pointer and must
 * outlive the widget.
 */
#include "vtt_app/content_editors/higher_levels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "base/ascii_space.h"
#include "base/saturated_int.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/edited_json.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/quick_actions.h"
#pragma pop_macro("slots")
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_gaps.h"
#include "vtt_rules/spell_scaling.h"
#include "vtt_rules/spell_texts.h"

namespace app::content_editors {

using base::Json;

namespace {

// Fixed widths keep the headers lined up with the cells below them. A text of up to `kNarrowText`
// characters, such as 12d10 with its five, leaves the columns at 64; one of six widens them all to
// 80.
constexpr int kRowLabelWidth = 96;
constexpr int kCellWidth = 64;
constexpr int kWideCellWidth = 80;
constexpr std::size_t kNarrowText = 5;


// The damage type's label; a stored word that is none of the thirteen shows as it is.
QString partLabel(const Json& part, std::size_t index, std::size_t count) {
  const std::string type = rules::editedText(part, "damageType");
  if (!type.empty()) {
    const auto known = rules::findWord<rules::DamageType>(type);
    return QString::fromStdString(known ? std::string(rules::label(*known)) : type);
  }
  // The number is the part's place among all parts, not among the untyped ones: a fire part
  // followed by an untyped one gives "Dice 2" with no "Dice 1" above it.
  return count == 1 ? QStringLiteral("Dice") : QStringLiteral("Dice %1").arg(index + 1);
}

// An unset count gives an empty text, so its cell is blank and can't be mistaken for a typed 0.
QString targetsText(const std::optional<int>& targets) { return targets ? QString::number(*targets) : QString(); }

}  // namespace

// Builds the controls of both kinds of spell once; `refresh` then decides which are visible, so a
// spell can turn from cantrip to levelled and back without new widgets. The closing `refresh` also
// builds the first grid, provided the roll has something to scale.
HigherLevels::HigherLevels(HigherLevelsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _levelledHeading = new characters::SectionHeading(QStringLiteral("At higher levels"), nullptr, this);
  _cantripHeading = new characters::SectionHeading(QStringLiteral("As the caster levels"), nullptr, this);
  column->addWidget(_levelledHeading);
  column->addWidget(_cantripHeading);
  const TextStyle& body = appTheme().text.bodyMedium;

  _levelledControls = new QWidget(this);
  auto* levelled = new QHBoxLayout(_levelledControls);
  levelled->setContentsMargins(0, 0, 0, 0);
  levelled->setSpacing(8);
  _addsDiceText = styledLabel(QStringLiteral("Each level adds"), body, _levelledControls);
  levelled->addWidget(_addsDiceText);
  // Typing here changes only `_addedDice`. The spell stays as it is until "Fill in" is pressed,
  // unlike the grid's cells, which write on each change.
  _addsDice = new SpellField({.value = _addedDice,
                              .onChanged = [this](const QString& typed) { _addedDice = typed; },
                              .width = 72,
                              .dense = true},
                             _levelledControls);
  _addsDice->setObjectName(QStringLiteral("each-level-adds"));
  levelled->addWidget(_addsDice);
  _addsTargetsText = styledLabel({}, body, _levelledControls);
  levelled->addWidget(_addsTargetsText);
  _addsTargets = new SpellField({.value = _addedTargets,
                                 .onChanged = [this](const QString& typed) { _addedTargets = typed; },
                                 .width = 48,
                                 .digitsOnly = true,
                                 .dense = true},
                                _levelledControls);
  _addsTargets->setObjectName(QStringLiteral("each-level-targets"));
  levelled->addWidget(_addsTargets);
  _targetsText = styledLabel(QStringLiteral("targets"), body, _levelledControls);
  levelled->addWidget(_targetsText);
  auto* fill = new BrindleButton(QStringLiteral("Fill in"), BrindleButtonKind::text, _levelledControls);
  fill->setObjectName(QStringLiteral("fill-levels"));
  fill->setOnPressed([this] { filled(false); });
  levelled->addWidget(fill);
  levelled->addStretch();
  column->addWidget(_levelledControls);

  _cantripControls = new QWidget(this);
  auto* cantrip = new QHBoxLayout(_cantripControls);
  cantrip->setContentsMargins(0, 0, 0, 0);
  cantrip->setSpacing(8);
  auto* steps = new BrindleButton(QStringLiteral("The usual cantrip steps"), BrindleButtonKind::text, _cantripControls);
  steps->setObjectName(QStringLiteral("cantrip-steps"));
  steps->setOnPressed([this] { filled(true); });
  cantrip->addWidget(steps);
  _cantripNote = styledLabel({}, spellNoteStyle(), _cantripControls);
  cantrip->addWidget(_cantripNote);
  cantrip->addStretch();
  column->addWidget(_cantripControls);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  // With no vertical bar, the box has to be as tall as its grid, which `buildGrid` sees to. Many
  // levels scroll sideways instead.
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(_scroll);
  _gridNote = spellNote({}, this);
  column->addWidget(_gridNote);
  refresh();
}

// Replaces the grid with one of the given shape. Row 0 holds the level headers and column 0 the
// row labels, so part p at level index c sits at row p + 1, column c + 1. The new cells start out
// empty: `refresh` has to fill them right after.
void HigherLevels::buildGrid(const Shape& shape) {
  _diceCells.clear();
  _targetCells.clear();
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(6);
  const TextStyle& small = appTheme().text.bodySmall;
  const int cellWidth = shape.wide ? kWideCellWidth : kCellWidth;
  for (std::size_t c = 0; c < shape.levels.size(); ++c) {
    const int at = shape.levels[c];
    const QString title = shape.cantrip ? QStringLiteral("Lv %1").arg(at) : QString::fromStdString(rules::ordinal(at));
    auto* header = styledLabel(title, spellNoteStyle(), grid);
    header->setAlignment(Qt::AlignCenter);
    header->setFixedWidth(cellWidth);
    layout->addWidget(header, 0, static_cast<int>(c) + 1);
  }
  const auto rowLabel = [&](const QString& text, int row) {
    auto* label = styledLabel(text, small, grid);
    // The label can be a word straight from the stored data; as plain text, any markup in it is
    // shown literally and not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(kRowLabelWidth);
    // The label's width is fixed, so the tooltip is where a longer damage type can be read in
    // full.
    label->setToolTip(text);
    layout->addWidget(label, row, 0);
  };
  _diceCells.resize(shape.levels.size());
  for (std::size_t p = 0; p < shape.rowLabels.size(); ++p) {
    rowLabel(shape.rowLabels[p], static_cast<int>(p) + 1);
    for (std::size_t c = 0; c < shape.levels.size(); ++c) {
      // Both indexes are captured by value because the callback runs long after the loops end. `c`
      // counts table entries and isn't the spell level itself; that goes into the object name.
      auto* cell = new SpellField(
          {.onChanged = [this, c, p](const QString& typed) { diceCell(c, p, typed); }, .width = cellWidth, .dense = true},
          grid);
      cell->setObjectName(QStringLiteral("scaling-%1-%2").arg(p).arg(shape.levels[c]));
      layout->addWidget(cell, static_cast<int>(p) + 1, static_cast<int>(c) + 1);
      _diceCells[c].push_back(cell);
    }
  }
  // The targets come below the last part: with two parts they take row 3. Without targets
  // `_targetCells` stays empty, which `refresh` relies on to skip them.
  if (shape.targets) {
    const int row = static_cast<int>(shape.rowLabels.size()) + 1;
    rowLabel(QStringLiteral("Targets"), row);
    for (std::size_t c = 0; c < shape.levels.size(); ++c) {
      auto* cell = new SpellField({.onChanged = [this, c](const QString& typed) { targetsCell(c, typed); },
                                   .width = cellWidth,
                                   .digitsOnly = true,
                                   .dense = true},
                                  grid);
      cell->setObjectName(QStringLiteral("scaling-targets-%1").arg(shape.levels[c]));
      layout->addWidget(cell, row, static_cast<int>(c) + 1);
      _targetCells.push_back(cell);
    }
  }
  // An empty column after the last level takes the spare width, keeping the cells together on the
  // left. With nine levels the cells fill columns 1 to 9 and column 10 stretches.
  layout->setColumnStretch(static_cast<int>(shape.levels.size()) + 1, 1);
  delete _scroll->takeWidget();
  _scroll->setWidget(grid);
  _scroll->setFixedHeight(grid->sizeHint().height() + 14);
}

// Brings the whole widget in line with the data: hides it or shows the controls that fit, rebuilds
// the grid if its shape differs, then sets each cell's text.
void HigherLevels::refresh() {
  const Json& data = *_options.data;
  const Json* roll = rules::rollOf(data);
  const std::vector<const Json*> parts = roll ? rules::partObjects(*roll) : std::vector<const Json*>();
  const bool hasTargets = roll && roll->is_object() && roll->contains("targets");
  // A roll with neither damage parts nor a "targets" key has nothing to scale. The old grid and
  // `_shape` are kept while hidden, so the grid is used again if the same shape returns.
  if (!roll || (parts.empty() && !hasTargets)) {
    setVisible(false);
    return;
  }
  setVisible(true);
  const int level = storedSpellLevel(data);
  const bool cantrip = level == 0;
  const std::vector<rules::ScalingRow> table = rules::scalingTable(*roll, level);
  Shape shape{.cantrip = cantrip, .levels = {}, .rowLabels = {}, .targets = hasTargets, .wide = false};
  for (const rules::ScalingRow& row : table) {
    shape.levels.push_back(row.at);
    // One long text anywhere in the table widens every column, so an edit in a single cell can
    // change the shape and cause a rebuild.
    for (const std::string& dice : row.dice) shape.wide = shape.wide || rules::spacedDice(dice).size() > kNarrowText;
    shape.wide = shape.wide || targetsText(row.targets).size() > static_cast<int>(kNarrowText);
  }
  for (std::size_t p = 0; p < parts.size(); ++p) shape.rowLabels.push_back(partLabel(*parts[p], p, parts.size()));

  _levelledHeading->setVisible(!cantrip);
  _cantripHeading->setVisible(cantrip);
  _levelledControls->setVisible(!cantrip);
  _cantripControls->setVisible(cantrip);
  _addsDiceText->setVisible(!parts.empty());
  _addsDice->setVisible(!parts.empty());
  _addsDice->setValue(_addedDice);
  // Without damage parts the dice label and field are hidden, so this label takes over the opening
  // words: "Each level adds 1 targets" in place of "Each level adds 1d6 and 1 targets".
  _addsTargetsText->setText(parts.empty() ? QStringLiteral("Each level adds") : QStringLiteral("and"));
  _addsTargetsText->setVisible(hasTargets);
  _addsTargets->setVisible(hasTargets);
  _addsTargets->setValue(_addedTargets);
  _targetsText->setVisible(hasTargets);
  _cantripNote->setText(hasTargets ? QStringLiteral("Two, three and four times the targets")
                                   : QStringLiteral("Two, three and four times the dice"));
  _gridNote->setText(
      cantrip ? QStringLiteral("Character levels: what a cantrip deals as its caster grows.")
              : QStringLiteral("Slot levels: what it deals cast with a higher slot. A level left as the one before keeps it."));

  // Keeping the cells while the shape is equal lets the one being typed in keep its focus and
  // cursor. `_shape` is empty before the first build, which forces that build.
  if (!_shape || !(*_shape == shape)) {
    buildGrid(shape);
    _shape = shape;
  }
  // `_diceCells` has an entry for each table entry, since the level list is part of the compared
  // shape. The parts are bounded by both sides because a table entry may hold a different number
  // of dice texts than there are rows.
  for (std::size_t c = 0; c < table.size(); ++c) {
    for (std::size_t p = 0; p < _diceCells[c].size() && p < table[c].dice.size(); ++p) {
      _diceCells[c][p]->setValue(QString::fromStdString(rules::spacedDice(table[c].dice[p])));
    }
    if (c < _targetCells.size()) _targetCells[c]->setValue(targetsText(table[c].targets));
  }
}

// Computes the steps from the current table and writes them over the roll's scaling, for a cantrip
// by the fixed steps and otherwise from the two typed amounts.
void HigherLevels::filled(bool cantrip) {
  Json* roll = rules::rollOf(*_options.data);
  if (!roll) return;
  const auto table = rules::scalingTable(*roll, storedSpellLevel(*_options.data));
  if (cantrip) {
    rules::writeScaling(*roll, rules::cantripSteps(table));
  } else {
    const std::string dice = _addedDice.toStdString();
    // Input that can't be read counts as adding nothing: invalid dice are passed as an empty text,
    // and targets that give no number as 0. A number too large for an int is clamped. The starting
    // values pass as "1d6" and 1.
    const auto targets = rules::digitsNumber(base::trimAsciiSpace(_addedTargets.toStdString()));
    rules::writeScaling(*roll, rules::eachLevelAdds(table, rules::validDice(dice) ? dice : std::string(),
                                                    targets ? base::saturatedInt(*targets) : 0));
  }
  // The callback is copied first, so the function being run stays alive even if it leads to this
  // widget being deleted.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// `row` is an entry of the scaling table, which the grid draws as a column. The table is computed
// afresh from the roll, so the edit builds on what is stored now and not on what the cells last
// showed.
void HigherLevels::diceCell(std::size_t row, std::size_t part, const QString& typed) {
  Json* roll = rules::rollOf(*_options.data);
  if (!roll) return;
  rules::writeScaling(*roll, rules::withDiceCell(rules::scalingTable(*roll, storedSpellLevel(*_options.data)), row, part,
                                                 typed.toStdString()));
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Works as `diceCell` does, for the target count of one level. The text is handed on as typed, so
// an emptied cell reaches `withTargetsCell` as an empty string.
void HigherLevels::targetsCell(std::size_t row, const QString& typed) {
  Json* roll = rules::rollOf(*_options.data);
  if (!roll) return;
  rules::writeScaling(*roll,
                      rules::withTargetsCell(rules::scalingTable(*roll, storedSpellLevel(*_options.data)), row, typed.toStdString()));
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

}  // namespace app::content_editors
