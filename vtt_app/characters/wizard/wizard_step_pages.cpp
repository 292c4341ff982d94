// The character builder's step pages: what `CharacterWizardScreen::body` puts into the frame for each step,
// and the edits the builder makes itself for classes, species, backgrounds, custom entries and the identity.
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/wizard/about_step.h"
#include "vtt_app/characters/wizard/campaign_settings_hook.h"
#include "vtt_app/characters/wizard/choice_step.h"
#include "vtt_app/characters/wizard/class_card.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/equipment_step.h"
#include "vtt_app/characters/wizard/feats_step.h"
#include "vtt_app/characters/wizard/item_picker.h"
#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_app/characters/wizard/skills_step.h"
#include "vtt_app/characters/wizard/spells_tab.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/token_image_picker.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/characters/wizard/wizard_steps.h"
#include "vtt_app/characters/wizard/wizard_texts.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/enum_words.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/level_up.h"
#pragma pop_macro("slots")
#include "vtt_rules/sheet/starting_equipment.h"

namespace app::characters {

namespace {

// Copies the entries out of the library's pointers, so the step options own their data. Each
// pointer is dereferenced unchecked, so the list must hold no nulls; an empty list gives an empty
// result.
std::vector<rules::ContentEntry> wizardEntries(const std::vector<const rules::ContentEntry*>& entries) {
  std::vector<rules::ContentEntry> out;
  out.reserve(entries.size());
  for (const rules::ContentEntry* entry : entries) out.push_back(*entry);
  return out;
}

// Keeps the order of the build's classes, so index k here is index k in `_build.classes()`, and
// the first id is the starting class. A build without classes gives an empty list, which callers
// test before using `front()`.
std::vector<std::string> wizardClassIds(const rules::CharacterBuild& build) {
  std::vector<std::string> ids;
  for (const rules::ClassLevel& level : build.classes()) ids.push_back(level.classId());
  return ids;
}

// Copies the sheet's decisions on one topic in the order the sheet lists them. The result may be
// empty, and the step widgets are handed it either way.
std::vector<rules::Decision> wizardDecisionsOf(const rules::CharacterSheet& sheet, rules::DecisionTopic topic) {
  std::vector<rules::Decision> out;
  for (const rules::Decision& decision : sheet.fields().decisions) {
    if (decision.topic == topic) out.push_back(decision);
  }
  return out;
}

// `deleteLater` waits for the event loop, so the widget is hidden first or it would stay on the
// page until then. Deferring also matters because a drop can follow from a callback of the widget
// itself, such as the "Add a class" menu, whose code may still be on the stack. Null is accepted,
// so callers needn't check.
void dropWizardWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}

}  // namespace

// Defaulted here because `ClassParts` is a complete type in this file, which the owning pointer
// `_classParts` needs in order to delete it.
CharacterWizardScreen::~CharacterWizardScreen() = default;

// Asks the hooks from the container at each call, so a step gains or loses its create entry on the
// next rebuild after the hooks change.
bool CharacterWizardScreen::canCreate(rules::ContentKind kind) const {
  return _container.read(contentEditorHooksProvider).offers(_container, kind);
}

// The common path for answering a decision: the build returns a changed copy, and `update` takes
// it over. Nothing here edits `_build` in place; the other edits in the step pages follow the same
// pattern.
void CharacterWizardScreen::choose(const std::string& key, std::vector<std::string> picks) {
  update(_build.choose(key, std::move(picks)));
}

// Picks between making a page and refreshing the one on show. The step functions reuse their
// widget if its pointer is set and create it otherwise, so this method steers them by clearing
// those pointers when the page's shape changes. Within one shape the same widgets live on, which
// keeps things like a half-typed field.
QWidget* CharacterWizardScreen::body(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  // The class step has two layouts, and passing from one class to two must count as a new page
  // even though the step is the same. The suffix makes the shape differ in that case.
  const bool multi = _step == rules::BuildStep::characterClass && _build.classes().size() >= 2;
  const std::string_view stepName = rules::valueName(_step);
  // A `string_view` need not end in a null character, so the length is passed explicitly.
  const QString shape = QString::fromUtf8(stepName.data(), static_cast<qsizetype>(stepName.size())) +
                        (multi ? QStringLiteral("/multi") : QString());
  // All the pointers are cleared together, since each step function trusts its own. `_choice`
  // matters most: the class, species and background steps share it, and a leftover one would have
  // the species list rebuilt into the class page. The old widgets are just forgotten here, not
  // deleted.
  if (shape != _bodyShape || !_body) {
    _bodyShape = shape;
    _body = nullptr;
    _choice = nullptr;
    _abilities = nullptr;
    _feats = nullptr;
    _skills = nullptr;
    _spells = nullptr;
    _equipment = nullptr;
    _about = nullptr;
    _classParts.reset();
  }
  QWidget* page = nullptr;
  switch (_step) {
    case rules::BuildStep::characterClass:
      page = classStep(lib, sheet);
      break;
    case rules::BuildStep::species:
      page = speciesStep(lib, sheet);
      break;
    case rules::BuildStep::background:
      page = backgroundStep(lib);
      break;
    case rules::BuildStep::abilities:
      page = abilitiesStep(lib, sheet);
      break;
    case rules::BuildStep::feats:
      page = featsStep(sheet);
      break;
    case rules::BuildStep::skills:
      page = skillsStep(sheet);
      break;
    case rules::BuildStep::spells:
      page = spellsStep(lib, sheet);
      break;
    case rules::BuildStep::equipment:
      page = equipmentStep(lib, sheet);
      break;
    case rules::BuildStep::about:
      page = aboutStep(sheet);
      break;
  }
  // Remembered so that the next call with the same shape sees a live page and skips the reset
  // above.
  _body = page;
  return page;
}

// Class step.

void CharacterWizardScreen::refreshClassParts(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet,
                                              bool multi) {
  // Fills the skeleton from `makeClassParts`, which must have run first because `_classParts` is
  // dereferenced unchecked. It is called again on each rebuild, so every step below has to cope
  // with parts that already hold earlier content.
  ClassParts& parts = *_classParts;
  const std::vector<rules::ClassLevel>& classes = _build.classes();
  // The character's total level, which caps the level of each card and decides whether another
  // class can still be added.
  int total = 0;
  for (const rules::ClassLevel& level : classes) total += level.level();
  const HitPointSwitchText hitPoints = hitPointSwitchText(lib.tableRules(), _build);
  // The callbacks below are stored in widgets and in tasks that may outlast this screen. A
  // `QPointer` turns null when the screen is destroyed, so each callback tests it before touching
  // a member.
  const QPointer<CharacterWizardScreen> self = this;

  // Cards: kept while the classes are the same, so a field being typed stays.
  const std::vector<std::string> ids = wizardClassIds(_build);
  // The single layout shows the first class alone. The `min` covers a build with no classes, where
  // the count becomes 0 and the id range below stays empty.
  const std::size_t shownCards = multi ? classes.size() : std::min<std::size_t>(classes.size(), 1);
  const std::vector<std::string> shownIds(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(shownCards));
  // Ids are compared in order, and one difference drops all the cards. Going from classes a, b, c
  // to b, c therefore rebuilds both remaining cards, instead of turning the card of a into one for
  // b with a's object name and typed text.
  if (shownIds != parts.cardIds) {
    for (const QPointer<ClassCard>& card : parts.cards) dropWizardWidget(card);
    parts.cards.clear();
  }
  for (std::size_t k = 0; k < shownCards; ++k) {
    const rules::ClassLevel& level = classes[k];
    // Several classes share 20 levels, so a card may rise by what is left over. With levels 5 and
    // 3 the total is 8: the first card's maximum is 5 + 20 - 8 = 17 and the second's 3 + 20 - 8 =
    // 15. Raising the first to 17 then gives 17 + 3 = 20. The callbacks hold the index k, not the
    // class.
    ClassCardOptions card{
        .library = lib,
        .classLevel = level,
        .onCreateSubclass = nullptr,
        .startingClass = k == 0,
        .maxLevel = multi ? level.level() + 20 - total : 20,
        .rolledHitPoints = hitPoints.rolled,
        .onChanged =
            [self, k](rules::ClassLevel changedLevel) {
              // The build may have lost classes since the card was made, so the index is checked
              // against the present list before it is used.
              if (!self || k >= self->_build.classes().size()) return;
              std::vector<rules::ClassLevel> next = self->_build.classes();
              next[k] = std::move(changedLevel);
              self->update(self->_build.copyWith({.classes = std::move(next)}));
            },
        .onRemove =
            [self, k] {
              // `forOwner()` returns an optional that is dereferenced below, so a screen without a
              // library leaves the class where it is.
              if (!self || !self->_library || k >= self->_build.classes().size()) return;
              rules::CharacterBuild start = self->_build;
              // The class package goes with the starting class.
              if (k == 0) {
                // Clearing happens while the starting class is still in the build, before the
                // erase. `nullopt` stands for no package chosen. Removing a later class skips
                // this, since the class package belongs to the first one.
                start = rules::chooseStartingPackage(start, *self->forOwner(), rules::StartingSource::characterClass,
                                                     std::nullopt);
              }
              std::vector<rules::ClassLevel> next = start.classes();
              // The classes after k move up by one, so removing index 0 makes the next class the
              // starting class. With two classes left before the erase, the next `body` call also
              // changes to the single layout.
              next.erase(next.begin() + static_cast<std::ptrdiff_t>(k));
              self->update(start.copyWith({.classes = std::move(next)}));
            },
    };
    if (canCreate(rules::ContentKind::subclass)) {
      // Copied into the callback because `level` refers into the build's class list, which the
      // next update may replace. It is passed on as the parent id, tying the new subclass to its
      // class.
      const std::string classId = level.classId();
      card.onCreateSubclass = [self, k, classId] {
        if (!self) return;
        self->startCustom(
            rules::ContentKind::subclass,
            [self, k](const rules::ContentEntry& entry, const rules::ContentLibrary&) {
              // This runs after the editor has closed, which can be long after the click, so both
              // the screen and the index are checked a second time.
              if (!self || k >= self->_build.classes().size()) return;
              std::vector<rules::ClassLevel> next = self->_build.classes();
              next[k] = next[k].copyWith({.subclassId = entry.id()});
              self->update(self->_build.copyWith({.classes = std::move(next)}));
            },
            std::nullopt, classId);
      };
    }
    // A card that still exists is given the new options in place of being replaced, so its widget
    // and position in the column remain.
    if (k < parts.cards.size() && parts.cards[k]) {
      parts.cards[k]->rebuild(std::move(card));
    } else {
      auto* view = new ClassCard(std::move(card));
      // The name is set at creation and not on rebuild. It stays right because a change in the
      // class ids has already dropped the cards.
      view->setObjectName(QStringLiteral("class-card-") + QString::fromStdString(level.classId()));
      parts.cardsColumn->addWidget(view);
      parts.cards.push_back(view);
    }
  }
  // Stored for the comparison on the next refresh; without it the cards would be dropped and
  // rebuilt each time.
  parts.cardIds = shownIds;

  // "Add a class": for a character with several classes, or one being edited.
  dropWizardWidget(parts.menu);
  // The menu is remade on each refresh because its entries leave out the classes the character
  // already has. The pointer stays null when no menu is due.
  parts.menu = nullptr;
  // At a total of 20 there is no level left to give to a new class. A new character with one class
  // gets no menu either, as `multi` and `editing()` are then both false.
  if (total < 20 && (multi || editing())) {
    parts.menu = addClassMenu(lib);
    parts.menuColumn->addWidget(parts.menu, 0, Qt::AlignLeft);
  }

  parts.hitPoints->setValue(hitPoints.rolled);
  parts.hitPoints->setSubtitle(hitPoints.subtitle);
  // When the table's rules fix the method, the switch loses its callback and is disabled, so it
  // can show the setting but not change the build. The explanation hangs on the holder around it,
  // which stays enabled.
  if (hitPoints.forced) {
    parts.hitPoints->setOnChanged({});
    parts.hitPoints->setEnabled(false);
    parts.switchHolder->setToolTip(hitPoints.houseRule);
  } else {
    // Undoes what the forced branch did, since the same switch lives on through rebuilds and the
    // table's rules may have changed in between.
    parts.hitPoints->setEnabled(true);
    parts.switchHolder->setToolTip({});
    parts.hitPoints->setOnChanged([self](bool on) {
      if (self) {
        self->update(self->_build.copyWith({.hitPoints = on ? rules::HitPointMethod::rolled : rules::HitPointMethod::fixed}));
      }
    });
  }
  parts.pickers->setDecisions({.decisions = wizardDecisionsOf(sheet, rules::DecisionTopic::classOptions),
                               .choose = [self](const std::string& key, std::vector<std::string> picks) {
                                 if (self) self->choose(key, std::move(picks));
                               }},
                              sheet);
}

// Builds the empty frame of the class area once; `refreshClassParts` puts the content in. The root
// is made without a parent, and `classStep` hands it to a `StepPage` or a `ClassOverview`. The
// heading is used in the single layout, where the parts sit below the class description.
QWidget* CharacterWizardScreen::makeClassParts(bool heading) {
  _classParts = std::make_unique<ClassParts>();
  ClassParts& parts = *_classParts;
  parts.root = new QWidget;
  parts.root->setObjectName(QStringLiteral("wizard-class-parts"));
  auto* column = new QVBoxLayout(parts.root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (heading) column->addWidget(new SectionHeading(QStringLiteral("Your class")));
  // Cards and menu each get a layout of their own. Both are removed and added again during
  // refreshes, and appending to the one outer column would put them below the hit point switch and
  // the pickers.
  parts.cardsColumn = new QVBoxLayout;
  parts.cardsColumn->setSpacing(12);
  column->addLayout(parts.cardsColumn);
  parts.menuColumn = new QVBoxLayout;
  column->addLayout(parts.menuColumn);
  // A wrapper of its own for the switch, so that a tooltip can be set on it while the switch
  // inside is disabled.
  parts.switchHolder = new QWidget;
  parts.switchHolder->setObjectName(QStringLiteral("wizard-roll-hit-points-tip"));
  auto* holder = new QVBoxLayout(parts.switchHolder);
  holder->setContentsMargins(0, 0, 0, 0);
  parts.hitPoints = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Roll hit points"), false);
  parts.hitPoints->setObjectName(QStringLiteral("wizard-roll-hit-points"));
  holder->addWidget(parts.hitPoints);
  column->addWidget(parts.switchHolder);
  parts.pickers = new StepPickers;
  column->addWidget(parts.pickers);
  return parts.root;
}

// Offers two pages. With two or more classes there are just the class cards, since picking from
// the list would replace them all. With none or one there is the choice list, and the parts sit
// inside the chosen class's overview.
QWidget* CharacterWizardScreen::classStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  const std::vector<rules::ClassLevel>& classes = _build.classes();
  const QPointer<CharacterWizardScreen> self = this;
  if (classes.size() >= 2) {
    // `body` has cleared `_body` if the layout just changed, so the parts and their page are made
    // once and then refreshed.
    if (!_body) {
      QWidget* parts = makeClassParts(false);
      _body = new StepPage({parts});
      _body->setObjectName(QStringLiteral("wizard-classes"));
    }
    refreshClassParts(lib, sheet, true);
    return _body;
  }
  const std::vector<std::string> ids = wizardClassIds(_build);
  // `chosenId` comes from the build, so the list can show a chosen id even when the library has no
  // entry for it; the overview further down is then left out.
  ChoiceStepOptions options{
      .options = wizardEntries(lib.ofKindFor(rules::ContentKind::characterClass, ids)),
      .chosenId = ids.empty() ? std::nullopt : std::optional<std::string>(ids.front()),
      .onChoose =
          [self](const std::string& id) {
            if (self && self->_library) self->pickClass(id, *self->forOwner());
          },
      .placeholder = QStringLiteral("Pick a class to see what it does."),
  };
  if (canCreate(rules::ContentKind::characterClass)) {
    options.createLabel = QStringLiteral("Create a custom class…");
    options.onCreate = [self] {
      if (self) {
        // The callback gets the library loaded after the entry was stored. `pickClass` works
        // against that one, because the library the screen held when the editor opened did not yet
        // have the new class.
        self->startCustom(rules::ContentKind::characterClass,
                          [self](const rules::ContentEntry& entry, const rules::ContentLibrary& fresh) {
                            if (self) self->pickClass(entry.id(), fresh);
                          });
      }
    };
  }
  // Null in two cases: no class is chosen, or the library has no entry with that id.
  const rules::ContentEntry* chosen = ids.empty() ? nullptr : lib.ofKindById(rules::ContentKind::characterClass, ids.front());
  if (chosen) {
    // The overview is made anew on each rebuild, but the parts root is kept and passed into the
    // new one. That way the cards and a field being typed in survive the swap.
    if (!_classParts) makeClassParts(true);
    refreshClassParts(lib, sheet, false);
    options.overview = new ClassOverview({.entry = *chosen, .tableOpen = false, .extra = _classParts->root});
  } else if (_classParts) {
    // No class entry to show any more, so the parts go too. Resetting the pointer makes the next
    // pick start from a fresh skeleton instead of one whose root is waiting for deletion.
    dropWizardWidget(_classParts->root);
    _classParts.reset();
  }
  // Set if this page is already on show; the list is then updated in place instead of being
  // replaced.
  if (_choice) {
    _choice->rebuild(std::move(options));
  } else {
    _choice = new ChoiceStep(std::move(options));
    _choice->setObjectName(QStringLiteral("wizard-class-step"));
  }
  return _choice;
}

// Lists the classes the character does not have yet. A pick goes through `withLevelIn`, which
// works on the build as it is at that moment and not as it was when the menu was made.
QWidget* CharacterWizardScreen::addClassMenu(const rules::ContentLibrary& lib) {
  const std::vector<std::string> ids = wizardClassIds(_build);
  std::vector<BrindleMenuEntry> entries;
  for (const rules::ContentEntry* entry : lib.ofKindFor(rules::ContentKind::characterClass, ids)) {
    // A class already held is raised on its own card, so it is left out here.
    if (std::ranges::find(ids, entry->id()) != ids.end()) continue;
    entries.push_back(BrindleMenuItem{.value = QString::fromStdString(entry->id()), .label = QString::fromStdString(entry->name())});
  }
  auto* menu = new BrindleMenuButton(QStringLiteral("Add a class"), std::move(entries));
  menu->setObjectName(QStringLiteral("wizard-add-class"));
  menu->setTooltip(QStringLiteral("Multiclass"));
  const QPointer<CharacterWizardScreen> self = this;
  menu->setOnSelected([self](const QVariant& value) {
    if (self) self->update(rules::withLevelIn(self->_build, value.toString().toStdString()));
  });
  return menu;
}

// Replaces the whole class list with one class. The library is a parameter because a class just
// created is present in the freshly loaded one, while a pick from the list uses the screen's own.
void CharacterWizardScreen::pickClass(const std::string& id, const rules::ContentLibrary& library) {
  const std::vector<rules::ClassLevel>& classes = _build.classes();
  // Picking the same class again must change nothing; otherwise it would clear the starting
  // package and the choices stored in the class level.
  if (!classes.empty() && classes.front().classId() == id) return;
  const int level = classes.empty() ? 1 : classes.front().level();
  // The package is cleared while the old class is still in the build, and the new class is set on
  // the result.
  const rules::CharacterBuild cleared =
      rules::chooseStartingPackage(_build, library, rules::StartingSource::characterClass, std::nullopt);
  // The level carries over, but the rest of the old class level does not: a level 5 character
  // stays level 5 in the new class, without the former subclass. With no class before, the level
  // is 1.
  update(cleared.copyWith({.classes = std::vector<rules::ClassLevel>{rules::ClassLevel({.classId = id, .level = level})}}));
}

// Species and background steps.

QWidget* CharacterWizardScreen::speciesStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  const std::optional<std::string>& speciesId = _build.speciesId();
  // Null when no species is chosen or the library lacks it; the page then shows the list without
  // an overview.
  const rules::ContentEntry* entry = speciesId ? lib.ofKindById(rules::ContentKind::species, *speciesId) : nullptr;
  const std::vector<std::string> ids = speciesId ? std::vector<std::string>{*speciesId} : std::vector<std::string>{};
  const QPointer<CharacterWizardScreen> self = this;
  ChoiceStepOptions options{
      .options = wizardEntries(lib.ofKindFor(rules::ContentKind::species, ids)),
      .chosenId = speciesId,
      .onChoose =
          [self](const std::string& id) {
            if (self) self->pickSpecies(id);
          },
      .placeholder = QStringLiteral("Pick a species to see its traits."),
  };
  if (canCreate(rules::ContentKind::species)) {
    options.createLabel = QStringLiteral("Create a custom species…");
    options.onCreate = [self] {
      if (self) {
        // The library argument goes unused here: choosing a species clears no starting package, so
        // the id alone is enough.
        self->startCustom(rules::ContentKind::species, [self](const rules::ContentEntry& created, const rules::ContentLibrary&) {
          if (self) self->pickSpecies(created.id());
        });
      }
    };
  }
  if (entry) {
    // Made anew for each rebuild with the present sheet and size. Its callbacks write into the
    // build, and the next rebuild brings the result back into the overview.
    options.overview = new SpeciesOverview({.entry = *entry,
                                            .sheet = sheet,
                                            .size = _build.size(),
                                            .onSize =
                                                [self](rules::Size size) {
                                                  if (self) self->update(self->_build.copyWith({.size = size}));
                                                },
                                            .onChoose =
                                                [self](const std::string& key, std::vector<std::string> picks) {
                                                  if (self) self->choose(key, std::move(picks));
                                                }});
  }
  // `_choice` can only be this step's own list here, because `body` clears it whenever the step
  // changes.
  if (_choice) {
    _choice->rebuild(std::move(options));
  } else {
    _choice = new ChoiceStep(std::move(options));
    _choice->setObjectName(QStringLiteral("wizard-species-step"));
  }
  return _choice;
}

void CharacterWizardScreen::pickSpecies(const std::string& id) {
  // An unset species never equals an id, so a first pick passes. Picking the present species again
  // returns early, which keeps the size already chosen.
  if (_build.speciesId() == id) return;
  // Another people may not come in the chosen size.
  update(_build.copyWith({.speciesId = id, .size = std::nullopt}));
}

// Works like the species step, except that the overview takes no callbacks and that a pick needs a
// library, since it also clears the background's starting package.
QWidget* CharacterWizardScreen::backgroundStep(const rules::ContentLibrary& lib) {
  const std::optional<std::string>& backgroundId = _build.backgroundId();
  const rules::ContentEntry* entry = backgroundId ? lib.ofKindById(rules::ContentKind::background, *backgroundId) : nullptr;
  const QPointer<CharacterWizardScreen> self = this;
  ChoiceStepOptions options{
      .options = wizardEntries(lib.ofKind(rules::ContentKind::background)),
      .chosenId = backgroundId,
      .onChoose =
          [self](const std::string& id) {
            // Checked before the optional from `forOwner()` is dereferenced; without a library the
            // click does nothing.
            if (self && self->_library) self->pickBackground(id, *self->forOwner());
          },
      .placeholder = QStringLiteral("Pick a background to see what it brings."),
  };
  if (canCreate(rules::ContentKind::background)) {
    options.createLabel = QStringLiteral("Create a custom background…");
    options.onCreate = [self] {
      if (self) {
        self->startCustom(rules::ContentKind::background,
                          [self](const rules::ContentEntry& created, const rules::ContentLibrary& fresh) {
                            if (self) self->pickBackground(created.id(), fresh);
                          });
      }
    };
  }
  if (entry) options.overview = new BackgroundOverview({.entry = *entry, .library = lib});
  if (_choice) {
    _choice->rebuild(std::move(options));
  } else {
    _choice = new ChoiceStep(std::move(options));
    _choice->setObjectName(QStringLiteral("wizard-background-step"));
  }
  return _choice;
}

// Follows the order of `pickClass`: leave if nothing changes, clear the old background's package
// while that background is still set, then store the new id. The class package is a separate
// source and is not named here.
void CharacterWizardScreen::pickBackground(const std::string& id, const rules::ContentLibrary& library) {
  if (_build.backgroundId() == id) return;
  const rules::CharacterBuild cleared =
      rules::chooseStartingPackage(_build, library, rules::StartingSource::background, std::nullopt);
  update(cleared.copyWith({.backgroundId = id}));
}

// The other steps.

namespace {

// These coroutines are free functions taking the pointer by value, because parameters are copied
// into the coroutine's frame. A lambda that was itself a coroutine would read its captures from
// the lambda object, which may be gone by the time it resumes, for instance after the step options
// were replaced.
QCoro::Task<> wizardRollThrough(QPointer<CharacterWizardScreen> screen) {
  if (screen) co_await screen->rollScores();
}

// A vanished screen gives `nullopt`, the same result the caller gets when no spell was made, so it
// needs no separate case.
QCoro::Task<std::optional<rules::ContentEntry>> wizardCreateSpell(QPointer<CharacterWizardScreen> screen,
                                                                  std::optional<std::string> classKey) {
  if (!screen) co_return std::nullopt;
  co_return co_await screen->createSpell(std::move(classKey));
}

QCoro::Task<std::optional<rules::ContentEntry>> wizardCreateItem(QPointer<CharacterWizardScreen> screen,
                                                                 std::optional<rules::ItemCategory> category) {
  if (!screen) co_return std::nullopt;
  co_return co_await screen->createItem(category);
}

}  // namespace

// Hands the step a copy of the build and takes changed builds back through `update`. Rolling goes
// through `wizardRollThrough`, so a click after the screen is gone does nothing.
QWidget* CharacterWizardScreen::abilitiesStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  AbilitiesStepOptions options{.build = _build,
                               .sheet = sheet,
                               .onChange =
                                   [self](rules::CharacterBuild build) {
                                     if (self) self->update(std::move(build));
                                   },
                               .tableRules = lib.tableRules(),
                               .campaignId = lib.campaignId(),
                               .onSeeRules = nullptr,
                               .roll = [self] { return wizardRollThrough(self); },
                               .rollUnavailable = rollUnavailable()};
  // A campaign character's table rules link to the campaign's settings page, once start-up has bound it.
  const OpenCampaignSettings& openSettings = _container.read(campaignSettingsPageProvider);
  // Two conditions must hold: the character belongs to a campaign, and the page opener is bound,
  // as calling an empty function object would throw. The opener and the id are copied into the
  // callback, so it does not rely on the references read here.
  if (const std::optional<QString> campaignId = _home.campaignId(); campaignId && openSettings) {
    options.onSeeRules = [self, openSettings, id = *campaignId] {
      if (self) openSettings(self, self->_container, id, QStringLiteral("Abilities"));
    };
  }
  if (_abilities) {
    _abilities->rebuild(std::move(options));
  } else {
    _abilities = new AbilitiesStep(std::move(options));
  }
  return _abilities;
}

QWidget* CharacterWizardScreen::featsStep(const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  const ContentEditorHooks& hooks = _container.read(contentEditorHooksProvider);
  FeatsStepOptions options{.sheet = sheet,
                           .decisions = wizardDecisionsOf(sheet, rules::DecisionTopic::feats),
                           .onChoose =
                               [self](const std::string& key, std::vector<std::string> picks) {
                                 if (self) self->choose(key, std::move(picks));
                               }};
  // `offers` alone is not enough, because the editor is opened with data that `newFeatFor`
  // prepares for the decision at hand.
  if (hooks.offers(_container, rules::ContentKind::feat) && hooks.newFeatFor) {
    // A sheet can have level 0 while no class is chosen, so the feat is prepared for at least
    // level 1.
    const int level = std::max(1, sheet.fields().level);
    options.onCreate = [self, level, newFeatFor = hooks.newFeatFor](const rules::Decision& decision) {
      if (!self) return;
      // The key is copied because `decision` is a reference that need not outlive this call, while
      // the pick comes after the editor has closed.
      const std::string key = decision.key;
      self->startCustom(
          rules::ContentKind::feat,
          [self, key](const rules::ContentEntry& entry, const rules::ContentLibrary&) {
            // The new feat becomes the decision's only pick.
            if (self) self->choose(key, {entry.id()});
          },
          newFeatFor(decision, level));
    };
  }
  if (_feats) {
    _feats->rebuild(std::move(options));
  } else {
    _feats = new FeatsStep(std::move(options));
  }
  return _feats;
}

// The skill choices use the same decisions and `choose` path as the feats, with no way to create
// entries.
QWidget* CharacterWizardScreen::skillsStep(const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  SkillsStepOptions options{.sheet = sheet,
                            .decisions = wizardDecisionsOf(sheet, rules::DecisionTopic::skills),
                            .onChoose = [self](const std::string& key, std::vector<std::string> picks) {
                              if (self) self->choose(key, std::move(picks));
                            }};
  if (_skills) {
    _skills->rebuild(std::move(options));
  } else {
    _skills = new SkillsStep(std::move(options));
  }
  return _skills;
}

QWidget* CharacterWizardScreen::spellsStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  SpellsTabOptions options{.build = _build,
                           .sheet = sheet,
                           .library = lib,
                           .onChange =
                               [self](rules::CharacterBuild build) {
                                 if (self) self->update(std::move(build));
                               },
                           .createSpell = nullptr};
  // Both tests are needed: the function must be bound, and the hooks must offer spells here.
  // Otherwise `createSpell` stays null.
  if (const ContentEditorHooks& hooks = _container.read(contentEditorHooksProvider);
      hooks.createCustomSpell && hooks.offers(_container, rules::ContentKind::spell)) {
    options.createSpell = [self](std::optional<std::string> classKey) { return wizardCreateSpell(self, std::move(classKey)); };
  }
  if (_spells) {
    _spells->rebuild(std::move(options));
  } else {
    _spells = new SpellsTab(std::move(options));
  }
  return _spells;
}

// Returns the new spell to the spells tab and changes neither the build nor the library itself.
// `nullopt` means that no editor is bound or that none was made.
QCoro::Task<std::optional<rules::ContentEntry>> CharacterWizardScreen::createSpell(std::optional<std::string> classKey) {
  // Taken as a copy, since a reference into the container might not stay good while this coroutine
  // is suspended.
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.createCustomSpell) co_return std::nullopt;
  const std::optional<Campaign>& campaign = _home.campaign();
  // A character in a campaign stores its new entries in that campaign; one without goes to the
  // user's homebrew. `createItem` and `createCustom` choose the same way.
  ContentScope scope = campaign ? ContentScope::ofCampaign(*campaign) : ContentScope::homebrew();
  auto creating = hooks.createCustomSpell(this, _container, std::move(scope), std::move(classKey));
  co_return co_await std::move(creating);
}

QWidget* CharacterWizardScreen::equipmentStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  EquipmentStepOptions options{.build = _build,
                               .sheet = sheet,
                               .library = lib,
                               .onUpdate =
                                   [self](rules::CharacterBuild build) {
                                     if (self) self->update(std::move(build));
                                   },
                               .onAddItem =
                                   [self] {
                                     // `addItem` is a coroutine, and `runTask` starts it from this
                                     // plain callback, with the text naming the task.
                                     if (self) self->runTask(self->addItem(), "Adding an item");
                                   }};
  if (_equipment) {
    _equipment->rebuild(std::move(options));
  } else {
    _equipment = new EquipmentStep(std::move(options));
  }
  return _equipment;
}

// Shows the picker, waits for it, and adds the picked item to the build. The build is read after
// the wait, so edits made in the meantime are kept.
QCoro::Task<> CharacterWizardScreen::addItem() {
  // The library as the character's owner sees it. It is held by value through the wait below and
  // serves as the fallback if no newer one is at hand.
  const std::optional<rules::ContentLibrary> passed = forOwner();
  if (!passed) co_return;
  const QPointer<CharacterWizardScreen> self = this;
  const ContentEditorHooks& hooks = _container.read(contentEditorHooksProvider);
  ItemPickerOptions options{.items = wizardEntries(passed->ofKind(rules::ContentKind::item)), .onCreate = nullptr};
  if (hooks.offers(_container, rules::ContentKind::item) && hooks.newItemData) {
    options.onCreate = [self](std::optional<rules::ItemCategory> category) { return wizardCreateItem(self, category); };
  }
  auto picking = showItemPicker(this, std::move(options));
  const std::optional<rules::ContentEntry> entry = co_await std::move(picking);
  // No entry means that nothing was picked. The screen is tested as well, because it may have
  // closed during the wait and the lines below use its members.
  if (!entry || !self) co_return;
  // A custom item made from the picker is in the library as it stands now.
  const std::optional<rules::ContentLibrary> now = homeLibraryNow();
  // The owner is known just for a character that already exists; for a new one `nullopt` is
  // passed. The fallback `passed` has been through `forOwner` already.
  const rules::ContentLibrary library =
      now ? now->forOwner(_character ? std::optional<std::string>(_character->ownerId().toStdString()) : std::nullopt)
          : *passed;
  update(withNewItem(_build, library, *entry));
}

// Called from the open item picker. It stores the item through the editor and then reloads the
// library, so that `addItem` finds the item there when the picker returns it.
QCoro::Task<std::optional<rules::ContentEntry>> CharacterWizardScreen::createItem(std::optional<rules::ItemCategory> category) {
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.openEditor || !hooks.newItemData) co_return std::nullopt;
  const QPointer<CharacterWizardScreen> self = this;
  const std::optional<Campaign>& campaign = _home.campaign();
  ContentScope scope = campaign ? ContentScope::ofCampaign(*campaign) : ContentScope::homebrew();
  // The editor needs a category to prepare its data, so weapon is used when the picker has none
  // selected.
  std::optional<base::Json> data = hooks.newItemData(category.value_or(rules::ItemCategory::weapon));
  auto editing = hooks.openEditor(this, _container, std::move(scope), rules::ContentKind::item, std::nullopt, std::move(data));
  std::optional<rules::ContentEntry> entry = co_await std::move(editing);
  // The reload uses the screen, so it is skipped if the screen closed during the edit. The entry
  // is returned in either case.
  if (entry && self) {
    try {
      auto loading = freshLibrary(false);
      co_await std::move(loading);
    } catch (...) {
      // The item is stored; the picker still gets it.
    }
  }
  co_return entry;
}

// The step is built once and then updated in place, since it contains the name field and replacing
// that would lose the cursor while typing. `refreshIdentity` runs on both paths, because
// `identity` leaves "Played by" hidden and without members.
QWidget* CharacterWizardScreen::aboutStep(const rules::CharacterSheet& sheet) {
  const QPointer<CharacterWizardScreen> self = this;
  if (_about) {
    _about->rebuild(_build, sheet);
    refreshIdentity();
    return _about;
  }
  _about = new AboutStep({.build = _build,
                          .sheet = sheet,
                          .identity = {identity()},
                          .onChanged = [self](rules::CharacterBuild build) {
                            if (self) self->update(std::move(build));
                          }});
  refreshIdentity();
  return _about;
}

// Identity: the name, a GM's "Played by" and the token picture.

QWidget* CharacterWizardScreen::identity() {
  const TextTheme& text = appTheme().text;
  // Created without a parent; the `AboutStep` it is passed to takes it in. The pointers to its
  // fields are kept in members so that `refreshIdentity` can reach them later.
  _identity = new QWidget;
  _identity->setObjectName(QStringLiteral("wizard-identity"));
  auto* column = new QVBoxLayout(_identity);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* nameBox = new QWidget(_identity);
  auto* nameColumn = new QVBoxLayout(nameBox);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(4);
  nameColumn->addWidget(styledLabel(QStringLiteral("Name"), text.bodySmall.withColor(palette::secondary), nameBox));
  _nameField = new QLineEdit(_name, nameBox);
  _nameField->setObjectName(QStringLiteral("character-name"));
  _nameField->setAccessibleName(QStringLiteral("Name"));
  applyTextStyle(*_nameField, text.bodyMedium);
  const QPointer<CharacterWizardScreen> self = this;
  connect(_nameField, &QLineEdit::textChanged, this, [self](const QString& typed) {
    // `refreshIdentity` also sets the text, which fires this signal again. By then the text equals
    // `_name`, so the comparison ends the loop before another rebuild.
    if (!self || typed == self->_name) return;
    self->_name = typed;
    self->rebuild();
  });
  nameColumn->addWidget(_nameField);
  column->addWidget(nameBox);

  const std::optional<Campaign>& campaign = _home.campaign();
  // Only a GM may build for someone else, so nobody else gets the select. `_playedBy` is then not
  // created here, and `refreshIdentity` tests for it.
  if (campaign && campaign->role() == CampaignRole::gm) {
    _playedBy = new BrindleSelect({}, _identity);
    // The list of what was shown belongs to an earlier select. Were it left, a refresh with
    // unchanged members would see no difference and leave the new select empty.
    _playedByShown.clear();
    _playedBy->setObjectName(QStringLiteral("wizard-played-by"));
    _playedBy->setLook(BrindleSelectLook::filled);
    _playedBy->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Played by")});
    _playedBy->setOnChanged([self](const QVariant& value) {
      if (!self) return;
      self->_ownerId = value.toString();
      self->rebuild();
    });
    // Hidden until the members are loaded; `refreshIdentity` shows it then.
    _playedBy->hide();
    column->addWidget(_playedBy);
    // Keeps listening while the returned handle is held, so members that arrive after the page was
    // built still fill the select.
    _membersWatch = _container.listen(membersProvider(campaign->id()), [self](const auto&) {
      if (self) self->refreshIdentity();
    });
  }
  // The user's own homebrew pictures, in a campaign too.
  _tokenPicker = new TokenImagePicker(_container,
                                      {.campaignId = std::nullopt,
                                       .label = QStringLiteral("Token image"),
                                       .help = QStringLiteral("Shown on your tokens on the table."),
                                       .imageId = _tokenImageId,
                                       .onPicked =
                                           [self](std::optional<QString> imageId) {
                                             if (!self) return;
                                             self->_tokenImageId = std::move(imageId);
                                             self->rebuild();
                                           }},
                                      _identity);
  _tokenPicker->setObjectName(QStringLiteral("wizard-token-image"));
  column->addWidget(_tokenPicker);
  return _identity;
}

// Brings the fields in line with the screen's values. It runs after each rebuild and on each
// change of the members, so it writes to a field just where the value differs.
void CharacterWizardScreen::refreshIdentity() {
  // `setText` moves the cursor to the end, so calling it without need would disturb someone typing
  // in the middle of the name.
  if (_nameField && _nameField->text() != _name) _nameField->setText(_name);
  const std::optional<Campaign>& campaign = _home.campaign();
  if (_playedBy && campaign) {
    const platform::AsyncValue<std::vector<CampaignMember>>& members = _container.read(membersProvider(campaign->id()));
    if (members.hasValue()) {
      // Set again only when it changed: the select lays the page out again on every set.
      QStringList shown{_ownerId.value_or(QString())};
      // The owner and all members are flattened into one list for a cheap comparison. With owner
      // u1 and members u1 "Ann" and u2 "Ben" it reads u1, u1, Ann, u2, Ben, so a new owner, member
      // or display name each shows up as a change.
      for (const CampaignMember& member : *members.value()) shown << member.userId() << member.displayName();
      if (shown != _playedByShown) {
        _playedByShown = shown;
        std::vector<BrindleMenuItem> items;
        for (const CampaignMember& member : *members.value()) {
          items.push_back({.value = member.userId(), .label = member.displayName()});
        }
        _playedBy->setItems(std::move(items));
        // The items go in first, so the owner's entry exists when it is selected. Without an owner
        // an invalid value is set.
        _playedBy->setValue(_ownerId ? QVariant(*_ownerId) : QVariant());
      }
      _playedBy->show();
    } else {
      // No member list yet, or loading it failed: there is nothing to choose from, so the select
      // disappears until there is.
      _playedBy->hide();
    }
  }
  if (_tokenPicker) {
    // A GM building for a player leaves the player's token picture to them.
    const std::optional<QString> me = signedInUserId(_container);
    // Shown when no owner is set or the owner is the signed-in user. It is hidden, not removed, so
    // it returns if the GM changes "Played by" back.
    _tokenPicker->setVisible(!_ownerId || _ownerId == me);
    if (_tokenPicker->options().imageId != _tokenImageId) _tokenPicker->setImageId(_tokenImageId);
  }
}

// Custom entries.

void CharacterWizardScreen::startCustom(rules::ContentKind kind, CustomEntryPicked then, std::optional<base::Json> newData,
                                        std::optional<std::string> parentId) {
  // Lets plain callbacks start the coroutine below without waiting for it.
  runTask(createCustom(kind, std::move(then), std::move(newData), std::move(parentId)), "Creating a custom entry");
}

// Opens the editor for a new entry, reloads the library once the entry is stored, and passes both
// to `then`. The reload comes first because callbacks such as `pickClass` need a library that
// contains the entry.
QCoro::Task<> CharacterWizardScreen::createCustom(rules::ContentKind kind, CustomEntryPicked then,
                                                  std::optional<base::Json> newData, std::optional<std::string> parentId) {
  // A copy, so the hooks stay valid while the editor is open and this coroutine is suspended.
  const ContentEditorHooks hooks = _container.read(contentEditorHooksProvider);
  if (!hooks.openEditor) co_return;
  const QPointer<CharacterWizardScreen> self = this;
  const std::optional<Campaign>& campaign = _home.campaign();
  ContentScope scope = campaign ? ContentScope::ofCampaign(*campaign) : ContentScope::homebrew();
  auto editing = hooks.openEditor(this, _container, std::move(scope), kind, std::move(parentId), std::move(newData));
  const std::optional<rules::ContentEntry> entry = co_await std::move(editing);
  // Closing the editor without an entry ends here, and the build stays as it was.
  if (!entry || !self) co_return;
  std::optional<rules::ContentLibrary> fresh;
  try {
    auto loading = freshLibrary(true);
    fresh = co_await std::move(loading);
  } catch (...) {
    // The entry is stored; it can be picked once the library loads.
    if (self) showError(this, std::current_exception());
    // `then` is not called without a fresh library, so a failed reload leaves the build unchanged.
    co_return;
  }
  // The reload was a second wait in which the screen could have closed, so it is tested again
  // before `_character` is read.
  if (!self) co_return;
  then(*entry, fresh->forOwner(_character ? std::optional<std::string>(_character->ownerId().toStdString()) : std::nullopt));
}

}  // namespace app::characters
