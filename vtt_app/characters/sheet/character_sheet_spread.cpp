/*
 * Shows one character as an interactive sheet and redraws it whenever a provider it listens to
 * changes. watch() subscribes; rebuild() finds the character, derives its sheet and stores the two
 * in _shown and _sheet; showSpread() then hands them to widgets that are built once and updated in
 * place. Without a character or a library both members are empty and a placeholder takes the
 * spread's place, which is why callbacks test them before use. Actions run as detached tasks, so
 * nothing here waits for their outcome. _quiet holds rebuilds back while subscriptions are being
 * replaced, so that a switch ends in one rebuild.
 */
#include "vtt_app/characters/sheet/character_sheet_spread.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/active_band.h"
#include "vtt_app/characters/sheet/active_band_wiring.h"
#include "vtt_app/characters/sheet/companions_tab.h"
#include "vtt_app/characters/sheet/companions_wiring.h"
#include "vtt_app/characters/sheet/sheet_about.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_checks.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_features.h"
#include "vtt_app/characters/sheet/sheet_gear.h"
#include "vtt_app/characters/sheet/sheet_header.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/characters/sheet/sheet_resources.h"
#include "vtt_app/characters/sheet/sheet_row_play.h"
#include "vtt_app/characters/sheet/sheet_roll_bar.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_spells.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/characters/sheet/share_description.h"
#include "vtt_app/characters/sheet/sheet_derivation.h"
#include "vtt_app/characters/sheet/sheet_changes_line.h"
#include "vtt_app/characters/sheet/sheet_value_edits.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/sheet_value_writes.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/feature_copies.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString spreadText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A text field, or a view inside one.
bool isTextField(const QWidget* widget) {
  // The walk starts at the widget itself and ends above its top-level window, so a null widget
  // simply gives false. Focus may sit on an inner part of a field, and only the parents tell that
  // it belongs to one.
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(at) || qobject_cast<const QTextEdit*>(at) ||
        qobject_cast<const QPlainTextEdit*>(at) || qobject_cast<const QAbstractSpinBox*>(at))
      return true;
  }
  return false;
}

QWidget* spreadDivider(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30);"));
  if (orientation == Qt::Horizontal) {
    // Only the thickness is fixed; the layout stretches the line along its other side.
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

// Wraps the content in a holder with a stretch below it, so short content stays at the top instead
// of spreading over the height. The holder follows the viewport's width, and with no horizontal
// bar the content has to fit into it. buildSpread() reaches the holder through widget() to change
// the left page's margins.
QScrollArea* spreadScroll(const QString& key, QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(key);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 16, 24, 24);
  column->addWidget(content);
  column->addStretch(1);
  setClearScrollWidget(*scroll, holder);
  return scroll;
}

// A heading's add button for editors ("Add attack"): `add` runs on the character shown at the press.
SheetAddButtonSpec sheetAddButton(const QPointer<CharacterSheetSpread>& sheet, const QString& label, const QString& key,
                                  std::function<QCoro::Task<>(QPointer<CharacterSheetSpread>, Character)> add) {
  return {.label = label,
          .onPressed =
              [sheet, add = std::move(add), label] {
                // Tested again at the press, because the sheet may have lost its character or the
                // right to edit since the button was made. The task gets its own copy of the
                // character, which a rebuild during the task can't replace.
                if (!sheet || !sheet->character() || !sheet->canEdit()) return;
                platform::detach(add(sheet, *sheet->character()), label.toUtf8().constData(),
                                 AppLog::shared().failureSink("characters"));
              },
          .key = key};
}

BrindleIconButton* sheetCloseButton(QWidget* parent, std::function<void()> onClose) {
  auto* close = new BrindleIconButton(icons::close, parent);
  close->setObjectName(QStringLiteral("sheet-close"));
  close->setTooltip(QStringLiteral("Close (Esc)"));
  close->setIconSize(20);
  close->setOnPressed(std::move(onClose));
  return close;
}

}  // namespace

// Leaves out the extra damage text, which the roll bar gets separately: once when it is made and
// again when the sheet turns to another character.
WatchedRollValues watchedRollValues(const RollSettings& settings) {
  return {.mode = settings.mode(), .visibility = settings.visibility(), .extras = settings.extras(),
          .extraTypes = settings.extraTypes()};
}

QString sheetTabLabel(SheetTab tab) {
  // Without a default case the compiler can warn about a tab that has no label. The empty text
  // after the switch covers only a value outside the enum.
  switch (tab) {
    case SheetTab::actions:
      return QStringLiteral("Actions");
    case SheetTab::features:
      return QStringLiteral("Features");
    case SheetTab::gear:
      return QStringLiteral("Gear");
    case SheetTab::about:
      return QStringLiteral("About");
    case SheetTab::companions:
      return QStringLiteral("Companions");
  }
  return {};
}

// The order here is the order on screen, and chooseTab() turns a pressed index back into a tab
// through the same list. Gear is at index 2 without companions and at index 3 with them.
std::vector<SheetTab> sheetTabs(bool companions) {
  std::vector<SheetTab> tabs{SheetTab::actions, SheetTab::features};
  if (companions) tabs.push_back(SheetTab::companions);
  tabs.push_back(SheetTab::gear);
  tabs.push_back(SheetTab::about);
  return tabs;
}

// Falls back to Actions without touching the stored choice. If Companions was chosen and drops out
// of the list, Actions shows meanwhile, and Companions returns once it is listed again.
SheetTab shownSheetTab(SheetTab chosen, const std::vector<SheetTab>& listed, bool compact) {
  if (compact || std::find(listed.begin(), listed.end(), chosen) == listed.end()) return SheetTab::actions;
  return chosen;
}

// Gives a text only when something is withheld and its status can be parsed. showSpread() relies
// on the second condition when it parses the same status again and uses the result unchecked.
std::optional<QString> withheldNotice(const std::optional<rules::HpWithheld>& withheld,
                                      const std::optional<QString>& playerName, const QString& name) {
  if (!withheld || !tabletop::tryParseHpStatus(withheld->status())) return std::nullopt;
  const QString who = name.isEmpty() ? QStringLiteral("the character") : name;
  // Both texts go into one arg() call, which fills the places in a single pass, so a name that
  // itself contains "%2" stays as typed. With player Ana and character Borin this reads "Only Ana
  // and the GM see Borin's hit points."; with neither name it reads "Only its player and the GM
  // see the character's hit points."
  return QStringLiteral("Only %1 and the GM see %2's hit points.").arg(playerName.value_or(QStringLiteral("its player")), who);
}

CharacterSheetSpread::CharacterSheetSpread(platform::ProviderContainer& container, CharacterSheetConfig config,
                                           QWidget* parent)
    : QWidget(parent), _container(container), _config(std::move(config)) {
  setObjectName(QStringLiteral("character-sheet"));
  // Spent uses are saved as the play state, from the character the sheet shows.
  _usesHook = [this](const rules::CharacterUses& uses) {
    if (!_shown) return;
    // Only the uses are replaced, on a copy of the character shown at this moment, so a change
    // that arrived after the row was drawn isn't undone by an older copy.
    play(SheetPlay::save(this, _shown->character.copyWith({.uses = uses})), "Saving spent uses");
  };
  setAccessibleName(QStringLiteral("Character sheet"));
  // Lets the sheet itself hold the keyboard focus, by click, Tab or code, so that Esc arrives in
  // keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // Comes last because it ends in a rebuild, which adds the spread or the placeholder to the
  // layout made above.
  watch();
}

CharacterSheetSpread::~CharacterSheetSpread() = default;

// Takes a new configuration with as little new subscribing as it needs. Another home changes
// nearly every provider, so watch() starts over; another character in the same home needs only its
// own roll settings; anything else is just a rebuild. Each path ends in one rebuild. The two
// comparisons have to come before the new configuration is moved into _config.
void CharacterSheetSpread::setConfiguration(CharacterSheetConfig config) {
  const bool otherHome = !(config.home == _config.home);
  const bool otherCharacter = config.characterId != _config.characterId;
  _config = std::move(config);
  // Done in every case, since the marks object and the character it is asked about both come from
  // the configuration.
  watchMarks();
  if (otherCharacter) {
    // The roll bar's extra damage text is the new character's.
    if (_rollBar) _rollBar->setExtraDamage(_container.read(rollSettingsProvider(_config.characterId)).extraDamage());
    // With another home this is left to watch(), which subscribes to the roll settings itself.
    // _quiet keeps the subscribing from causing a rebuild of its own before the one at the end.
    if (!otherHome) {
      _quiet = true;
      watchRollSettings();
      _quiet = false;
    }
  }
  if (otherHome) {
    watch();
  } else {
    rebuild();
  }
}

// Drops the old subscriptions and listens to the providers of the current home. The listeners
// ignore the value they get, since rebuild() reads everything anew. A provider that rebuild() or
// showSpread() reads but that isn't listened to here would leave the sheet out of date until
// something else changes. The closing rebuild() must come after _quiet is cleared, or it would
// return at once.
void CharacterSheetSpread::watch() {
  _quiet = true;
  _watching.clear();
  const std::optional<QString> campaignId = _config.home.campaignId();
  const auto changed = [this](const auto&) { rebuild(); };
  if (campaignId) {
    // Kept alive only, while the sheet is shown.
    _watching.push_back(_container.listen(campaignSessionProvider(*campaignId), [](const auto&) {}));
    _watching.push_back(_container.listen(characterSyncProvider(*campaignId), [](const auto&) {}));
    _watching.push_back(_container.listen(contentLibraryProvider(*campaignId), changed));
    _watching.push_back(_container.listen(membersProvider(*campaignId), changed));
  } else {
    _watching.push_back(_container.listen(scopeLibraryProvider(ContentScope::homebrew()), changed));
  }
  // A roster character has no campaign id, and the empty optional then asks for the list outside
  // campaigns. rebuild() has to read with the same key.
  _watching.push_back(_container.listen(charactersProvider(campaignId), changed));
  _watching.push_back(_container.listen(authProvider, changed));
  watchRollSettings();
  watchMarks();
  _quiet = false;
  rebuild();
}

void CharacterSheetSpread::watchMarks() {
  // Dropped first, so that the old marks can no longer call in even when the new configuration has
  // none.
  _marksWatch = {};
  const std::shared_ptr<const SheetConditionMarks> marks = _config.conditionMarks;
  if (!marks || !marks->listen || !marks->tokenOf) return;
  const QPointer<CharacterSheetSpread> self = this;
  _marksWatch = marks->listen([self, marks] {
    // showSpread() keeps the token it last drew the band for in _bandToken. Only a different token
    // for this character leads to a rebuild, so news about other tokens costs no derivation. The
    // lambda shares ownership of the marks, which keeps tokenOf callable for as long as the
    // listener exists.
    if (self && self->_shown && marks->tokenOf(self->_config.characterId.toStdString()) != self->_bandToken) self->rebuild();
  });
}

// Reads the providers and decides between the spread and the placeholder. The sheet shows as long
// as both the list and the library have a value and the character is in the list, whatever else
// the two report; only otherwise do errors and loading matter.
void CharacterSheetSpread::rebuild() {
  if (_quiet) return;
  const std::optional<QString> campaignId = _config.home.campaignId();
  const platform::AsyncValue<std::vector<Character>>& list = _container.read(charactersProvider(campaignId));
  const platform::AsyncValue<rules::ContentLibrary> library =
      campaignId ? _container.read(contentLibraryProvider(*campaignId))
                 : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  std::optional<Character> character;
  if (list.value()) {
    for (const Character& listed : *list.value()) {
      if (listed.id() == _config.characterId) {
        character = listed;
        break;
      }
    }
  }
  if (!character || !library.value()) {
    // Both are emptied together, so a callback of a widget that is now hidden finds nothing to act
    // on.
    _shown.reset();
    _sheet.reset();
    // Has to come before the texts are set, because the first call makes the labels they are set
    // on.
    showPlaceholder();
    if (list.hasError()) {
      _problem->setText(_config.describeError ? _config.describeError(list.exception())
                                              : QStringLiteral("Something went wrong. Try again."));
    } else if (library.hasError()) {
      _problem->setText(_config.describeError ? _config.describeError(library.exception())
                                              : QStringLiteral("Something went wrong. Try again."));
    }
    // Exactly one of the three shows, an error before loading and loading before gone. If the list
    // is loaded without this character while the library is still loading, the bar runs first and
    // "This character is gone." appears when the library is there.
    const bool failed = list.hasError() || library.hasError();
    const bool loading = !failed && (list.isLoading() || library.isLoading());
    _problem->setVisible(failed);
    _progress->setVisible(loading);
    _gone->setVisible(!failed && !loading);
    return;
  }

  const std::optional<QString> userId = signedInUserId(_container);
  const std::optional<Campaign>& campaign = _config.home.campaign();
  // The library is the one for the character's owner, not for the viewer, so a GM and the player
  // derive from the same entries. A GM may edit any character of the campaign; without a campaign
  // only the owner may. The player's name stays empty until the member list has the owner in it.
  Shown shown{.character = *character,
              .library = library.value()->forOwner(character->ownerId().toStdString()),
              .canEdit = (campaign && campaign->role() == CampaignRole::gm) || (userId && *userId == character->ownerId()),
              .playerName = std::nullopt};
  if (campaignId) {
    if (const auto& members = _container.read(membersProvider(*campaignId)).value()) {
      for (const CampaignMember& member : *members) {
        if (member.userId() == character->ownerId()) shown.playerName = member.displayName();
      }
    }
  }
  // The derivation and the conditions below both read shown.library, so they must come before
  // shown is moved into _shown.
  _sheet = deriveCharacterSheet(character->build(), character->uses(), shown.library);
  ++_derivations;
  std::vector<rules::ContentEntry> conditions;
  // The entries are copied, since the pointers lead into a library that is about to be moved.
  for (const rules::ContentEntry* entry : shown.library.inUse(rules::ContentKind::condition)) conditions.push_back(*entry);
  _effects = conditionEffectsFrom(_config.marked, conditions);
  _shown = std::move(shown);
  showSpread();
}

// Swaps the spread for the placeholder. The spread is only hidden, so its tab and scroll positions
// are still there when the character comes back. The placeholder is made once; rebuild() then
// chooses which of its three parts shows.
void CharacterSheetSpread::showPlaceholder() {
  if (_spread) _spread->hide();
  if (_placeholder) {
    _placeholder->show();
    return;
  }
  _placeholder = new QWidget(this);
  _placeholder->setObjectName(QStringLiteral("sheet-placeholder"));
  auto* column = new QVBoxLayout(_placeholder);
  column->setContentsMargins(16, 12, 12, 24);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  // Capturing the plain pointer is enough here, because the button is a descendant of the sheet
  // and goes with it.
  top->addWidget(sheetCloseButton(_placeholder, [this] { close(); }));
  column->addLayout(top);
  column->addStretch(1);
  _problem = new PanelProblem({}, true, _placeholder);
  _problem->setObjectName(QStringLiteral("sheet-problem"));
  column->addWidget(_problem, 0, Qt::AlignHCenter);
  _progress = new QProgressBar(_placeholder);
  _progress->setObjectName(QStringLiteral("sheet-loading"));
  // A range from 0 to 0 makes Qt show a busy bar without a percentage.
  _progress->setRange(0, 0);
  _progress->setTextVisible(false);
  _progress->setFixedSize(200, 4);
  column->addWidget(_progress, 0, Qt::AlignHCenter);
  _gone = titleText(QStringLiteral("This character is gone."), appTheme().text.bodyMedium.withColor(palette::secondary),
                    _placeholder);
  _gone->setObjectName(QStringLiteral("sheet-gone"));
  column->addWidget(_gone, 0, Qt::AlignHCenter);
  // Twice the stretch used above, so the message sits a third of the way down the free space
  // rather than in the middle.
  column->addStretch(2);
  layout()->addWidget(_placeholder);
}

// Makes all the parts once, still empty; showSpread() calls it on first use and fills them
// afterwards. Nothing in here may depend on the character, because it doesn't run again when the
// character changes.
void CharacterSheetSpread::buildSpread() {
  _pageColumn = new QWidget;
  _pageColumn->setObjectName(QStringLiteral("sheet-page-column"));
  const QPointer<CharacterSheetSpread> self = this;
  _spread = new SheetDropTarget(
      {},
      [self](const rules::ContentEntry& entry) -> std::optional<QString> {
        // A returned text refuses the drop and gives the reason, an empty result accepts it. The
        // character may have gone while the entry was being dragged, hence the test.
        if (!self || !self->_shown || !self->_sheet) return QStringLiteral("This character is gone.");
        return sheetDropRefusal(self->_shown->canEdit, self->_shown->character, entry, *self->_sheet);
      },
      [self](const rules::ContentEntry& entry) {
        if (self && self->_shown) self->play(SheetRowPlay::give(self, self->_shown->character, entry), "Giving an entry");
      },
      _pageColumn, this);
  _spread->setObjectName(QStringLiteral("sheet-spread"));
  layout()->addWidget(_spread);

  auto* column = new QVBoxLayout(_pageColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _header = new SheetHeader(_pageColumn);
  column->addWidget(_header);
  column->addWidget(spreadDivider(Qt::Horizontal, _pageColumn));

  auto* vitalsBox = new QWidget(_pageColumn);
  auto* vitalsColumn = new QVBoxLayout(vitalsBox);
  vitalsColumn->setContentsMargins(24, 10, 24, 10);
  _vitals = new SheetVitals(vitalsBox);
  vitalsColumn->addWidget(_vitals);
  column->addWidget(vitalsBox);
  column->addWidget(spreadDivider(Qt::Horizontal, _pageColumn));

  _bandSlot = new QWidget(_pageColumn);
  _bandSlot->setObjectName(QStringLiteral("sheet-active-band"));
  auto* bandColumn = new QVBoxLayout(_bandSlot);
  bandColumn->setContentsMargins(0, 0, 0, 0);
  _band = new ActiveBand(_bandSlot);
  bandColumn->addWidget(_band);
  column->addWidget(_bandSlot);

  _layoutArea = new QWidget(_pageColumn);
  _layoutArea->setObjectName(QStringLiteral("sheet-pages"));
  auto* pages = new QVBoxLayout(_layoutArea);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(0);
  // There are two strips. This one lies above both pages and serves the folded sheet, where Checks
  // is a tab too; the other lies above the right page only. updateTabs() chooses between them.
  _foldTabs = tabStrip(_layoutArea);
  pages->addWidget(_foldTabs);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _left = new SheetChecksPage;
  _leftPage = spreadScroll(QStringLiteral("sheet-left-page"), _left, _layoutArea);
  // Less inset beside the scroll bar, which is a gap of its own: the two skill columns need the room to show
  // every name whole.
  _leftPage->widget()->layout()->setContentsMargins(24, 16, 16, 24);
  // The pages share the width 13 to 12, unless a minimum size asks for more. On a sheet 900 wide
  // the divider takes 1, and the remaining 899 split into about 467 and 432.
  row->addWidget(_leftPage, 13);
  _divider = spreadDivider(Qt::Vertical, _layoutArea);
  row->addWidget(_divider);
  _rightPage = new QWidget(_layoutArea);
  _rightPage->setObjectName(QStringLiteral("sheet-right-page"));
  auto* right = new QVBoxLayout(_rightPage);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  _rightTabs = tabStrip(_rightPage);
  right->addWidget(_rightTabs);
  // The parts of all tabs stand one below the other in this single scrolling column, and
  // updateBodyParts() shows those of the current tab. That is why the scroll position has to be
  // kept per tab by hand.
  auto* bodyColumn = new QWidget;
  auto* bodyParts = new QVBoxLayout(bodyColumn);
  bodyParts->setContentsMargins(0, 0, 0, 0);
  bodyParts->setSpacing(0);
  // The heading inside is replaced when its add button or note changes. The holder stays in the
  // column, so the new heading lands in the same place.
  _bodyHead = new QWidget(bodyColumn);
  auto* bodyHead = new QVBoxLayout(_bodyHead);
  bodyHead->setContentsMargins(0, 0, 0, 0);
  bodyParts->addWidget(_bodyHead);
  _attacks = new SheetAttacks(bodyColumn);
  bodyParts->addWidget(_attacks);
  _resourcesBlock = new QWidget(bodyColumn);
  auto* resources = new QVBoxLayout(_resourcesBlock);
  resources->setContentsMargins(0, 0, 0, 0);
  resources->setSpacing(0);
  _resourcesHeading = new QWidget(_resourcesBlock);
  auto* resourcesHead = new QVBoxLayout(_resourcesHeading);
  resourcesHead->setContentsMargins(0, 0, 0, 0);
  resources->addWidget(_resourcesHeading);
  _resources = new SheetResources(_resourcesBlock);
  resources->addWidget(_resources);
  bodyParts->addWidget(_resourcesBlock);
  _spellsBlock = new QWidget(bodyColumn);
  _spellsColumn = new QVBoxLayout(_spellsBlock);
  _spellsColumn->setContentsMargins(0, 0, 0, 0);
  _spellsColumn->setSpacing(0);
  _spells = new SheetSpells(_spellsBlock);
  _spellsColumn->addWidget(_spells);
  bodyParts->addWidget(_spellsBlock);
  _features = new SheetFeatures(bodyColumn);
  bodyParts->addWidget(_features);
  _gear = new SheetGear(bodyColumn);
  bodyParts->addWidget(_gear);
  _about = new SheetAbout(bodyColumn);
  bodyParts->addWidget(_about);
  _companions = new SheetCompanionsPage(bodyColumn);
  bodyParts->addWidget(_companions);
  _body = new SheetLineList(bodyColumn);
  bodyParts->addWidget(_body);
  // The empty name is provisional; updateBody() gives the scroll area the key of the tab it shows.
  _bodyScroll = spreadScroll({}, bodyColumn, _rightPage);
  right->addWidget(_bodyScroll, 1);
  // Added below the scroll area and not inside it, so the bar stays in view while the body
  // scrolls.
  buildRollBar(*right);
  row->addWidget(_rightPage, 12);
  pages->addLayout(row, 1);
  column->addWidget(_layoutArea, 1);
}

SheetTabs* CharacterSheetSpread::tabStrip(QWidget* parent) {
  // Both strips report to chooseTab() with a bare index, and what the index means depends on
  // whether the sheet is folded.
  return new SheetTabs({}, 0, [this](int index) { chooseTab(index); }, QStringLiteral("sheet-tab"), parent);
}

// Brings the whole spread up to date with _shown and _sheet, both of which must be set. The order
// counts further down: _tabs must be filled before updateTabs() and updateBody(), because both ask
// shownTab(), which looks the chosen tab up in that list.
void CharacterSheetSpread::showSpread() {
  if (_placeholder) _placeholder->hide();
  if (!_spread) buildSpread();
  _spread->show();
  // The drop wash names the character as it is now.
  static_cast<SheetDropTarget*>(_spread)->setName(_shown->character.name());
  const Shown& shown = *_shown;
  const rules::CharacterSheet& sheet = *_sheet;
  const Character& character = shown.character;
  const rules::CharacterBuild& build = character.build();
  const QString name = character.name().isEmpty() ? QStringLiteral("This character") : character.name();

  // The scopes around the page column, inside out.
  const QPointer<CharacterSheetSpread> self = this;
  // Value editing is offered to editors only; for others the empty optional takes away what an
  // earlier update provided.
  SheetValueEdits::provide(
      *_pageColumn,
      shown.canEdit ? std::optional<SheetValueEditing>(SheetValueEditing{
                          .character = character,
                          .library = shown.library,
                          .userId = signedInUserId(_container),
                          .deriveWithout =
                              [character, library = shown.library](const std::string& key) {
                                // Derives the sheet again as if one hand change weren't there.
                                // With changes to A, B and C, asking without B derives with A and
                                // C alone. It works on captured copies, so neither the character
                                // nor _sheet is altered.
                                rules::AdjustmentMap adjustments;
                                for (const auto& [kept, adjustment] : character.build().adjustments()) {
                                  if (kept != key) adjustments.set(kept, adjustment);
                                }
                                return deriveCharacterSheet(
                                    character.build().copyWith({.adjustments = std::move(adjustments)}),
                                    character.uses(), library);
                              },
                          .save = [at = valueTarget(character)](const std::string& key,
                                                                const rules::Adjustment& adjustment) -> QCoro::Task<> {
                            // The save is handed back as a task its caller can await, whereas the
                            // two resets below run detached through play().
                            co_await SheetValueWrites::save(at, key, adjustment);
                          },
                          .reset =
                              [self, at = valueTarget(character)](const std::string& key, const QString& label) {
                                if (self) self->play(SheetValueWrites::reset(at, self.data(), key, label), "Resetting a hand change");
                              },
                          .resetAll =
                              [self, at = valueTarget(character)](const std::vector<std::string>& keys) {
                                if (self) self->play(SheetValueWrites::resetAll(at, self.data(), keys, {}), "Resetting hand changes");
                              }})
                    : std::nullopt);
  // A campaign character's rows share in its campaign's chat; a roster character says why it cannot. The
  // share reads the character and sheet shown at the press, so the scope changes (and the rows under it are
  // rebuilt) only when the campaign or the reason does.
  const std::optional<QString> shareReason =
      character.campaignId() ? std::nullopt
                             : std::optional<QString>(QStringLiteral("Bring %1 to a campaign to share")
                                                          .arg(character.name().isEmpty() ? QStringLiteral("the character")
                                                                                          : character.name()));
  const ProvidedShare providedShare{.campaignId = character.campaignId(), .reason = shareReason};
  if (_providedShare != providedShare) {
    _providedShare = providedShare;
    // Exactly one of the share function and the reason is set: a campaign character gets the
    // function, a roster character the reason it is missing.
    std::function<void(const SheetDescription&)> share;
    if (const std::optional<QString> campaignId = character.campaignId()) {
      share = [self, campaignId = *campaignId](const SheetDescription& description) {
        if (!self || !self->_shown || !self->_sheet) return;
        platform::detach(shareDescription(self.data(), self->_container, campaignId, description,
                                          self->_shown->character.name(), *self->_sheet),
                         "Sharing in the chat", {});
      };
    }
    SheetShareScope::provide(*_pageColumn, SheetShare{.share = std::move(share), .reason = shareReason});
  }
  // Once a row took the flash it is cleared without a rebuild: rebuilt rows would drop the one flashing.
  SheetFlashScope::provide(*_layoutArea, _flash, [self] {
    if (!self) return;
    self->_flash.reset();
    if (SheetFlashScope* scope = SheetFlashScope::of(self->_layoutArea)) scope->clear();
  });
  // The rows' edit and remove; each is offered only once what it opens or calls exists. They act on the
  // character shown at the press, so the scope changes only with the right to edit.
  if (_providedRowActions != shown.canEdit) {
    _providedRowActions = shown.canEdit;
    SheetRowActions::provide(*_layoutArea, shown.canEdit ? std::optional<SheetRowCallbacks>(rowCallbacks()) : std::nullopt);
  }

  updateHeader();

  // Vitals, with the play actions for editors.
  const auto walking = sheet.fields().speeds.find(rules::Movement::walk);
  std::optional<std::pair<QString, tabletop::HpStatus>> withheld;
  // The second parse can be used without a test because withheldNotice() returns a text only for a
  // status that parses.
  if (const std::optional<QString> notice = withheldNotice(character.hpWithheld(), shown.playerName, character.name()))
    withheld.emplace(*notice, *tabletop::tryParseHpStatus(character.hpWithheld()->status()));
  // The current and temporary points come from the character, the maximum from the derived sheet,
  // so a change to the build moves the maximum without a write to the character.
  const rules::HitPoints hitPoints =
      rules::HitPoints::stored(character.currentHp(), sheet.fields().maxHp, character.tempHp());
  SheetVitalsInput vitals{.sheet = &sheet,
                          .hitPoints = hitPoints,
                          .withheld = std::move(withheld),
                          .hitDiceLeft = rules::hitDiceLeft(sheet, character.uses()),
                          .initiativeAwaited = shown.canEdit && _config.initiative &&
                                               _config.initiative->awaited.contains(character.id()),
                          .speed = _effects.speed(walking == sheet.fields().speeds.end() ? 0 : walking->second),
                          .folded = _config.folded()};
  // For anyone else the callbacks stay empty, which leaves the vitals without actions.
  if (shown.canEdit) {
    // Each action starts from the character and sheet shown when the user acts.
    vitals.onHitPoints = [self](HpChange change, int amount) {
      if (!self || !self->_shown || !self->_sheet) return;
      const Character& now = self->_shown->character;
      self->play(SheetPlay::changeHitPoints(self, now,
                                            rules::HitPoints::stored(now.currentHp(), self->_sheet->fields().maxHp, now.tempHp()),
                                            change, amount),
                 "Changing hit points");
    };
    vitals.onShortRest = [self] {
      if (!self || !self->_shown || !self->_sheet) return;
      const Character& now = self->_shown->character;
      self->play(SheetPlay::shortRest(self, now, *self->_sheet,
                                      rules::HitPoints::stored(now.currentHp(), self->_sheet->fields().maxHp, now.tempHp())),
                 "Taking a short rest");
    };
    vitals.onLongRest = [self] {
      if (self && self->_shown && self->_sheet)
        self->play(SheetPlay::longRest(self, self->_shown->character, *self->_sheet), "Taking a long rest");
    };
    // While a roll is under way the action is left out, so a second press can't start another one.
    // setRollingInitiative() rebuilds on both changes of the flag.
    if (!_rollingInitiative) {
      vitals.onInitiative = [self] {
        if (self && self->_shown && self->_sheet)
          self->play(SheetPlay::rollInitiative(self, self->_shown->character, *self->_sheet), "Rolling initiative");
      };
    }
  }
  _vitals->update(std::move(vitals));

  // The active band: what is active on the character; none when nothing is and the viewer may not edit.
  _band->setSpec(sheetActiveBand(this));
  const std::shared_ptr<const SheetConditionMarks>& marks = _config.conditionMarks;
  // Remembered for watchMarks(), which compares against it to tell whether a change of marks
  // concerns this character.
  _bandToken = marks && marks->tokenOf ? marks->tokenOf(character.id().toStdString()) : std::nullopt;
  _bandSlot->setVisible(_band->spec().shows());

  // Which tabs, and the layout.
  _tabs = sheetTabs(shown.canEdit || !build.companions().empty() || !build.knownForms().empty());
  _left->update(sheet, _effects, checkRolls(), shown.canEdit);
  updateTabs();
  updateBody();

  // The roll bar, for those who may change the character.
  const RollSettings& settings = _container.read(rollSettingsProvider(_config.characterId));
  // The extra damage text isn't part of this state, so a rebuild while someone types in the bar
  // doesn't write over the field.
  _rollBar->setState({.mode = settings.mode(),
                      .visibility = settings.visibility(),
                      .enabled = settings.extras(),
                      .types = settings.extraTypes(),
                      .extras = sheetAttackExtras(sheet.fields().attacks),
                      .effects = _effects});
  _rollBar->setVisible(shown.canEdit);
  _rollDivider->setVisible(shown.canEdit);
}

std::vector<SheetLine> CharacterSheetSpread::bodyLines(SheetTab) const {
  // Every tab has a part of its own now.
  return {};
}


SheetTab CharacterSheetSpread::shownTab() const { return shownSheetTab(_tab, _tabs, _config.compact); }

QString CharacterSheetSpread::bodyKey() const {
  // Holds the character as well as the tab, so scroll positions kept under it never mix two
  // characters. It uses the tab shown, not the one chosen, so a fallback to Actions shares the
  // position of Actions.
  return QStringLiteral("sheet-tab-%1-%2").arg(_config.characterId).arg(static_cast<int>(shownTab()));
}

SheetTabs* CharacterSheetSpread::tabStrip() const {
  // Finds the strip in use, unlike its namesake above, which makes one. There is none before the
  // spread is built or in the compact form.
  if (!_spread || _config.compact) return nullptr;
  return _config.folded() ? _foldTabs : _rightTabs;
}

void CharacterSheetSpread::updateTabs() {
  const bool folded = _config.folded();
  const bool compact = _config.compact;
  std::vector<QString> labels;
  // Checks takes index 0 when folded, which moves each tab up by one. With Actions, Features, Gear
  // and About, Gear is selected as 2 on the open sheet and as 3 on the folded one.
  if (folded) labels.push_back(QStringLiteral("Checks"));
  for (SheetTab tab : _tabs) labels.push_back(sheetTabLabel(tab));
  SheetTabs* strip = folded ? _foldTabs : _rightTabs;
  strip->setLabels(std::move(labels));
  // The search always succeeds: shownTab() gives either a listed tab or Actions, and sheetTabs()
  // puts Actions into every list.
  const auto position = std::find(_tabs.begin(), _tabs.end(), shownTab()) - _tabs.begin();
  strip->setSelected(folded ? (_showRight ? static_cast<int>(position) + 1 : 0) : static_cast<int>(position));

  _foldTabs->setVisible(folded && !compact);
  _rightTabs->setVisible(!folded);
  // The open sheet shows both pages, the folded one shows Checks or the tab page, and the compact
  // one shows the tab page alone. The divider is needed only between two visible pages.
  const bool leftShown = !compact && (!folded || !_showRight);
  const bool rightShown = compact || !folded || _showRight;
  _leftPage->setVisible(leftShown);
  _divider->setVisible(leftShown && rightShown);
  _rightPage->setVisible(rightShown);
}

void CharacterSheetSpread::updateBody() {
  const QString key = bodyKey();
  QScrollBar* bar = _bodyScroll->verticalScrollBar();
  if (key != _bodyKey) {
    // Read before updateBodyParts() swaps the content, since a shorter body shrinks the bar's
    // range and cuts its value down. The first call has no previous key and nothing to keep.
    if (!_bodyKey.isEmpty()) _scrollKept[_bodyKey] = bar->value();
    _bodyKey = key;
    _bodyScroll->setObjectName(key);
    updateBodyParts();
    // The kept position once the new body has its height.
    const int kept = _scrollKept.contains(key) ? _scrollKept[key] : 0;
    // Set twice, because the bar limits a value to its present range and the layout of the new
    // body may not have run yet. The timer repeats it after pending events; with the scroll area
    // as its context it is dropped if that is destroyed first.
    bar->setValue(kept);
    QTimer::singleShot(0, _bodyScroll, [bar, kept] { bar->setValue(kept); });
  } else {
    updateBodyParts();
  }
}

// Fills and shows the parts of the current tab. It needs _shown and _sheet, which chooseTab()
// ensures by its own test and rebuild() by setting them first.
void CharacterSheetSpread::updateBodyParts() {
  const SheetTab tab = shownTab();
  const bool actions = tab == SheetTab::actions;
  const QPointer<CharacterSheetSpread> self = this;
  // The headings carry their add buttons for editors only.
  const auto heading = [self, &canEdit = _shown->canEdit](QWidget& holder, SheetHeadingSpec spec, const QString& label,
                                                         const QString& key, auto add) {
    // An existing heading is kept as long as its note and the presence of its add button still
    // fit, so ordinary rebuilds leave the widget alone. If the right to edit changes, the old one
    // is deleted and a new one made, which is why callers must use the returned pointer and not
    // one from an earlier update.
    SheetHeading* now = holder.findChild<SheetHeading*>();
    if (now && now->spec().add.has_value() == canEdit && now->spec().note == spec.note) return now;
    delete now;
    if (canEdit) spec.add = sheetAddButton(self, label, key, add);
    auto* made = new SheetHeading(std::move(spec), &holder);
    holder.layout()->addWidget(made);
    return made;
  };
  if (actions) {
    _attacksHeading = heading(*_bodyHead, {.title = QStringLiteral("Attacks"), .first = true}, QStringLiteral("Add attack"),
                              QStringLiteral("add-attack"), &SheetRowPlay::addAttack);
    _attacksHeading->setObjectName(QStringLiteral("heading-attacks"));
  }
  _bodyHead->setVisible(actions);
  if (actions) {
    const rules::CharacterSheet& sheet = *_sheet;
    // In a wild-shape form the list of cantrips is passed empty, so that no spell appears among
    // the attacks. Turn marking needs both the character's turn and the right to edit.
    _attacks->setInputs({.sheet = sheet,
                         .riders = rules::activeRiders(sheet, _shown->character.uses()),
                         .cantrips = sheet.fields().form ? std::vector<std::pair<rules::SheetSpellRoll, rules::SheetSpell>>{}
                                                         : rules::attackCantrips(sheet),
                         .rolls = attackRolls(),
                         .onTurnNow = _config.onTurn && _shown->canEdit});
  }
  _attacks->setVisible(actions);
  const Character& character = _shown->character;
  const bool canEdit = _shown->canEdit;
  // An editor sees the block even without resources, because its heading carries the add button; a
  // viewer sees it only if there is something in it.
  const bool resources = actions && (!_sheet->fields().resources.empty() || canEdit);
  if (resources) {
    _resources->setInputs(*_sheet, character.uses(), usesAction());
    heading(*_resourcesHeading, {.title = QStringLiteral("Resources")}, QStringLiteral("Add resource"),
            QStringLiteral("add-resource"), &SheetRowPlay::addResource);
  }
  _resourcesBlock->setVisible(resources);
  // Found by its key only while it shows.
  _resourcesHeading->setObjectName(resources ? QStringLiteral("heading-resources") : QString());
  updateSpells(actions && (!_sheet->fields().spells.empty() || canEdit));
  const bool features = tab == SheetTab::features;
  if (features) {
    // Says whose version a copied feature was taken from, under a key of entry id and feature key:
    // an entry "fighter" with the feature "second-wind" gives "fighter/second-wind". Only a shared
    // original with a custom source is called the library's; all else, including a copy with no
    // shared original, is called the SRD's.
    std::map<QString, QString> copyLabels;
    for (const rules::FeatureCopy& copy : rules::featureCopies(*_sheet, _shown->library)) {
      const QString label = copy.shared() && copy.shared()->source() == rules::ContentSource::custom
                                ? QStringLiteral("the library's")
                                : QStringLiteral("the SRD's");
      for (const std::string& key : copy.keys())
        copyLabels[spreadText(copy.entry().id()) + QLatin1Char('/') + spreadText(key)] = label;
    }
    // Left empty for viewers, so no feature offers a copy. For editors only features that have
    // both an entry and a key qualify, and of those only the ones from a class, subclass or
    // species.
    std::function<bool(const rules::SheetFeature&)> canCopy;
    if (canEdit) canCopy = [](const rules::SheetFeature& feature) {
      if (!feature.entry || !feature.key) return false;
      const rules::ContentKind kind = feature.entry->kind();
      return kind == rules::ContentKind::characterClass || kind == rules::ContentKind::subclass ||
             kind == rules::ContentKind::species;
    };
    std::function<void()> addFeature;
    if (canEdit && _container.read(sheetFeatureEditorProvider)) {
      const QPointer<CharacterSheetSpread> self = this;
      addFeature = [self] {
        if (self && self->_shown) SheetRowPlay::addFeature(self, self->_shown->character);
      };
    }
    _features->setInputs({.sheet = *_sheet, .name = character.name(), .canCopyFeature = std::move(canCopy),
                          .copyLabels = std::move(copyLabels), .onAddFeature = std::move(addFeature)});
  }
  _features->setVisible(features);
  // A part gets new content only while its tab shows; the others keep what they had. That doesn't
  // show, because a change of tab comes through here as well and fills the part before making it
  // visible.
  if (tab == SheetTab::gear) _gear->setInputs(*_sheet, character.name(), character.build().gold());
  _gear->setVisible(tab == SheetTab::gear);
  if (tab == SheetTab::about) _about->setBuild(character.build());
  _about->setVisible(tab == SheetTab::about);
  if (tab == SheetTab::companions) updateSheetCompanions(*_companions, this);
  _companions->setVisible(tab == SheetTab::companions);
  _body->setLines(bodyLines(tab));
}

void CharacterSheetSpread::updateSpells(bool shown) {
  _spellsBlock->setVisible(shown);
  if (!shown) {
    // The heading is found by this name, so a hidden one must not carry it. It gets the name back
    // below as soon as the block shows again.
    if (_spellsHeading) _spellsHeading->setObjectName(QString());
    return;
  }
  const rules::CharacterSheet& sheet = *_sheet;
  const Character& character = _shown->character;
  const bool canEdit = _shown->canEdit;
  const std::optional<QString> note = SheetSpells::note(sheet);
  // Replaced only when the note or the presence of the add button changes. The pointer is assigned
  // again right after the delete, and the new heading goes back to the top of the column.
  if (!_spellsHeading || _spellsHeading->spec().note != note || _spellsHeading->spec().add.has_value() != canEdit) {
    delete _spellsHeading;
    SheetHeadingSpec spec{.title = QStringLiteral("Spells"), .note = note};
    const QPointer<CharacterSheetSpread> self = this;
    if (canEdit) spec.add = sheetAddButton(self, QStringLiteral("Add spell"), QStringLiteral("add-spell"),
                                           [](QPointer<CharacterSheetSpread> sheet, Character shown) -> QCoro::Task<> {
                                             if (!sheet || !sheet->sheet()) co_return;
                                             // Copied before the wait: the task may be suspended
                                             // while a rebuild replaces the sheet, and a reference
                                             // would then point to the old one.
                                             rules::CharacterSheet derived = *sheet->sheet();
                                             co_await SheetRowPlay::addSpell(sheet, std::move(shown), std::move(derived), true);
                                           });
    _spellsHeading = new SheetHeading(std::move(spec), _spellsBlock);
    _spellsColumn->insertWidget(0, _spellsHeading);
  }
  _spellsHeading->setObjectName(QStringLiteral("heading-spells"));
  // The heading carries each caster's save DC and spell attack.
  const auto& casters = sheet.fields().spellcasting;
  std::vector<SheetValueTarget> casting;
  for (const rules::SheetSpellcasting& caster : casters) {
    // A caster without a source id is adjusted under the key "other". The name goes before the
    // label only when there are several casters: a cleric and wizard has "Cleric save DC" and
    // "Wizard save DC", a cleric alone just "save DC".
    const std::string source = caster.sourceId.value_or("other");
    const QString prefix = casters.size() > 1 ? QString::fromStdString(caster.name) + QLatin1Char(' ') : QString();
    casting.push_back({.target = rules::AdjustmentTarget::spellDc(source), .label = prefix + QStringLiteral("save DC")});
    casting.push_back({.target = rules::AdjustmentTarget::spellAttack(source), .label = prefix + QStringLiteral("spell attack")});
  }
  SheetValueMenu::attach(*_spellsHeading, sheet, std::move(casting));
  const bool form = sheet.fields().form.has_value();
  QString notice;
  QString noticeKey;
  // The form comes first, so a character in Wild Shape is told about the form even when it has no
  // spells either.
  if (form) {
    notice = QStringLiteral("Not while in Wild Shape");
    noticeKey = QStringLiteral("spells-wild-shape");
  } else if (sheet.fields().spells.empty()) {
    notice = QStringLiteral("None yet.");
    noticeKey = QStringLiteral("spells-none");
  }
  // The notice is made anew only when its key changes. With spells to list the key is empty and
  // the old notice is just removed. Index 1 puts a new one right below the heading, which the code
  // above has already put at 0.
  if (!_spellsNotice || _spellsNotice->objectName() != noticeKey) {
    delete _spellsNotice;
    _spellsNotice = nullptr;
    if (!notice.isEmpty()) {
      _spellsNotice = sheetMutedLine(notice, noticeKey, _spellsBlock);
      _spellsColumn->insertWidget(1, _spellsNotice);
    }
  }
  std::set<std::string> attackCantripIds;
  // Names the cantrips that also stand among the attacks. In a form the attacks get none, so the
  // set must stay empty too.
  if (!form) {
    for (const auto& [roll, spell] : rules::attackCantrips(sheet)) attackCantripIds.insert(spell.key);
  }
  const QPointer<CharacterSheetSpread> self = this;
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&)> onCast;
  // Stays empty for viewers and in a form, so no spell can be cast there.
  if (canEdit && !form) onCast = [self](const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll) {
    if (self) self->castSpell(spell, roll);
  };
  // A cast is reported to the chat for a campaign's character, not from a wild-shape form.
  std::function<void(const rules::SheetSpell&, const rules::CastSlot&)> onPost;
  if (canEdit && !form && _config.home.campaignId()) onPost = [self](const rules::SheetSpell& spell, const rules::CastSlot& slot) {
    if (!self) return;
    std::optional<CharacterRolls> rolls = self->rollsNow();
    if (!rolls) return;
    platform::detach(
        [](CharacterRolls made, rules::SheetSpell spell, rules::CastSlot slot) -> QCoro::Task<> {
          co_await made.postCast(std::move(spell), slot);
        }(std::move(*rolls), spell, slot),
        "Posting a cast", AppLog::shared().failureSink("characters"));
  };
  _spells->setInputs({.sheet = sheet,
                      .uses = character.uses(),
                      .name = character.name(),
                      .attackCantripIds = std::move(attackCantripIds),
                      .onUses = usesAction(),
                      .onCast = std::move(onCast),
                      .onPost = std::move(onPost),
                      .onTurnNow = _config.onTurn && canEdit});
}


void CharacterSheetSpread::buildRollBar(QVBoxLayout& page) {
  const QPointer<CharacterSheetSpread> self = this;
  // Looks the settings up at each use by the character id of that moment. The bar is made only
  // once, so this is what lets it write to the right character after setConfiguration() has
  // switched to another.
  const auto settings = [self]() -> RollSettingsNotifier* {
    return self ? &self->_container.read(rollSettingsProvider(self->_config.characterId).notifier()) : nullptr;
  };
  _rollBar = new SheetRollBar(
      _container.read(rollSettingsProvider(_config.characterId)).extraDamage(),
      {.setMode = [settings](rules::RollMode mode) { if (auto* n = settings()) n->setMode(mode); },
       .setVisibility = [settings](protocol::RollVisibility visibility) { if (auto* n = settings()) n->setVisibility(visibility); },
       .setExtra = [settings](const QString& name, bool on) { if (auto* n = settings()) n->setExtra(name, on); },
       .setExtraType = [settings](const QString& name, rules::DamageType type) { if (auto* n = settings()) n->setExtraType(name, type); },
       .setExtraDamage = [settings](const QString& text) { if (auto* n = settings()) n->setExtraDamage(text); }},
      _rightPage);
  _rollDivider = spreadDivider(Qt::Horizontal, _rightPage);
  page.addWidget(_rollDivider);
  page.addWidget(_rollBar);
}


// Turns an index of the visible strip into a page or tab. On the folded sheet 0 means Checks and
// leaves _tab as it was, and 3 means _tabs[2]; on the open sheet 2 means _tabs[2]. An index
// outside the list changes no tab. Nothing is derived again, since only the view changes.
void CharacterSheetSpread::chooseTab(int index) {
  if (!_shown) return;
  if (_config.folded() && !_config.compact) {
    _showRight = index > 0;
    if (index > 0 && index - 1 < static_cast<int>(_tabs.size())) _tab = _tabs[static_cast<std::size_t>(index - 1)];
  } else if (index >= 0 && index < static_cast<int>(_tabs.size())) {
    _tab = _tabs[static_cast<std::size_t>(index)];
  }
  updateTabs();
  updateBody();
}

void CharacterSheetSpread::revealTab(SheetTab tab) {
  _tab = tab;
  // Needed on the folded sheet, which might be showing Checks; the open sheet shows the right page
  // anyway. A tab that isn't listed ends up as Actions through shownTab().
  _showRight = true;
  rebuild();
}

void CharacterSheetSpread::flash(QString rowId) {
  // Stays in _flash, and is provided again by each rebuild, until a row reports that it took it. A
  // flash asked for before its row exists is therefore not lost.
  _flash = std::make_shared<const SheetFlash>(SheetFlash{std::move(rowId)});
  rebuild();
}

// Chooses where the header's fix action leads. Text, language and equipment choices are passed
// over, and the first remaining open one decides. Without one, or when no entry editor is
// available, the action opens the builder; without a builder it is empty.
std::function<void()> CharacterSheetSpread::fixAction(const Character& character, const rules::CharacterSheet& sheet) {
  const QPointer<CharacterSheetSpread> self = this;
  // The first open choice a picker can make; a granted feat's is made in the entry editor, the rest in the builder.
  const rules::Decision* open = nullptr;
  for (const rules::Decision& decision : sheet.fields().decisions) {
    if (decision.isComplete() || decision.kind == rules::DecisionKind::text ||
        decision.topic == rules::DecisionTopic::languages || decision.topic == rules::DecisionTopic::equipment)
      continue;
    open = &decision;
    break;
  }
  if (open) {
    for (const rules::GrantedFeat& feat : character.build().grantedFeats()) {
      // A key such as "granted/alert/ability" belongs to the feat "alert". The closing slash
      // matters: without it "alert" would also match a key starting with "granted/alert-extra/".
      if (!open->key.starts_with("granted/" + feat.entryId() + "/")) continue;
      const SheetEntryEditorOpener editor = _container.read(sheetEntryEditorProvider);
      if (!editor) break;
      const QString entryId = QString::fromStdString(feat.entryId());
      return [self, editor, character, entryId] {
        if (self) editor(self, self->_container, character.id(), entryId, self->home(), SheetRowKind::feat);
      };
    }
  }
  const SheetBuilderOpener builder = sheetBuilderOpener();
  if (!builder) return {};
  return [self, builder, character] {
    if (self) builder(self, self->_container, self->home(), character, false);
  };
}

void CharacterSheetSpread::updateHeader() {
  const Shown& shown = *_shown;
  const Character& character = shown.character;
  const rules::CharacterSheet& sheet = *_sheet;
  const std::optional<QString> userId = signedInUserId(_container);
  // Not the same as the right to edit: a GM may edit a character that isn't theirs.
  const bool mine = userId && *userId == character.ownerId();
  const std::optional<Campaign>& campaign = _config.home.campaign();
  const QPointer<CharacterSheetSpread> self = this;
  SheetHeaderActions actions;
  const SheetMover mover = sheetMover();
  // Offered only for a character without a campaign, and only where something can carry out the
  // move.
  if (!character.campaignId() && mover) actions.bring = [self, character] {
    if (self) self->play(SheetPlay::move(self, character, false), "Bringing a character to a campaign");
  };
  if (shown.canEdit) {
    if (_config.onPlaceToken) actions.placeToken = _config.onPlaceToken;
    const SheetLevelUpOpener levelUp = sheetLevelUpOpener();
    // Levelling needs a finished character with at least one class, and ends at 20: level 19 still
    // gets the action, level 20 doesn't.
    if (levelUp && !character.draft() && !sheet.fields().classes.empty() && sheet.fields().level < 20) {
      actions.levelUp = [self, levelUp, character] {
        if (self) levelUp(self, self->_container, self->home(), character);
      };
    }
    if (const SheetBuilderOpener builder = sheetBuilderOpener()) actions.editCharacter = [self, builder, character] {
      if (self) builder(self, self->_container, self->home(), character, false);
    };
    const std::optional<std::string> campaignId =
        character.campaignId() ? std::optional<std::string>(character.campaignId()->toStdString()) : std::nullopt;
    actions.more = sheetMoreEntries({.campaign = character.campaignId().has_value(),
                                     .viewerOwns = mine,
                                     .viewerIsGm = campaign && campaign->role() == CampaignRole::gm,
                                     .rolledHere = campaignId && character.build().hasRollsAt(campaignId),
                                     .canMove = static_cast<bool>(mover)});
    actions.chooseMore = [self](const QString& value) {
      if (self) self->chooseMore(value);
    };
    actions.fix = fixAction(character, sheet);
  }
  // Popping out and closing depend only on the configuration, so viewers have them too.
  if (_config.onPopOut) actions.popOut = _config.onPopOut;
  if (_config.showClose) actions.close = [self] {
    if (self) self->close();
  };
  std::vector<std::string> warnings = sheet.fields().warnings;
  // The line of changes is a part of the header but gets its content separately from the update
  // below.
  updateChangesLine();
  _header->update({.name = character.name().isEmpty() ? QStringLiteral("This character") : character.name(),
                   .subtitle = sheetSubtitle(sheet, shown.playerName, mine),
                   .aiGenerated = character.aiGenerated(),
                   .roster = !character.campaignId(),
                   .dead = _config.isDead,
                   .warnings = std::move(warnings),
                   .compact = _config.compact,
                   .folded = _config.folded(),
                   .titlePage = _config.titlePage,
                   .actions = std::move(actions)});
}

SheetValueTargetCharacter CharacterSheetSpread::valueTarget(const Character& character) const {
  // Names the character by its ids instead of holding a copy, so a write that starts later isn't
  // tied to an old state. The container is passed as a pointer and has to outlive the target.
  return {.container = &_container, .campaignId = home().campaignId(), .characterId = character.id()};
}

void CharacterSheetSpread::updateChangesLine() {
  const Shown& shown = *_shown;
  const Character& character = shown.character;
  SheetChangesInput input{.sheet = *_sheet, .name = character.name()};
  if (!_config.compact) input.copies = rules::featureCopies(*_sheet, shown.library);
  // The compact form gets an empty sheet and no copies, so there are no changes to list, yet the
  // line is still updated and drops what it showed before.
  if (_config.compact) input.sheet = rules::CharacterSheet({});
  const QPointer<CharacterSheetSpread> self = this;
  if (shown.canEdit) {
    const SheetValueTargetCharacter at = valueTarget(character);
    if (const SheetFeatureEditorOpener open = _container.read(sheetFeatureEditorProvider)) {
      input.compare = [self, open, character](const rules::FeatureCopy& copy) {
        // The editor opens at the first copied feature, and front() needs at least one key.
        if (!self || copy.keys().empty()) return;
        open(self, self->_container, self->home(),
             {.characterId = character.id(),
              .sourceId = QString::fromStdString(copy.entry().id()),
              .featureKey = QString::fromStdString(copy.keys().front()),
              .review = true});
      };
    }
    input.resetCopy = [self, at](const rules::FeatureCopy& copy) {
      // The same call as for resetting everything, here with no value keys and this one copy, so
      // hand-changed values are left alone.
      if (self) self->play(SheetValueWrites::resetAll(at, self.data(), {}, {copy}), "Resetting a copy");
    };
    input.resetAll = [self, at](const std::vector<std::string>& keys, const std::vector<rules::FeatureCopy>& copies) {
      if (self) self->play(SheetValueWrites::resetAll(at, self.data(), keys, copies), "Resetting hand changes");
    };
  }
  _header->changesLine()->update(std::move(input));
}

SheetRowCallbacks CharacterSheetSpread::rowCallbacks() {
  // Each acts on the character shown at the press; "Edit…" shows only where its editor exists.
  const QPointer<CharacterSheetSpread> self = this;
  return {.edit = [self](const SheetRowRef& ref) {
            if (self && self->_shown) self->play(SheetRowPlay::edit(self, self->_shown->character, ref), "Editing a row");
          },
          .remove = [self](const SheetRowRef& ref) {
            if (self && self->_shown) self->play(SheetRowPlay::remove(self, self->_shown->character, ref), "Removing a row");
          },
          .editable = [self](const SheetRowRef& ref) { return self && SheetRowPlay::canEdit(self->_container, ref); }};
}

void CharacterSheetSpread::chooseMore(const QString& value) {
  if (!_shown) return;
  // Copied because a task may lead to a rebuild that replaces _shown while the character is still
  // being used.
  const Character character = _shown->character;
  if (value == QStringLiteral("roster")) {
    play(SheetPlay::move(this, character, true), "Moving a character to the roster");
  } else if (value == QStringLiteral("clear-rolls")) {
    play(SheetPlay::clearRolls(this, character, _shown->playerName), "Clearing rolled scores");
  } else {
    // Every value other than the two above arrives here, so a new menu entry needs a branch of its
    // own before this one.
    play(SheetPlay::deleteCharacter(this, character), "Deleting a character");
  }
}

void CharacterSheetSpread::play(QCoro::Task<> action, const char* what) {
  // The task runs on without the caller. A failure goes to the log together with the given words,
  // which should therefore name the action.
  platform::detach(std::move(action), what, AppLog::shared().failureSink("characters"));
}

void CharacterSheetSpread::setRollingInitiative(bool rolling) {
  // A repeated value would cost a full derivation for nothing.
  if (rolling == _rollingInitiative) return;
  _rollingInitiative = rolling;
  rebuild();
}

void CharacterSheetSpread::close() {
  if (_config.onClose) _config.onClose();
}

void CharacterSheetSpread::escape() {
  QWidget* focused = QApplication::focusWidget();
  // The first Esc in a text field only leaves the field by moving the focus to the sheet, and the
  // next one closes it. A field outside this sheet doesn't count, so the sheet then closes at
  // once.
  if (focused && focused != this && isAncestorOf(focused) && isTextField(focused)) {
    setFocus(Qt::OtherFocusReason);
    return;
  }
  close();
}

void CharacterSheetSpread::keyPressEvent(QKeyEvent* event) {
  // Only Esc without modifiers is taken, and accepting it keeps the parents from handling the same
  // key again. Other keys go to the base class, which lets them travel on to the parent.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    escape();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CharacterSheetSpread::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once per sheet: showing it again later leaves the focus where it is.
  if (_focusSettled) return;
  _focusSettled = true;
  // After the first frame, so that Esc reaches the sheet at once.
  QTimer::singleShot(0, this, [this] {
    // A field of the sheet that already has the focus keeps it. With no focus at all
    // isAncestorOf() gets null and returns false, so the sheet takes it. The sheet may have been
    // hidden again before the timer ran, hence the first test.
    if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace app::characters
