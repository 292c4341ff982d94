/*
 * Builds the checks page of a character sheet: ability checks, saving throws, skills, then senses,
 * speeds, resistances and notes, with condition reminders on top. The ability, save and skill
 * widgets are built once by their constructors with empty chips, and each update refreshes them in
 * place from the sheet, pairing stored cells with abilities or skills by position. The senses
 * block varies in length, so it derives a list of text lines and rebuilds its views when that list
 * differs from the last one. The page's update passes the same sheet to all of them, and a roll
 * callback, where there is one, travels down into the chips, which call it with their own ability
 * or skill. Constructors must therefore add cells in the same order in which the updates walk
 * them.
 */
#include "vtt_app/characters/sheet/sheet_checks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString checksText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString checksSigned(int n) { return checksText(rules::signedText(n)); }

// This order is shared by the constructors and updates of abilities and saves: cell i belongs to
// entry i. Changing the order is fine, since both sides read it here, but neither side may skip an
// entry.
const std::array<rules::Ability, 6>& checkAbilities() {
  using enum rules::Ability;
  static const std::array<rules::Ability, 6> all{strength, dexterity, constitution, intelligence, wisdom, charisma};
  return all;
}

QString shortName(rules::Ability ability) { return checksText(rules::jsonText(ability)); }

// Wrapping is turned off so that short texts such as scores and ability names keep to one line in
// a narrow cell.
QLabel* checksLabel(const TextStyle& style, QWidget* parent, bool centred = false) {
  QLabel* label = titleText({}, style, parent, centred);
  label->setWordWrap(false);
  return label;
}

// A name that gives up room before the chips do (the page is narrow in a folded or docked sheet), cut with
// an ellipsis rather than clipped.
class ShrinkingName final : public QLabel {
 public:
  using QLabel::QLabel;
  // Keeps the full name apart from the shown text, which may be cut, so that a later widening can
  // bring it all back. The tooltip carries the full name in either case.
  void setName(const QString& name) {
    _name = name;
    setToolTip(name);
    shorten();
  }
  // Measured from the full name, not from the cut text on show; otherwise a label once shortened
  // would report the shorter width as its wish. The skills block also reads this width to share
  // out its columns.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(_name) + 1, QLabel::sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    shorten();
  }

 private:
  // Cuts from the stored name each time, never from the text already cut, so it can be repeated at
  // any width.
  void shorten() { setText(fontMetrics().elidedText(_name, Qt::ElideRight, width())); }
  QString _name;
};

// The style goes on before the name, because the cut is measured with the label's font. Plain text
// keeps a name from being read as markup.
ShrinkingName* shrinkingName(const TextStyle& style, const QString& name, QWidget* parent) {
  auto* label = new ShrinkingName(parent);
  label->setTextFormat(Qt::PlainText);
  applyTextStyle(*label, style);
  label->setWordWrap(false);
  // Ignored lets the layout go below the size hint and hand the name whatever is left over; the
  // minimum of 24 pixels then stops it from vanishing altogether.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setMinimumWidth(24);
  label->setName(name);
  return label;
}

// Leaves the palette alone when the colour is already right, which spares a palette change on each
// refresh.
void setLabelColor(QLabel* label, const QColor& color) {
  QPalette colours = label->palette();
  if (colours.color(QPalette::WindowText) == color) return;
  colours.setColor(QPalette::WindowText, color);
  label->setPalette(colours);
}

// Skips equal text, so a refresh that changes nothing causes no new layout or repaint.
void setLabelText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// The mark in its slot, made again only when what it says changed.
void updateMark(QWidget* slot, SheetAdjustedMark*& mark, const rules::CharacterSheet& sheet,
                std::vector<rules::AdjustmentTarget> targets) {
  // The tooltip serves as the mark's identity: equal text means the existing mark is kept. It is
  // worked out before the targets are moved into the new mark.
  const QString said = SheetAdjustedMark::tooltipFor(sheet, targets);
  if (mark && mark->toolTip() == said) return;
  // On the first update the mark is still null, and deleting null does nothing. A deleted mark
  // leaves the slot's layout by itself, and since the pointer is taken by reference, the caller's
  // cell follows to the new one.
  delete mark;
  mark = new SheetAdjustedMark(sheet, std::move(targets), slot);
  mark->setToolTip(said);
  slot->layout()->addWidget(mark);
  // An empty slot takes no spacing from the name beside it.
  slot->setVisible(!mark->isHidden());
}

// An empty holder with a layout of its own, so a mark can be replaced without touching the row
// around it. Its parent must be the whole cell or row widget, because the updates attach the value
// menu to the slot's parent.
QWidget* markSlot(QWidget* parent) {
  auto* slot = new QWidget(parent);
  auto* row = new QHBoxLayout(slot);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return slot;
}

// Label and tooltip are set only on a change, while the callback is replaced each time. Passing an
// empty function makes the chip unpressable.
void updateChip(RollChip* chip, const QString& label, const QString& tooltip, std::function<void()> onPressed) {
  if (chip->label() != label) chip->setLabel(label);
  if (chip->tooltip() != tooltip) chip->setTooltip(tooltip);
  // A chip is pressable exactly when it has a callback; the callback itself is new on every rebuild.
  chip->setOnPressed(std::move(onPressed));
}

}  // namespace

// The margin and spacing of one pixel are room for the outline and the dividers that paintEvent
// draws; without them the cells would cover the lines. Equal stretch keeps the columns the same
// width.
SheetCellBox::SheetCellBox(int columns, int rows, QWidget* parent)
    : QWidget(parent), _columns(columns), _rows(rows), _grid(new QGridLayout(this)) {
  _grid->setContentsMargins(1, 1, 1, 1);
  _grid->setSpacing(1);
  for (int column = 0; column < columns; ++column) _grid->setColumnStretch(column, 1);
}

void SheetCellBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel inwards puts the one-pixel pen in the middle of the pixel row, so the antialiased
  // outline stays sharp and inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Starts at 1, as there is no divider before the first column. Each line falls in the one-pixel
  // gap left of its cell and stops 6 pixels short of both ends: at a height of 80 it runs from y 6
  // to y 73. An invalid rectangle, from a cell without geometry, is skipped.
  for (int column = 1; column < _columns; ++column) {
    const QRect cell = _grid->cellRect(0, column);
    if (cell.isValid()) painter.drawLine(cell.left() - 1, 6, cell.left() - 1, height() - 7);
  }
  // The same for rows, with the line in the gap above each row; a box with a single row draws
  // none.
  for (int row = 1; row < _rows; ++row) {
    const QRect cell = _grid->cellRect(row, 0);
    if (cell.isValid()) painter.drawLine(6, cell.top() - 1, width() - 7, cell.top() - 1);
  }
}

// One row of six cells, each with a name, a large chip and the score. Chips and scores stay blank
// until the first update.
SheetAbilities::SheetAbilities(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-abilities"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new SheetCellBox(6, 1, this);
  outer->addWidget(box);
  const TextTheme& text = appTheme().text;
  int column = 0;
  for (rules::Ability ability : checkAbilities()) {
    auto* cell = new QWidget(box);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(4, 10, 4, 10);
    stack->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    QLabel* name = checksLabel(text.labelSmall.withColor(palette::secondary), cell, true);
    name->setText(shortName(ability));
    QWidget* slot = markSlot(cell);
    // Stretches on both sides centre the name and its mark as a pair, so the name shifts a little
    // when a mark appears.
    nameRow->addStretch(1);
    nameRow->addWidget(name);
    nameRow->addWidget(slot);
    nameRow->addStretch(1);
    stack->addLayout(nameRow);
    auto* chip = new RollChip({}, cell);
    chip->setObjectName(QStringLiteral("check-") + shortName(ability));
    chip->setLarge(true);
    chip->setMinWidth(48);
    stack->addWidget(chip, 0, Qt::AlignHCenter);
    QLabel* score = checksLabel(text.bodySmall, cell, true);
    score->setObjectName(QStringLiteral("score-") + shortName(ability));
    stack->addWidget(score);
    box->grid()->addWidget(cell, 0, column++);
    // The mark starts as null and is made by updateMark; the position in this list is what ties
    // the cell to its ability.
    _cells.push_back({name, slot, nullptr, chip, score});
  }
}

// Fills the cells by index against checkAbilities. An empty roll function leaves the chips showing
// modifiers without being pressable.
void SheetAbilities::update(const rules::CharacterSheet& sheet, const std::function<void(rules::Ability)>& roll) {
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    const rules::Ability ability = checkAbilities()[i];
    Cell& cell = _cells[i];
    updateMark(cell.markSlot, cell.mark, sheet, {rules::AdjustmentTarget::ofAbility(ability)});
    // The slot's parent is the whole cell, so the menu belongs to the cell and not just to the
    // small mark.
    SheetValueMenu::attach(*cell.markSlot->parentWidget(), sheet, {{.target = rules::AdjustmentTarget::ofAbility(ability)}});
    // The lambda copies the roll function and the ability, as it outlives this call and the
    // reference passed in.
    updateChip(cell.chip, checksSigned(sheet.abilityModifier(ability)),
               QStringLiteral("Roll a %1 check").arg(checksText(rules::label(ability))),
               roll ? std::function<void()>([roll, ability] { roll(ability); }) : std::function<void()>());
    // An ability without a stored score is shown as 10, while the chip's modifier comes from the
    // sheet's own calculation.
    const auto score = sheet.fields().scores.find(ability);
    setLabelText(cell.score, QString::number(score == sheet.fields().scores.end() ? 10 : score->second));
  }
}

// The same abilities in a grid of three columns and two rows.
SheetSaves::SheetSaves(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-saves"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new SheetCellBox(3, 2, this);
  outer->addWidget(box);
  const TextTheme& text = appTheme().text;
  int index = 0;
  for (rules::Ability ability : checkAbilities()) {
    auto* cell = new QWidget(box);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(6, 8, 6, 8);
    stack->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto* dot = new BrindleProficiencyDot(rules::Proficiency::none, cell);
    QLabel* name = shrinkingName(text.bodyMedium, checksText(rules::label(ability)), cell);
    name->setAlignment(Qt::AlignCenter);
    QWidget* slot = markSlot(cell);
    nameRow->addWidget(dot);
    nameRow->addWidget(name, 1);
    nameRow->addWidget(slot);
    stack->addLayout(nameRow);
    auto* chip = new RollChip({}, cell);
    chip->setObjectName(QStringLiteral("save-") + shortName(ability));
    chip->setSmall(true);
    chip->setMinWidth(44);
    stack->addWidget(chip, 0, Qt::AlignHCenter);
    // Fills row by row: index 4, wisdom, gives 4 / 3 = 1 and 4 % 3 = 1, the middle cell of the
    // second row.
    box->grid()->addWidget(cell, index / 3, index % 3);
    ++index;
    _cells.push_back({dot, name, slot, nullptr, chip});
  }
}

// A save in the failed set shows "Fails" in place of its bonus, whatever the proficiency, but
// keeps its callback and can still be rolled.
void SheetSaves::update(const rules::CharacterSheet& sheet, const std::set<rules::Ability>& failed,
                        const std::function<void(rules::Ability)>& roll) {
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    const rules::Ability ability = checkAbilities()[i];
    Cell& cell = _cells[i];
    const bool proficient = sheet.fields().saves.contains(ability);
    const bool fails = failed.contains(ability);
    // A hidden dot takes no room in the row, so the name gets the width when the save isn't
    // proficient.
    cell.dot->setVisible(proficient);
    cell.dot->setProficiency(proficient ? rules::Proficiency::proficient : rules::Proficiency::none);
    // The bright colour needs both proficiency and a save that doesn't fail; a proficient save
    // that fails is dimmed like the others, though its dot stays.
    setLabelColor(cell.name, proficient && !fails ? palette::onSurface : palette::secondary);
    updateMark(cell.markSlot, cell.mark, sheet, {rules::AdjustmentTarget::ofSave(ability)});
    SheetValueMenu::attach(*cell.markSlot->parentWidget(), sheet, {{.target = rules::AdjustmentTarget::ofSave(ability)}});
    const QString name = checksText(rules::label(ability));
    updateChip(cell.chip, fails ? QStringLiteral("Fails") : checksSigned(sheet.savingThrow(ability)),
               fails ? QStringLiteral("Its conditions fail this save; roll it anyway")
                     : QStringLiteral("Roll a %1 saving throw").arg(name),
               roll ? std::function<void()>([roll, ability] { roll(ability); }) : std::function<void()>());
  }
}

// Lays the skills out in columns of nine rows, in the order of kSkillWords, which the update walks
// again.
SheetSkills::SheetSkills(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-skills"));
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(16);
  const TextTheme& text = appTheme().text;
  // The dot's slot and the ability's slot carry their own blank after what they show, so the row adds no
  // spacing after them and the names keep that room.
  constexpr int dotSlot = 14;
  constexpr int abilitySlot = 30;
  constexpr int chipWidth = 40;
  constexpr int nameGap = 6;
  constexpr int chipGap = 2;
  QVBoxLayout* column = nullptr;
  int index = 0;
  int longest = 0;
  // Runs at the start of each column for the one before it, so the first call finds no column and
  // only resets the maximum. With a longest name of 90 pixels the stretch is 14 + 90 + 6 + 30 + 2
  // + 40 = 182.
  const auto closeColumn = [&] {
    // Each column takes the share of the width that its longest name needs.
    if (column) columns->setStretchFactor(column, dotSlot + longest + nameGap + abilitySlot + chipGap + chipWidth);
    longest = 0;
  };
  for (const auto& word : rules::kSkillWords) {
    // True at index 0, 9 and so on, which also ensures that a column exists before the first row
    // is added.
    if (index % 9 == 0) {
      closeColumn();
      column = new QVBoxLayout;
      column->setSpacing(0);
      columns->addLayout(column, 1);
    }
    ++index;
    auto* row = new QWidget(this);
    row->setFixedHeight(32);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setObjectName(QStringLiteral("skill-row-") + checksText(word.name));
    // The selector names this row so that the border isn't inherited by the labels inside it; the
    // object name must therefore be set first. The styled background attribute makes the plain
    // widget paint it.
    row->setStyleSheet(QStringLiteral("#%1 { border-bottom: 1px solid rgba(255, 255, 255, 20); }").arg(row->objectName()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* dot = new BrindleProficiencyDot(rules::Proficiency::none, row);
    QLabel* name = shrinkingName(text.bodyMedium, checksText(word.label), row);
    // Works before any layout has happened, because the size hint comes from the full name and the
    // font alone.
    longest = std::max(longest, name->sizeHint().width());
    QWidget* slot = markSlot(row);
    QLabel* armor = checksLabel(text.labelSmall.withColor(palette::warning), row);
    // Each row gets this mark, hidden, to keep the rows alike; the update shows it for Stealth
    // only.
    armor->setObjectName(QStringLiteral("stealth-armor-mark"));
    armor->setText(QStringLiteral("▼"));
    armor->setToolTip(QStringLiteral("Disadvantage, for the armor"));
    armor->setContentsMargins(0, 0, 4, 0);
    armor->hide();
    QLabel* ability = checksLabel(text.labelSmall.withColor(palette::secondary), row);
    ability->setFixedWidth(abilitySlot);
    ability->setText(shortName(rules::skillAbility(word.value)));
    auto* chip = new RollChip({}, row);
    chip->setObjectName(QStringLiteral("skill-") + checksText(word.name));
    chip->setSmall(true);
    chip->setMinWidth(chipWidth);
    line->addWidget(dot);
    // The name alone has a stretch, so it takes up the spare width and is the part that shrinks
    // when the row gets narrow.
    line->addWidget(name, 1);
    line->addWidget(slot);
    line->addSpacing(nameGap);
    line->addWidget(armor);
    line->addWidget(ability);
    line->addSpacing(chipGap);
    line->addWidget(chip);
    column->addWidget(row);
    _rows.push_back({dot, name, slot, nullptr, armor, chip});
  }
  // The last column has no successor to close it, so its stretch is set here.
  closeColumn();
}

// Walks kSkillWords in step with the rows, so the constructor must have made one row for each
// word.
void SheetSkills::update(const rules::CharacterSheet& sheet, const std::function<void(rules::Skill)>& roll) {
  std::size_t index = 0;
  for (const auto& word : rules::kSkillWords) {
    Row& row = _rows[index++];
    const rules::Skill skill = word.value;
    const auto known = sheet.fields().skills.find(skill);
    // A skill absent from the sheet's map counts as not proficient; its chip still shows the bonus
    // the sheet works out.
    const rules::Proficiency proficiency = known == sheet.fields().skills.end() ? rules::Proficiency::none : known->second;
    row.dot->setProficiency(proficiency);
    setLabelColor(row.name, proficiency == rules::Proficiency::none ? palette::secondary : palette::onSurface);
    updateMark(row.markSlot, row.mark, sheet, {rules::AdjustmentTarget::ofSkill(skill)});
    SheetValueMenu::attach(*row.markSlot->parentWidget(), sheet, {{.target = rules::AdjustmentTarget::ofSkill(skill)}});
    // Both conditions are needed: the flag belongs to the whole sheet, but it concerns the Stealth
    // row alone. It changes the mark and the tooltip, not the number on the chip.
    const bool armored = skill == rules::Skill::stealth && sheet.fields().stealthDisadvantage;
    row.armor->setVisible(armored);
    const QString name = checksText(word.label);
    updateChip(row.chip, checksSigned(sheet.skill(skill)),
               armored ? QStringLiteral("Roll %1 (with Disadvantage, for the armor)").arg(name) : QStringLiteral("Roll ") + name,
               roll ? std::function<void()>([roll, skill] { roll(skill); }) : std::function<void()>());
  }
}

SheetSenses::SheetSenses(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("sheet-senses"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

// Tells the page whether a reader has something to see here. A single speed doesn't count, since
// walking speed gets no line in this block.
bool SheetSenses::hasAny(const rules::CharacterSheet& sheet) {
  const auto& fields = sheet.fields();
  return !fields.senses.empty() || fields.speeds.size() > 1 || !fields.resistances.empty() || !fields.notes.empty();
}

// Turns the sheet into plain comparable lines, in the order senses, speeds, resistances, notes.
// The key becomes the view's object name, and the marked targets decide whether a line gets a mark
// and a menu.
std::vector<SheetSenseLine> SheetSenses::linesOf(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects,
                                                 bool editable) {
  const auto& fields = sheet.fields();
  std::vector<SheetSenseLine> lines;
  for (const auto& [kind, feet] : fields.senses) {
    lines.push_back({.key = QStringLiteral("sense-") + checksText(rules::valueName(kind)),
                     .label = checksText(rules::label(kind)),
                     .value = QStringLiteral("%1 ft.").arg(feet),
                     .marked = {rules::AdjustmentTarget::ofSense(kind)}});
  }
  for (const auto& [movement, feet] : fields.speeds) {
    if (movement == rules::Movement::walk) continue;
    // Conditions may change a speed. If they name sources, the line shows the result, the sheet's
    // own speed and the reasons: 15 from 30 reads "15 ft. (30): " and then the sources, joined by
    // commas.
    const rules::ConditionSpeedResult worked = effects.speed(feet);
    QString value = QStringLiteral("%1 ft.").arg(worked.speed);
    if (!worked.sources.empty()) {
      QStringList reasons;
      for (const std::string& source : worked.sources) reasons << checksText(source);
      // The reasons go in last, so a percent sign followed by a digit in one of them can't be
      // taken for a placeholder.
      value = QStringLiteral("%1 ft. (%2): %3").arg(worked.speed).arg(feet).arg(reasons.join(QStringLiteral(", ")));
    }
    lines.push_back({.key = QStringLiteral("speed-") + checksText(rules::valueName(movement)),
                     .label = checksText(rules::label(movement)) + QStringLiteral(" speed"),
                     .value = value,
                     .marked = {}});
  }
  // An editor gets this line even without resistances, reading "None", because the menu for adding
  // resistances and absent senses needs a line to sit on.
  if (!fields.resistances.empty() || editable) {
    QStringList types;
    for (rules::DamageType type : fields.resistances) types << checksText(rules::label(type));
    lines.push_back({.key = QStringLiteral("resistances"),
                     .label = QStringLiteral("Resistant to"),
                     .value = types.isEmpty() ? QStringLiteral("None") : types.join(QStringLiteral(", ")),
                     .marked = {rules::AdjustmentTarget::resistances()}});
  }
  int note = 0;
  for (const std::string& text : fields.notes) {
    // The empty value is what rebuildLines recognises a note by. Keys are numbered by position, so
    // two notes with the same text still have different names.
    lines.push_back({.key = QStringLiteral("sheet-note-%1").arg(note++), .label = checksText(text), .value = {}, .marked = {}});
  }
  return lines;
}

// Rebuilds the views only when the lines differ, but attaches the menus on each call so that they
// get the current sheet.
void SheetSenses::update(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects, bool editable) {
  std::vector<SheetSenseLine> lines = linesOf(sheet, effects, editable);
  if (lines != _lines) rebuildLines(sheet, std::move(lines));
  // A sense line edits its sense and the resistances line the resistances; both add the senses not there.
  std::vector<SheetValueTarget> missing;
  // Collects the senses the sheet lacks, flagged as additions, to be offered after the line's own
  // target.
  for (const auto& word : rules::kSenseKindWords) {
    if (sheet.fields().senses.contains(word.value)) continue;
    missing.push_back({.target = rules::AdjustmentTarget::ofSense(word.value), .label = checksText(word.label), .adds = true});
  }
  // Views and lines run in parallel after a rebuild, so one index serves both.
  for (std::size_t i = 0; i < _views.size() && i < _lines.size(); ++i) {
    const SheetSenseLine& line = _lines[i];
    // Speeds and notes carry no target and so get no menu.
    if (line.marked.empty()) continue;
    const rules::AdjustmentTarget& target = line.marked.front();
    // The resistances line is renamed for the menu, as its visible label, "Resistant to", is only
    // the start of a phrase. Each line gets its own copy of the absent senses.
    std::vector<SheetValueTarget> targets{
        {.target = target,
         .label = target.kind() == rules::TargetKind::resistances ? QStringLiteral("resistances") : line.label}};
    targets.insert(targets.end(), missing.begin(), missing.end());
    SheetValueMenu::attach(*_views[i], sheet, std::move(targets));
  }
}

// Replaces all views and then stores the lines they were made from, which is what the next update
// compares against.
void SheetSenses::rebuildLines(const rules::CharacterSheet& sheet, std::vector<SheetSenseLine> lines) {
  // Deleting a view takes its labels and mark with it and removes it from the column; the list is
  // cleared at once so no dangling pointer remains.
  for (QWidget* view : _views) delete view;
  _views.clear();
  const TextTheme& text = appTheme().text;
  for (const SheetSenseLine& line : lines) {
    auto* view = new QWidget(this);
    view->setObjectName(line.key);
    if (line.value.isEmpty()) {  // a situational note
      auto* column = new QVBoxLayout(view);
      column->setContentsMargins(0, 6, 0, 0);
      QLabel* label = titleText(line.label, text.bodyMedium, view, false);
      column->addWidget(label);
    } else {
      view->setMinimumHeight(28);
      view->setAttribute(Qt::WA_StyledBackground);
      view->setStyleSheet(QStringLiteral("#%1 { border-bottom: 1px solid rgba(255, 255, 255, 20); }").arg(line.key));
      auto* row = new QHBoxLayout(view);
      row->setContentsMargins(0, 4, 0, 4);
      row->setSpacing(12);
      QLabel* label = titleText(line.label, text.bodyMedium.withColor(palette::secondary), view, false);
      row->addWidget(label);
      // The mark sits right after the label, with the stretch behind it pushing the value to the
      // far edge.
      if (!line.marked.empty()) row->addWidget(new SheetAdjustedMark(sheet, line.marked, view));
      row->addStretch(1);
      QLabel* value = titleText(line.value, text.bodyMedium, view, false);
      value->setObjectName(line.key + QStringLiteral("-value"));
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row->addWidget(value);
    }
    _column->addWidget(view);
    _views.push_back(view);
  }
  // Moved only now, because the loop above still reads from the list.
  _lines = std::move(lines);
}

// Stacks the parts from top to bottom and fills in no values; the page needs an update before it
// shows any.
SheetChecksPage::SheetChecksPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-checks"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* reminders = new QWidget(this);
  reminders->setObjectName(QStringLiteral("condition-reminders"));
  _reminders = new QVBoxLayout(reminders);
  _reminders->setContentsMargins(0, 0, 0, 6);
  _reminders->setSpacing(4);
  // Hidden from the start, so that without reminders neither the box nor its bottom margin takes
  // up space.
  reminders->hide();
  column->addWidget(reminders);
  // Adds a heading to the column and returns it. The object name comes from the title: "Saving
  // throws" becomes "heading-saving-throws", so rewording a title also changes the name.
  const auto heading = [this, column](const QString& title, bool first) {
    auto* view = new SheetHeading({.title = title, .first = first}, this);
    view->setObjectName(QStringLiteral("heading-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    column->addWidget(view);
    return view;
  };
  heading(QStringLiteral("Abilities"), true);
  _abilities = new SheetAbilities(this);
  column->addWidget(_abilities);
  heading(QStringLiteral("Saving throws"), false);
  _saves = new SheetSaves(this);
  column->addWidget(_saves);
  heading(QStringLiteral("Skills"), false);
  _skills = new SheetSkills(this);
  column->addWidget(_skills);
  // This heading is kept, unlike the others, because the update hides it together with its block.
  _sensesHeading = heading(QStringLiteral("Senses and resistances"), false);
  _senses = new SheetSenses(this);
  column->addWidget(_senses);
}

// Refreshes the whole page from one sheet and one set of condition effects, so the parts agree
// with each other. It can be called repeatedly.
void SheetChecksPage::update(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects,
                             const SheetCheckRolls& rolls, bool canEdit) {
  std::vector<QString> reminders;
  for (const auto& [text, from] : ConditionReminders::linesOf(effects)) reminders.push_back(text + QStringLiteral(" · ") + from);
  // The labels are rebuilt only when the texts differ from those last shown.
  if (reminders != _reminderTexts) {
    QWidget* box = _reminders->parentWidget();
    // findChildren returns a separate list, so deleting labels doesn't disturb the loop. Only
    // direct children are taken, as those are the reminder labels.
    for (QLabel* old : box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) delete old;
    for (const QString& line : reminders) {
      QLabel* label = titleText(line, appTheme().text.bodySmall.withColor(palette::secondary), box, false);
      _reminders->addWidget(label);
    }
    box->setVisible(!reminders.empty());
    // Comes last, since the move empties the list that the loop and the visibility check read.
    _reminderTexts = std::move(reminders);
  }
  _abilities->update(sheet, rolls.check);
  _saves->update(sheet, effects.autoFailSaves(), rolls.save);
  _skills->update(sheet, rolls.skill);
  // Someone who can edit sees the block even when it is empty, since absent senses are added from
  // there.
  const bool senses = SheetSenses::hasAny(sheet) || canEdit;
  _sensesHeading->setVisible(senses);
  _senses->setVisible(senses);
  // Runs even while the block is hidden, so its lines are already current when it is shown again.
  _senses->update(sheet, effects, canEdit);
}

}  // namespace app::characters
