// The level-up screen's step pages: what `LevelUpScreen::body` puts into the frame for each step. A page holds
// no state of its own; it is built from the screen's values and calls the screen's operations.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>

#include "vtt_app/characters/sheet/value_edit_spec.h"
#include "vtt_app/characters/wizard/choice_step.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/feats_step.h"
#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/level_up_screen.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/spells_tab.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/keyed_rows.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::characters {

namespace {

using rules::LevelUpStep;

QString levelUpArrow(int before, int after) { return QStringLiteral("%1 \u2192 %2").arg(before).arg(after); }

QLabel* levelUpMuted(const QString& text, QWidget* parent = nullptr) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

QLabel* levelUpLarge(const QString& text, QWidget* parent = nullptr) {
  QLabel* label = styledLabel(text, appTheme().text.bodyLarge, parent);
  label->setWordWrap(true);
  return label;
}

// Falls back to a d8 when no class has been levelled yet or its entry does not parse as class
// data.
int levelUpHitDieOf(const std::optional<rules::SheetClass>& levelled) {
  const auto* data = levelled ? levelled->entry.parsedAs<rules::ClassData>() : nullptr;
  return data ? data->hitDie() : 8;
}

// The sheet's decisions, in its order, whose key the level brought.
std::vector<rules::Decision> levelUpFresh(const rules::CharacterSheet& sheet, const rules::LevelUpChanges& changes,
                                          bool feats) {
  std::vector<rules::Decision> out;
  for (const rules::Decision& decision : sheet.fields().decisions) {
    // With `feats` true only feat decisions pass, with false only the others. The improvement page
    // and the choices page use one value each, so no decision shows on both.
    if ((decision.topic == rules::DecisionTopic::feats) != feats) continue;
    const bool isNew = std::ranges::any_of(changes.decisions, [&](const rules::Decision& d) { return d.key == decision.key; });
    if (isNew) out.push_back(decision);
  }
  return out;
}

// Stands in for the screen's own task when the screen is gone, so the spells tab still gets
// something it can await.
QCoro::Task<std::optional<rules::ContentEntry>> levelUpNoSpell() { co_return std::nullopt; }

}  // namespace

// Gives the keyed rows of the current page, making the page and its column only when there is no
// body yet. `key` and `spacing` therefore count only on that first call. Each call begins a new
// pass over the rows, and a page that adds rows through it closes the pass with `end`.
KeyedRows& LevelUpScreen::keyedColumn(const QString& key, int spacing) {
  if (!_body) {
    _rows = new QWidget;
    auto* column = new QVBoxLayout(_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    _body = new StepPage({_rows.data()});
    _body->setObjectName(key);
    _keyed = std::make_unique<KeyedRows>(*column);
  }
  _keyed->begin();
  return *_keyed;
}

// Picks the page for the current step and decides whether its widgets can be reused. While the
// shape text stays the same, the page functions update what they made before; when it changes,
// they start from nothing.
QWidget* LevelUpScreen::body(const Derived& derived) {
  const std::string_view stepName = rules::valueName(_step);
  QString shape = QString::fromUtf8(stepName.data(), static_cast<qsizetype>(stepName.size()));
  // The hit point step has two layouts, and the rolling one has the die built into its field,
  // label and button. A die change from d8 to d10 turns "/roll/d8" into "/roll/d10" and so forces
  // a new page.
  if (_step == LevelUpStep::hitPoints) {
    const bool rolls = _newBuild && rollsHitPoints(*_newBuild);
    shape += rolls ? QStringLiteral("/roll/d%1").arg(levelUpHitDieOf(derived.levelled)) : QStringLiteral("/average");
  }
  if (shape != _bodyShape || !_body) {
    _bodyShape = shape;
    // The pointers are only forgotten here, not deleted. All of them must be cleared together,
    // since the page functions test their own pointer to choose between updating and creating; one
    // left set would bring back the widget of an earlier page.
    _body = nullptr;
    _rows = nullptr;
    _keyed.reset();
    _rollField = nullptr;
    _hpLead = nullptr;
    _hpRule = nullptr;
    _rollButton = nullptr;
    _hpNote = nullptr;
    _subclass = nullptr;
    _feats = nullptr;
    _pickers = nullptr;
    _spells = nullptr;
    _spellNews = nullptr;
  }
  switch (_step) {
    case LevelUpStep::characterClass:
      return classPage(derived);
    case LevelUpStep::hitPoints:
      return hitPointsPage(derived);
    case LevelUpStep::whatsNew:
      return whatsNewPage(derived);
    case LevelUpStep::subclass:
      return subclassPage(derived);
    case LevelUpStep::improvement:
      return improvementPage(derived);
    case LevelUpStep::choices:
      return choicesPage(derived);
    case LevelUpStep::spells:
      return spellsPage(derived);
    case LevelUpStep::review:
      return reviewPage(derived);
  }
  return nullptr;
}

// Lists the classes the character has, each going up by one, and then the classes it could start.
// The selection comes from `_classId`, and a tap goes to `pickClass`.
QWidget* LevelUpScreen::classPage(const Derived& derived) {
  KeyedRows& rows = keyedColumn(QStringLiteral("level-up-classes"), 0);
  const QPointer<LevelUpScreen> self = this;
  // Each handler owns its class id and a guarded pointer, so it refers to neither `derived` nor
  // the loop variables after this function returns.
  auto pick = [self](std::string id) {
    return std::function<void()>([self, id = std::move(id)] {
      if (self) self->pickClass(id);
    });
  };
  const std::vector<rules::SheetClass>& have = derived.before.fields().classes;
  for (const rules::SheetClass& sheetClass : have) {
    const std::string& id = sheetClass.entry.id();
    const QString key = QStringLiteral("level-in-") + QString::fromStdString(sheetClass.entry.key());
    const QString label = QString::fromStdString(sheetClass.entry.name()) + QLatin1Char(' ') +
                          levelUpArrow(sheetClass.level, sheetClass.level + 1);
    const bool selected = _classId == id;
    // A class at level 20 keeps its row but gets no tap handler.
    const bool open = sheetClass.level < 20;
    // The tuple holds the values the row is built from, so anything new that the row shows must be
    // added to it as well. The builder captures locals by reference and may run only during this
    // call.
    rows.add(key, std::tuple(id, label, selected, open), [&] {
      QWidget* row = classRow({.label = label, .selected = selected, .onTap = open ? pick(id) : nullptr});
      row->setObjectName(key);
      return row;
    });
  }
  rows.add(QStringLiteral("new-class-heading"), 0, [] {
    auto* heading = new SectionHeading(QStringLiteral("Or start a new class"));
    heading->setContentsMargins(0, 16, 0, 8);
    return heading;
  });
  std::vector<std::string> ids;
  for (const rules::ClassLevel& level : _character.build().classes()) ids.push_back(level.classId());
  for (const rules::ContentEntry* entry : derived.library.ofKindFor(rules::ContentKind::characterClass, ids)) {
    // Classes the character already has are in the first group. Skipping them also keeps the
    // "level-in-" keys unique within the page.
    const bool had = std::ranges::any_of(have, [&](const rules::SheetClass& c) { return c.entry.id() == entry->id(); });
    if (had) continue;
    // The requirement is checked against the sheet before the level-up. Its text is part of the
    // row's values, so the note follows a change in the blocker.
    const std::optional<std::string> blocker = rules::multiclassBlocker(derived.before, *entry);
    const QString key = QStringLiteral("level-in-") + QString::fromStdString(entry->key());
    const QString label = QString::fromStdString(entry->name()) + QStringLiteral(" 1");
    const bool selected = _classId == entry->id();
    rows.add(key, std::tuple(entry->id(), label, blocker, selected), [&] {
      // The multiclassing rule only informs: a blocked class can still be picked.
      QWidget* row = classRow({.label = label,
                               .note = blocker ? std::optional(QString::fromStdString(*blocker)) : std::nullopt,
                               .selected = selected,
                               .onTap = pick(entry->id())});
      row->setObjectName(key);
      if (blocker) row->setToolTip(QString::fromStdString(*blocker));
      return row;
    });
  }
  rows.end();
  return _body;
}

// Shows one of two layouts: a plain explanation when the average is taken, or a field and button
// when the player rolls. The explanation uses keyed rows; the rolling layout is built once and
// then only has its texts and value updated.
QWidget* LevelUpScreen::hitPointsPage(const Derived& derived) {
  const int die = levelUpHitDieOf(derived.levelled);
  const QString con = QString::fromStdString(rules::signedText(derived.after.abilityModifier(rules::Ability::constitution)));
  // Without a new build there are no rules to read yet, so the player's choice is assumed.
  const rules::HitPointRule rule = _newBuild ? rulesOf(*_newBuild).hitPoints() : rules::HitPointRule::playerChoice;
  // The text speaks of the character's own house rules only when the library has no table rules
  // and the new build carries some. In the other cases it speaks of the table.
  const bool tableRules = derived.library.tableRules().has_value() || !(_newBuild && _newBuild->tableRules());
  const QString whose = tableRules ? QStringLiteral("This table uses") : QStringLiteral("Its house rules use");
  const int from = derived.before.fields().maxHp;
  const int to = derived.after.fields().maxHp;

  if (!(_newBuild && rollsHitPoints(*_newBuild))) {
    KeyedRows& rows = keyedColumn(QStringLiteral("level-up-hit-points"), 12);
    // The average is half the die plus one: a d8 gives 8 / 2 + 1 = 5 and a d10 gives 6. The
    // finished sentence is also the row's value, so a change in any of its numbers changes the
    // row.
    const QString lead = QStringLiteral("%1 takes the average of the d%2: %3, plus %4 for Constitution. Hit points go "
                                        "from %5 to %6.")
                             .arg(_character.name())
                             .arg(die)
                             .arg(die / 2 + 1)
                             .arg(con)
                             .arg(from)
                             .arg(to);
    rows.add(QStringLiteral("hp-lead"), lead, [&] {
      QLabel* label = levelUpLarge(lead);
      label->setObjectName(QStringLiteral("hp-lead"));
      return label;
    });
    // Under fixed hit points there is nothing to choose, so the rule is named. Under the other
    // rules the line tells the player where rolling can be turned on.
    const QString note =
        rule == rules::HitPointRule::fixed
            ? whose + QStringLiteral(" fixed hit points.")
            : QStringLiteral("To roll instead, turn on Roll hit points on the Class step when editing the character.");
    rows.add(QStringLiteral("hp-rule"), note, [&] {
      QLabel* label = levelUpMuted(note);
      label->setObjectName(QStringLiteral("hp-rule"));
      return label;
    });
    rows.end();
    return _body;
  }

  // Built only once per shape, because replacing the number field on each update would disturb
  // someone typing in it. `keyedColumn` supplies the column, and the widgets go straight into its
  // layout.
  if (!_body) {
    keyedColumn(QStringLiteral("level-up-hit-points"), 12);
    auto* column = static_cast<QVBoxLayout*>(_rows->layout());
    _hpLead = levelUpLarge(QStringLiteral("Roll a d%1 and type it in, or roll it here.").arg(die));
    _hpLead->setObjectName(QStringLiteral("hp-lead"));
    column->addWidget(_hpLead);
    _hpRule = levelUpMuted(QString());
    _hpRule->setObjectName(QStringLiteral("hp-rule"));
    column->addWidget(_hpRule);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const QPointer<LevelUpScreen> self = this;
    _rollField = new NumberField({.value = _roll,
                                  .max = die,
                                  .onChanged =
                                      [self](std::optional<int> value) {
                                        // An emptied field or a zero is stored as no roll.
                                        if (self) self->setRoll(value && *value > 0 ? value : std::nullopt);
                                      },
                                  .decoration = {.label = QStringLiteral("d%1").arg(die)}},
                                 row);
    _rollField->setObjectName(QStringLiteral("hp-roll"));
    _rollField->setFixedWidth(96);
    line->addWidget(_rollField, 0, Qt::AlignBottom);
    _rollButton = new BrindleButton(QStringLiteral("Roll d%1").arg(die), BrindleButtonKind::outlined, row);
    _rollButton->setObjectName(QStringLiteral("roll-hit-die"));
    _rollButton->setOnPressed([self, die] {
      if (!self) return;
      // Rolled on the device; nothing is sent for it.
      const HitDieRoller roller = self->_container.read(hitDieRollerProvider);
      // The result is held between 1 and the die's size whatever the roller returns. Without a
      // roll function the press does nothing.
      if (roller.roll) self->setRoll(std::clamp(roller.roll(die), 1, die));
    });
    line->addWidget(_rollButton, 0, Qt::AlignBottom);
    line->addStretch(1);
    column->addWidget(row);
    _hpNote = levelUpMuted(QString());
    _hpNote->setObjectName(QStringLiteral("hp-note"));
    column->addWidget(_hpNote);
  }
  _hpRule->setVisible(rule == rules::HitPointRule::rolled);
  _hpRule->setText(whose + QStringLiteral(" rolled hit points."));
  // Writes the stored roll back, so a number from the button also appears in the field. The note
  // below then gives the new total, or says that the average counts while there is no roll.
  _rollField->setValue(_roll);
  _hpNote->setText(_roll ? QStringLiteral("Hit points go from %1 to %2 (%3 for Constitution).").arg(from).arg(to).arg(con)
                         : QStringLiteral("Until it is rolled, the average counts."));
  return _body;
}

QWidget* LevelUpScreen::whatsNewPage(const Derived& derived) {
  KeyedRows& rows = keyedColumn(QStringLiteral("level-up-whats-new"), 0);
  if (derived.changes.features.empty()) {
    rows.add(QStringLiteral("no-features"), 0, [] { return levelUpMuted(QStringLiteral("No new features at this level.")); });
  }
  for (std::size_t i = 0; i < derived.changes.features.size(); ++i) {
    const rules::SheetFeature& feature = derived.changes.features[i];
    // The index is the key, so two features with the same name still get separate rows. The whole
    // feature is the value, so a different feature at the same position is a changed row.
    rows.add(QStringLiteral("feature-%1").arg(i), feature, [&] {
      return new FeatureRow({.name = QString::fromStdString(feature.name),
                             .description = feature.description,
                             .tag = QString::fromStdString(feature.source),
                             .open = true});
    });
  }
  rows.end();
  return _body;
}

// Hands the subclasses of the chosen class to a choice step, which is made once and rebuilt with
// new options afterwards. Without a chosen class the list is empty and there is no create row.
QWidget* LevelUpScreen::subclassPage(const Derived& derived) {
  std::vector<rules::ContentEntry> options;
  if (_classId) {
    // The library gives pointers; the entries are copied so that the step's options own their
    // data.
    for (const rules::ContentEntry* entry : derived.library.subclassesOf(*_classId)) options.push_back(*entry);
  }
  const QPointer<LevelUpScreen> self = this;
  ChoiceStepOptions step{.options = std::move(options),
                         .chosenId = derived.levelled && derived.levelled->subclass
                                         ? std::optional(derived.levelled->subclass->id())
                                         : std::nullopt,
                         .onChoose =
                             [self](const std::string& id) {
                               if (self) self->setSubclass(id);
                             },
                         .placeholder = QStringLiteral("Pick a subclass to see what it gives.")};
  if (_classId && _container.read(contentEditorHooksProvider).offers(_container, rules::ContentKind::subclass)) {
    step.createLabel = QStringLiteral("Create a custom subclass…");
    // The class id is copied into the handler, so the new subclass belongs to the class this row
    // was made for.
    step.onCreate = [self, classId = *_classId] {
      if (self) self->runTask(self->createSubclass(classId), "Creating a custom subclass");
    };
  }
  // An overview is made only once a subclass is set; until then the placeholder text stands. Its
  // table starts at the level where the class gains its subclass, or at 3 when the class data
  // cannot be read.
  if (derived.levelled && derived.levelled->subclass) {
    const auto* data = derived.levelled->entry.parsedAs<rules::ClassData>();
    step.overview = new SubclassOverview(
        {.entry = *derived.levelled->subclass, .fromLevel = data ? data->subclassLevel() : 3, .tableOpen = false});
  }
  if (_subclass) {
    _subclass->rebuild(std::move(step));
  } else {
    _subclass = new ChoiceStep(std::move(step));
    _subclass->setObjectName(QStringLiteral("level-up-subclass"));
    _body = _subclass;
  }
  return _subclass;
}

// Shows the feat decisions this level brought, with the feats of the sheet after the level-up. The
// step is created on the first call and given new options on later ones, so its widgets stay.
QWidget* LevelUpScreen::improvementPage(const Derived& derived) {
  const QPointer<LevelUpScreen> self = this;
  const ContentEditorHooks& hooks = _container.read(contentEditorHooksProvider);
  FeatsStepOptions options{.sheet = derived.after,
                           .decisions = levelUpFresh(derived.after, derived.changes, true),
                           .onChoose =
                               [self](const std::string& key, std::vector<std::string> picks) {
                                 if (self) self->choose(key, std::move(picks));
                               }};
  // The create row needs both a permission from the hooks and a function that makes the feat. If
  // either is missing, `onCreate` stays empty.
  if (hooks.offers(_container, rules::ContentKind::feat) && hooks.newFeatFor) {
    // The level is copied because the handler runs later, when `derived` may no longer exist.
    const int level = derived.after.fields().level;
    options.onCreate = [self, level](const rules::Decision& decision) {
      if (self) self->runTask(self->createFeat(decision, level), "Creating a custom feat");
    };
  }
  if (_feats) {
    _feats->rebuild(std::move(options));
  } else {
    _feats = new FeatsStep(std::move(options));
    _body = _feats;
  }
  return _feats;
}

// Shows the new decisions that are not about feats. The picker widget is kept between calls and
// given the current decisions each time.
QWidget* LevelUpScreen::choicesPage(const Derived& derived) {
  if (!_pickers) {
    _pickers = new StepPickers;
    _body = new StepPage({_pickers.data()});
    _body->setObjectName(QStringLiteral("level-up-choices"));
  }
  const QPointer<LevelUpScreen> self = this;
  _pickers->setDecisions({.decisions = levelUpFresh(derived.after, derived.changes, false),
                          .choose =
                              [self](const std::string& key, std::vector<std::string> picks) {
                                if (self) self->choose(key, std::move(picks));
                              }},
                         derived.after);
  return _body;
}

QWidget* LevelUpScreen::spellsPage(const Derived& derived) {
  const QPointer<LevelUpScreen> self = this;
  // Before there is a new build, the tab works on the character's stored one. Changes come back
  // through `update` as a whole build.
  SpellsTabOptions options{.build = _newBuild.value_or(_character.build()),
                           .sheet = derived.after,
                           .library = derived.library,
                           .onChange =
                               [self](rules::CharacterBuild build) {
                                 if (self) self->update(std::move(build));
                               },
                           .createSpell = nullptr};
  if (const ContentEditorHooks& hooks = _container.read(contentEditorHooksProvider);
      hooks.createCustomSpell && hooks.offers(_container, rules::ContentKind::spell)) {
    options.createSpell = [self](std::optional<std::string> classKey) {
      // Both branches must give the same task type, so a vanished screen answers with a task that
      // yields no spell.
      return self ? self->createSpell(std::move(classKey)) : levelUpNoSpell();
    };
  }
  // The options are moved in exactly one of the two branches. Keeping the tab and rebuilding it
  // avoids replacing the widget after every spell change.
  if (!_spells) {
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("level-up-spells"));
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _spellNews = levelUpMuted(QString(), _body);
    _spellNews->setObjectName(QStringLiteral("level-up-spell-news"));
    _spellNews->setContentsMargins(28, 0, 28, 0);
    column->addWidget(_spellNews);
    _spells = new SpellsTab(std::move(options), _body);
    column->addWidget(_spells, 1);
  } else {
    _spells->rebuild(std::move(options));
  }
  // Set outside the branch, so the line is right for a new page and for a kept one.
  _spellNews->setText(levelUpSpellNews(derived.changes));
  return _body;
}

// Sums up the level-up before it is finished: the changed numbers, the new features and the values
// set by hand. The last two blocks are left out when they have nothing to show.
QWidget* LevelUpScreen::reviewPage(const Derived& derived) {
  KeyedRows& rows = keyedColumn(QStringLiteral("level-up-review"), 12);
  const auto& before = derived.before.fields();
  const auto& after = derived.after.fields();
  std::vector<std::pair<QString, QString>> facts{
      {QStringLiteral("Level"), levelUpArrow(before.level, after.level)},
      {QStringLiteral("Classes"), QString::fromStdString(derived.after.classSummary())},
      {QStringLiteral("Hit points"), levelUpArrow(before.maxHp, after.maxHp)},
      {QStringLiteral("Proficiency bonus"), QString::fromStdString(rules::signedText(derived.changes.proficiencyBonus.first)) +
                                                QStringLiteral(" \u2192 ") +
                                                QString::fromStdString(rules::signedText(derived.changes.proficiencyBonus.second))}};
  // Adds one fact per entry from `levelUpSlots`, so the number of facts varies. The whole list is
  // the row's value, so an added or removed slot level changes that row.
  for (const auto& [level, counts] : levelUpSlots(derived.changes)) {
    facts.emplace_back(QStringLiteral("Level %1 slots").arg(level), levelUpArrow(counts.first, counts.second));
  }
  rows.add(QStringLiteral("level-up-facts"), facts, [&] {
    auto* factsRow = new FactsRow(facts);
    factsRow->setObjectName(QStringLiteral("level-up-facts"));
    return factsRow;
  });
  const std::vector<rules::SheetFeature>& newFeatures = derived.changes.features;
  if (!newFeatures.empty()) {
    rows.add(QStringLiteral("level-up-new-features"), newFeatures, [&] {
      auto* features = new QWidget;
      features->setObjectName(QStringLiteral("level-up-new-features"));
      auto* lines = new QVBoxLayout(features);
      lines->setContentsMargins(0, 0, 0, 0);
      lines->setSpacing(0);
      lines->addWidget(new SectionHeading(QStringLiteral("New features")));
      for (const rules::SheetFeature& feature : newFeatures) {
        // These rows start closed, unlike the open ones on the page of new features, to keep the
        // review short.
        lines->addWidget(new FeatureRow({.name = QString::fromStdString(feature.name), .description = feature.description}));
      }
      return features;
    });
  }
  addSetByHand(rows, derived.after);
  rows.end();
  return _body;
}

// Lists the sheet's values that carry a manual setting, each with a button that marks it to be
// reset or kept. The pending marks live in `_resets`; this function only reads them, and a press
// goes to `toggleReset`.
void LevelUpScreen::addSetByHand(KeyedRows& rows, const rules::CharacterSheet& sheet) {
  // What one row shows, worded.
  struct SetByHand {
    std::string key;
    QString label;
    QString set;
    QString worked;
    bool reset = false;
    // Compares every field, so a new number, a new label or a switched reset mark makes the list
    // differ from the one shown before.
    bool operator==(const SetByHand&) const = default;
  };
  std::vector<SetByHand> shown;
  for (const auto& [key, adjustment] : sheet.fields().adjustments) {
    // An adjustment is listed only if it has a set value, its key parses as a target and that
    // target has an edit spec for this sheet. The others are passed over silently.
    if (!adjustment.set()) continue;
    const std::optional<rules::AdjustmentTarget> target = rules::AdjustmentTarget::parse(key);
    if (!target) continue;
    std::optional<ValueEditSpec> spec = ValueEditSpec::of(sheet, *target);
    if (!spec) continue;
    shown.push_back({.key = key,
                     .label = QString::fromStdString(spec->label),
                     .set = QString::fromStdString(spec->format(*adjustment.set())),
                     .worked = QString::fromStdString(spec->format(spec->workedNow())),
                     .reset = _resets.contains(key)});
  }
  // Returns before adding the row, so no heading stands above an empty list.
  if (shown.empty()) return;
  // Sorted by the visible label; entries with equal labels keep the order in which the sheet holds
  // them.
  std::ranges::stable_sort(shown, [](const SetByHand& a, const SetByHand& b) { return a.label < b.label; });
  const QPointer<LevelUpScreen> self = this;
  rows.add(QStringLiteral("level-up-set-by-hand"), shown, [&] {
    const TextTheme& text = appTheme().text;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("level-up-set-by-hand"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(new SectionHeading(QStringLiteral("Values you set by hand")));
    for (const SetByHand& entry : shown) {
      const QString key = QString::fromStdString(entry.key);
      auto* row = new QWidget(list);
      row->setObjectName(QStringLiteral("level-up-set-") + key);
      row->setMinimumHeight(40);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 4, 0, 4);
      line->setSpacing(12);
      line->addWidget(styledLabel(entry.label, text.bodyMedium, row), 1);
      // A kept value shows both the set number and the worked out one. A value marked for reset
      // shows only the number it returns to, worded as something that happens on finishing.
      if (!entry.reset) {
        // The body font's figures are tabular.
        QLabel* set = styledLabel(QStringLiteral("set ") + entry.set, text.bodyMedium, row);
        set->setObjectName(QStringLiteral("level-up-set-value"));
        line->addWidget(set);
        QLabel* now = styledLabel(QStringLiteral("worked out now ") + entry.worked, text.bodySmall, row);
        now->setObjectName(QStringLiteral("level-up-set-worked"));
        line->addWidget(now);
      } else {
        QLabel* back =
            styledLabel(QStringLiteral("back to ") + entry.worked + QStringLiteral(" when you finish"), text.bodySmall, row);
        back->setObjectName(QStringLiteral("level-up-set-worked"));
        line->addWidget(back);
      }
      auto* toggle =
          new BrindleButton(entry.reset ? QStringLiteral("Keep") : QStringLiteral("Reset"), BrindleButtonKind::text, row);
      toggle->setObjectName(QStringLiteral("level-up-reset-") + key);
      // The key is copied into the handler, because `shown` and its entries are gone by the time
      // the button is pressed.
      toggle->setOnPressed([self, key = entry.key] {
        if (self) self->toggleReset(key);
      });
      line->addWidget(toggle);
      lines->addWidget(row);
      lines->addWidget(brindleDivider(list));
    }
    return list;
  });
}

}  // namespace app::characters
