/*
 * Builds a monster's stat block as a column of widgets and turns its numbers into dice rolls. Both
 * constructors fill _fields and call build, which lays the block out from top to bottom. When
 * rollable() says no, the roll cells become plain labels and the toggles and attack buttons are
 * left out. Otherwise a tap reaches d20, rollForInitiative or attack, which make a MonsterRolls
 * with the shared settings key. The mode and visibility controls write to the provider under that
 * key and follow its changes.
 */
#include "vtt_app/combat/stat_block.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <set>
#include <vector>

#include "platform/state/detached_task.h"
#include "vtt_app/dice/monster_rolls.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/tabletop/tokens/dead_banner.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app {

namespace {

// Passes the length along, because a string_view need not end in a zero byte.
QString statText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString statSigned(int n) { return QString::fromStdString(rules::signedText(n)); }
QString statEscaped(const QString& text) { return text.toHtmlEscaped(); }

// A label and a space in bold, then the value; the value is escaped, never markup.
QLabel* statLine(const QString& label, const QString& value, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setTextFormat(Qt::RichText);
  // One arg call fills both places in a single pass, so a label that holds "%2" is left as it is;
  // chained calls would replace it.
  line->setText(QStringLiteral("<b>%1 </b>%2").arg(statEscaped(label), statEscaped(value)));
  line->setAccessibleName(label + QLatin1Char(' ') + value);
  line->setWordWrap(true);
  applyTextStyle(*line, appTheme().text.bodyMedium);
  return line;
}

// A roll cell: the label as plain text, or with an action a small text button in a tooltip.
QWidget* statRoll(const QString& label, const QString& tooltip, const QString& key, std::function<void()> onTap,
                  QWidget* parent) {
  // An empty function marks a cell that cannot roll. Both forms get the same object name and
  // tooltip, so one key finds the cell either way.
  if (!onTap) {
    QLabel* plain = styledLabel(label, appTheme().text.bodyMedium, parent);
    plain->setObjectName(key);
    plain->setToolTip(tooltip);
    return plain;
  }
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setObjectName(key);
  button->setToolTip(tooltip);
  button->setMinimumButtonHeight(26);
  button->setPadding(QMargins(6, 0, 6, 0));
  button->setTextStyle(appTheme().text.bodyMedium.withWeight(600));
  button->setOnPressed(std::move(onTap));
  return button;
}

QLabel* statBold(const QString& text, QWidget* parent) {
  return styledLabel(text, appTheme().text.bodyMedium.withWeight(700), parent);
}

}  // namespace

// Drops the "**" marks and leaves other Markdown alone: "**Hit:** 5 damage" becomes "Hit: 5
// damage", while a single "*" stays.
QString StatBlockView::plainText(const std::string& markdown) {
  return QString::fromStdString(markdown).remove(QStringLiteral("**"));
}

// The container is kept by pointer, so it must outlive the view.
StatBlockView::StatBlockView(platform::ProviderContainer& container, StatBlockFields fields, QWidget* parent)
    : QWidget(parent), _container(&container), _fields(std::move(fields)) {
  build();
}

// Takes no container and no campaign id, the two things the roll methods dereference, and so
// serves the read-only form.
StatBlockView::StatBlockView(QString title, rules::MonsterData monster, bool aiGenerated, QWidget* parent)
    : QWidget(parent),
      _fields{.aiGenerated = aiGenerated, .title = std::move(title), .monster = std::move(monster)} {
  build();
}

// Null when the entry does not parse as a monster, so callers must check. The monster data is
// copied, and the view does not depend on the entry afterwards.
StatBlockView* StatBlockView::readOnly(const rules::ContentEntry& entry, QWidget* parent) {
  const auto* monster = entry.parsedAs<rules::MonsterData>();
  if (monster == nullptr) return nullptr;
  return new StatBlockView(QString::fromStdString(entry.name()), *monster, entry.aiGenerated(), parent);
}

// Meant to run once, from a constructor: it installs the widget's layout, and Qt refuses a second
// one on the same widget. The order of the calls is the order on screen.
void StatBlockView::build() {
  setObjectName(QStringLiteral("stat-block-view"));
  const TextTheme& text = appTheme().text;
  const rules::MonsterData& monster = _fields.monster;
  const bool rolls = rollable();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(4);
  QLabel* title = styledLabel(_fields.title, text.titleMedium, this);
  title->setObjectName(QStringLiteral("stat-block-title"));
  title->setWordWrap(true);
  title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  heading->addWidget(title, 1);
  // The layouts make the view the parent of the given trailing and header widgets, so they are
  // deleted together with it.
  if (_fields.trailing) heading->addWidget(_fields.trailing, 0, Qt::AlignTop);
  column->addLayout(heading);
  if (_fields.header) column->addWidget(_fields.header);
  if (_fields.dead) column->addWidget(new DeadBanner(this));

  const TextStyle italic = text.bodySmall.withColor(palette::secondary);
  auto* description = new QHBoxLayout;
  description->setSpacing(0);
  QLabel* kind = styledLabel(statText(monster.description()), italic, this);
  QFont slanted = kind->font();
  slanted.setItalic(true);
  kind->setFont(slanted);
  kind->setObjectName(QStringLiteral("stat-description"));
  description->addWidget(kind);
  if (_fields.aiGenerated) {
    QLabel* dot = styledLabel(QStringLiteral(" \u00B7 "), italic, this);
    dot->setFont(slanted);
    description->addWidget(dot);
    auto* mark = new BrindleAiGlyph(false, italic, this);
    mark->setObjectName(QStringLiteral("ai-mark"));
    description->addWidget(mark);
  }
  description->addStretch(1);
  column->addLayout(description);
  column->addWidget(new ConditionReminders(_fields.effects, QMargins(), this));

  auto* basics = new QWidget(this);
  auto* basicsRow = new WrapLayout(16, 4, basics);
  basicsRow->setContentsMargins(0, 0, 0, 0);
  // statLine turns word wrap on, but in this flowing row an item should move to the next line
  // whole rather than break inside.
  const auto unwrapped = [](QLabel* line) {
    line->setWordWrap(false);
    return line;
  };
  basicsRow->addWidget(unwrapped(statLine(QStringLiteral("AC"), QString::number(monster.armorClass()), basics)));
  QString hp = QString::number(monster.hitPoints());
  if (!monster.hitDice().empty()) hp += QStringLiteral(" (") + statText(monster.hitDice()) + QLatin1Char(')');
  basicsRow->addWidget(unwrapped(statLine(QStringLiteral("HP"), hp, basics)));
  auto* initiative = new QWidget(basics);
  auto* initiativeRow = new QHBoxLayout(initiative);
  initiativeRow->setContentsMargins(0, 0, 0, 0);
  initiativeRow->setSpacing(0);
  initiativeRow->addWidget(statBold(QStringLiteral("Initiative "), initiative));
  std::function<void()> rollInitiative;
  if (rolls) {
    rollInitiative = [this, bonus = monster.initiative()] { rollForInitiative(bonus); };
  }
  initiativeRow->addWidget(statRoll(statSigned(monster.initiative()), QStringLiteral("Roll initiative"),
                                    QStringLiteral("stat-initiative"), rollInitiative, initiative));
  basicsRow->addWidget(initiative);
  QWidget* speed = speedItem();
  if (auto* line = qobject_cast<QLabel*>(speed)) line->setWordWrap(false);
  basicsRow->addWidget(speed);
  column->addWidget(basics);

  column->addWidget(brindleDivider(this));
  column->addWidget(abilities());
  column->addWidget(brindleDivider(this));

  if (!monster.skills().empty()) {
    auto* skills = new QWidget(this);
    skills->setObjectName(QStringLiteral("stat-skills"));
    auto* skillsRow = new WrapLayout(4, 2, skills);
    skillsRow->setContentsMargins(0, 0, 0, 0);
    skillsRow->addWidget(statBold(QStringLiteral("Skills "), skills));
    for (const auto& [skill, bonus] : monster.skills()) {
      const QString name = statText(rules::label(skill));
      // A negative number brings its own sign, so only zero and above get a plus: 5 gives " +5", 0
      // gives " +0" and -1 gives " -1".
      const QString label = name + (bonus >= 0 ? QStringLiteral(" +") : QStringLiteral(" ")) + QString::number(bonus);
      std::function<void()> roll;
      if (rolls) {
        // Captures copies, since a tap comes long after the loop's variables are gone.
        roll = [this, bonus, name, ability = rules::skillAbility(skill)] {
          d20(bonus, protocol::RollKind::skill, name, ability);
        };
      }
      skillsRow->addWidget(statRoll(label, QStringLiteral("Roll ") + name,
                                    QStringLiteral("stat-skill-") + statText(rules::valueName(skill)), roll, skills));
    }
    column->addWidget(skills);
  }

  const std::vector<std::pair<QString, std::string>> traits{
      {QStringLiteral("Vulnerabilities"), monster.vulnerabilities()},
      {QStringLiteral("Resistances"), monster.resistances()},
      {QStringLiteral("Immunities"), monster.immunities()},
      {QStringLiteral("Condition immunities"), monster.conditionImmunities()},
      {QStringLiteral("Senses"), monster.sensesText()},
      {QStringLiteral("Languages"), monster.languages().empty() ? std::string("None") : monster.languages()}};
  for (const auto& [label, value] : traits) {
    // Empty traits get no line. Languages cannot be empty here, because "None" was put in above.
    if (value.empty()) continue;
    QLabel* line = statLine(label, statText(value), this);
    // Makes the key from the label: "Condition immunities" becomes
    // "stat-trait-condition-immunities".
    line->setObjectName(QStringLiteral("stat-trait-") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    column->addWidget(line);
  }
  QLabel* challenge = statLine(QStringLiteral("CR"),
                               QStringLiteral("%1 (XP %2; PB %3)")
                                   .arg(statText(monster.challengeRating()))
                                   .arg(monster.experience())
                                   .arg(statSigned(monster.proficiencyBonus())),
                               this);
  challenge->setObjectName(QStringLiteral("stat-trait-cr"));
  column->addWidget(challenge);

  if (rolls) {
    column->addWidget(rollToggles());
    if (!_fields.effects.rollNotes().empty()) column->addWidget(new ConditionRollNotes(_fields.effects, this));
  }

  for (const rules::MonsterData::Section& section : monster.sections()) {
    QLabel* heading = styledLabel(statText(section.title), text.titleSmall, this);
    heading->setObjectName(QStringLiteral("stat-section-") + statText(section.title));
    column->addSpacing(4);
    column->addWidget(heading);
    column->addWidget(brindleDivider(this));
    for (const rules::StatBlockEntry& entry : section.entries) column->addWidget(entryText(entry));
  }
}

// Runs each speed through the condition effects, which give the resulting speed and the names of
// what acted on it. With no names the monster's own speed text is shown. Otherwise the new speeds
// come first, then the old text struck through and the causes: a walking speed of 30 turned into
// 15 by a source "Slow" reads "Speed 15 ft.", then a struck "30 ft." and ": Slow".
QWidget* StatBlockView::speedItem() {
  const rules::MonsterData& monster = _fields.monster;
  std::vector<std::string> names;
  std::vector<std::pair<rules::Movement, int>> changed;
  for (const auto& [movement, feet] : monster.speeds()) {
    const rules::ConditionSpeedResult result = _fields.effects.speed(feet);
    for (const std::string& name : result.sources) {
      // A condition may act on several movements but is named once, in the order first met; a set
      // would sort the names instead.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    changed.emplace_back(movement, result.speed);
  }
  // Goes by the sources, not the numbers: a speed that has a source but kept its value still gets
  // the struck form.
  if (names.empty()) {
    QLabel* plain = statLine(QStringLiteral("Speed"), statText(monster.speedText()), this);
    plain->setObjectName(QStringLiteral("stat-speed"));
    return plain;
  }
  QStringList now;
  for (const auto& [movement, feet] : changed) {
    const QString amount = QString::number(feet) + QStringLiteral(" ft.");
    now << (movement == rules::Movement::walk ? amount : statText(rules::label(movement)) + QLatin1Char(' ') + amount);
  }
  QStringList sources;
  for (const std::string& name : names) sources << statText(name);
  const QString muted = palette::secondary.name();
  const QString before = statText(monster.speedText());
  auto* line = new QLabel(this);
  line->setObjectName(QStringLiteral("stat-speed"));
  line->setTextFormat(Qt::RichText);
  line->setWordWrap(true);
  line->setText(QStringLiteral("<b>Speed </b>%1 <s><span style=\"color:%2\">%3</span></s><span style=\"color:%2\">: %4</span>")
                    .arg(statEscaped(now.join(QStringLiteral(", "))), muted, statEscaped(before),
                         statEscaped(sources.join(QStringLiteral(", ")))));
  // Strike-through is not heard, so the spoken form puts "was" before the old speed.
  line->setAccessibleName(QStringLiteral("Speed ") + now.join(QStringLiteral(", ")) + QStringLiteral(", was ") + before +
                          QStringLiteral(": ") + sources.join(QStringLiteral(", ")));
  applyTextStyle(*line, appTheme().text.bodyMedium);
  return line;
}

// Makes a cell for each entry of kAbilityWords, in that order, with the score above its check and
// save. The check and save numbers come from the monster's own modifier and save calls, not from
// the score looked up here.
QWidget* StatBlockView::abilities() {
  const rules::MonsterData& monster = _fields.monster;
  const bool rolls = rollable();
  const std::set<rules::Ability>& failing = _fields.effects.autoFailSaves();
  auto* grid = new QWidget(this);
  grid->setObjectName(QStringLiteral("stat-abilities"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(4);
  layout->setVerticalSpacing(8);
  const int perRow = _fields.compactAbilities ? 3 : 6;
  for (int column = 0; column < perRow; ++column) layout->setColumnStretch(column, 1);
  int index = 0;
  for (const auto& word : rules::kAbilityWords) {
    const rules::Ability ability = word.value;
    const QString code = statText(word.json);
    const QString name = statText(word.label);
    // Shown for an ability the monster does not list.
    int score = 10;
    for (const auto& [which, value] : monster.abilities()) {
      if (which == ability) score = value;
    }
    auto* cell = new QWidget(grid);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(0, 0, 0, 0);
    cellColumn->setSpacing(0);
    QLabel* heading = statBold(code + QLatin1Char(' ') + QString::number(score), cell);
    heading->setObjectName(QStringLiteral("stat-score-") + code);
    heading->setAlignment(Qt::AlignHCenter);
    cellColumn->addWidget(heading);
    auto* rolling = new QHBoxLayout;
    rolling->setSpacing(2);
    std::function<void()> check;
    std::function<void()> save;
    if (rolls) {
      check = [this, ability, name, bonus = monster.modifier(ability)] {
        d20(bonus, protocol::RollKind::check, name, ability);
      };
      save = [this, ability, name, bonus = monster.save(ability)] { d20(bonus, protocol::RollKind::save, name, ability); };
    }
    // Only the label changes for a save that a condition fails: on a rollable block the button
    // still calls d20, which hands the same effects to MonsterRolls.
    const QString saveLabel =
        failing.contains(ability) ? QStringLiteral("Fails") : QStringLiteral("Save ") + statSigned(monster.save(ability));
    rolling->addStretch(1);
    rolling->addWidget(statRoll(statSigned(monster.modifier(ability)), name + QStringLiteral(" check"),
                                QStringLiteral("stat-check-") + code, check, cell));
    rolling->addWidget(statRoll(saveLabel, name + QStringLiteral(" saving throw"), QStringLiteral("stat-save-") + code, save,
                                cell));
    rolling->addStretch(1);
    cellColumn->addLayout(rolling);
    // Fills the grid row by row: index 4 lands in row 1, column 1 with three cells per row, and in
    // row 0, column 4 with six.
    layout->addWidget(cell, index / perRow, index % perRow);
    ++index;
  }
  return grid;
}

// Builds one entry of a section. The attack button needs both an attack in the entry and a
// rollable block; an empty description adds no label.
QWidget* StatBlockView::entryText(const rules::StatBlockEntry& entry) {
  const TextTheme& text = appTheme().text;
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("stat-entry-") + QString::fromStdString(entry.name()));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 2, 0, 2);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  QLabel* name = styledLabel(QString::fromStdString(entry.name()), text.bodyMedium.withWeight(700), box);
  QFont slanted = name->font();
  slanted.setItalic(true);
  name->setFont(slanted);
  name->setWordWrap(true);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(name, 1);
  if (entry.attack() && rollable()) {
    auto* roll = new BrindleButton(statSigned(entry.attack()->bonus()), BrindleButtonKind::tonal, box);
    roll->setIcon(icons::dice);
    roll->setObjectName(QStringLiteral("stat-attack-") + QString::fromStdString(entry.name()));
    roll->setToolTip(QStringLiteral("Roll the attack"));
    roll->setMinimumButtonHeight(28);
    // Copies the whole entry into the closure, so a later tap does not depend on the reference
    // passed in.
    roll->setOnPressed([this, entry] { attack(entry); });
    row->addWidget(roll, 0, Qt::AlignTop);
  }
  column->addLayout(row);
  if (!entry.description().empty()) {
    QLabel* description = styledLabel(plainText(entry.description()), text.bodyMedium, box);
    description->setObjectName(QStringLiteral("stat-entry-text"));
    description->setWordWrap(true);
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(description);
  }
  return box;
}

// Ties the two controls to the settings provider in both directions: a choice is written to the
// notifier, and the listener brings the provider's state back through showSettings. It
// dereferences the container, so build calls it only for a rollable block.
QWidget* StatBlockView::rollToggles() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(8);
  // The control works with integer values, so the enums are cast on the way in and cast back in
  // the handlers below.
  _mode = new BrindleSegmented({{.value = static_cast<int>(rules::RollMode::normal), .label = QStringLiteral("Normal")},
                                {.value = static_cast<int>(rules::RollMode::advantage), .label = QStringLiteral("Adv.")},
                                {.value = static_cast<int>(rules::RollMode::disadvantage), .label = QStringLiteral("Dis.")}},
                               row);
  _mode->setObjectName(QStringLiteral("stat-roll-mode"));
  _mode->setDense(true);
  _visibility = new BrindleSegmented(
      {{.value = static_cast<int>(protocol::RollVisibility::gm), .label = QStringLiteral("GMs")},
       {.value = static_cast<int>(protocol::RollVisibility::public_), .label = QStringLiteral("Everyone")}},
      row);
  _visibility->setObjectName(QStringLiteral("stat-roll-visibility"));
  _visibility->setDense(true);
  // The choice handlers capture the container pointer and the key by value and do not use the view
  // itself.
  platform::ProviderContainer* container = _container;
  const QString key = settingsKey();
  // The notifier of the settings the controls write: looked up on each choice, so a disposed one is made again.
  const auto toggles = [container, key]() -> RollSettingsNotifier& {
    return container->read(statBlockRollSettingsProvider(key).notifier());
  };
  _mode->setOnChanged([toggles](std::optional<QVariant> value) {
    if (value) toggles().setMode(static_cast<rules::RollMode>(value->toInt()));
  });
  _visibility->setOnChanged([toggles](std::optional<QVariant> value) {
    if (value) toggles().setVisibility(static_cast<protocol::RollVisibility>(value->toInt()));
  });
  layout->addWidget(_mode);
  layout->addWidget(_visibility);
  layout->addStretch(1);
  _settings = container->listen(statBlockRollSettingsProvider(key), [this](const RollSettings& now) { showSettings(now); });
  // Sets the starting selection directly instead of waiting for a change to be reported. Both
  // controls must exist by now, since showSettings skips a missing one.
  showSettings(container->read(statBlockRollSettingsProvider(key)));
  return row;
}

void StatBlockView::showSettings(const RollSettings& settings) {
  if (_mode) _mode->setSelected(static_cast<int>(settings.mode()));
  if (_visibility) _visibility->setSelected(static_cast<int>(settings.visibility()));
}

// Starts one d20 roll and returns without waiting; the detached task's result is not used here.
// The rollable check comes first because the container and the campaign id are dereferenced right
// after it. The roller is the given name, or else the block's title.
void StatBlockView::d20(int bonus, protocol::RollKind kind, const QString& title,
                        std::optional<rules::Ability> ability) const {
  if (!rollable()) return;
  // QPointer turns null if the view is destroyed while the roll is under way; the cast is needed
  // because the method is const.
  const MonsterRolls rolls(QPointer<QWidget>(const_cast<StatBlockView*>(this)), *_container, *_fields.campaignId,
                           settingsKey(), _fields.rollerName.value_or(_fields.title), _fields.effects);
  platform::detach(rolls.d20(bonus, kind, title, ability), "Rolling from a stat block", {});
}

// Rolls initiative as a dexterity d20 and then goes one of two ways. Without an onInitiative
// handler the task is detached like the other rolls. With one, the handler gets the bonus and a
// task for the total, of the type rollInitiativeFor awaits, so it decides what becomes of the
// result.
void StatBlockView::rollForInitiative(int bonus) const {
  if (!rollable()) return;
  const MonsterRolls rolls(QPointer<QWidget>(const_cast<StatBlockView*>(this)), *_container, *_fields.campaignId,
                           settingsKey(), _fields.rollerName.value_or(_fields.title), _fields.effects);
  QCoro::Task<std::optional<protocol::DiceRoll>> roll =
      rolls.d20(bonus, protocol::RollKind::initiative, QStringLiteral("Initiative"), rules::Ability::dexterity);
  if (!_fields.onInitiative) {
    platform::detach(std::move(roll), "Rolling from a stat block", {});
    return;
  }
  // The roll is handed to the lambda as a parameter, not a capture: a coroutine keeps its
  // parameters in its own frame, while captures live in the lambda object, which is gone at the
  // end of this statement, possibly before the roll is finished.
  _fields.onInitiative(
      bonus, [](QCoro::Task<std::optional<protocol::DiceRoll>> rolling) -> QCoro::Task<std::optional<std::int64_t>> {
        const std::optional<protocol::DiceRoll> made = co_await std::move(rolling);
        // A roll that was not made passes on as no total, which rollInitiativeFor reports as
        // notRolled; a roll with total 17 gives 17.
        if (!made) co_return std::nullopt;
        co_return made->result().total();
      }(std::move(roll)));
}

// Unlike d20, this hands over the whole entry rather than a bonus and a title, leaving
// MonsterRolls to read the attack from it.
void StatBlockView::attack(const rules::StatBlockEntry& entry) const {
  if (!rollable()) return;
  const MonsterRolls rolls(QPointer<QWidget>(const_cast<StatBlockView*>(this)), *_container, *_fields.campaignId,
                           settingsKey(), _fields.rollerName.value_or(_fields.title), _fields.effects);
  platform::detach(rolls.attack(entry), "Rolling an attack from a stat block", {});
}

}  // namespace app
