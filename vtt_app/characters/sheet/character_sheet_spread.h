#pragma once
// The character sheet: one character of one home, derived on the client from its build and spent uses
// against the home's library as the character's owner sees it, and laid out as the page column (header,
// vitals, the active band) over two facing pages, the left page of checks and the right page of tabs; or,
// folded, one page of tabs with "Checks" first; or, compact, the right page alone. It owns no data: it
// watches the home's character list, the library, the signed-in user and the campaign's members, derives
// the whole sheet again on every change and updates its parts in place by their keys.
//
//   auto* sheet = new CharacterSheetSpread(container, {.home = home, .characterId = id, .onClose = close});
//   sheet->setConfiguration(next);   // the same state: tab, flash and scroll positions stay
//
// Until the character and the library are there it shows the placeholder: the close button over the list's
// (else the library's) failure, a progress bar while either loads, or "This character is gone.". Esc first
// leaves a text field of the sheet, then closes it. Only the owner and a GM of the campaign may change the
// character; everyone else gets the same sheet without a single action.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_attacks.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_lines.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_tabs.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_protocol/dice_roll.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace app {
class BrindleIconButton;
class PanelProblem;
}  // namespace app

namespace app {
class RollSettings;
}

namespace app::characters {

struct SheetValueTargetCharacter;

class ActiveBand;
class SheetChecksPage;
class SheetCompanionsPage;
class SheetHeader;
class SheetVitals;
struct SheetCheckRolls;

// What the sheet rebuilds on of the character's roll settings: everything but the extra damage text.
struct WatchedRollValues {
  rules::RollMode mode = rules::RollMode::normal;
  protocol::RollVisibility visibility = protocol::RollVisibility::public_;
  std::set<QString> extras;
  std::map<QString, rules::DamageType> extraTypes;
  friend bool operator==(const WatchedRollValues&, const WatchedRollValues&) = default;
};
WatchedRollValues watchedRollValues(const RollSettings& settings);

// The right page's tabs, by number; the strip lists them in the order of `sheetTabs`.
enum class SheetTab { actions = 0, features = 1, gear = 2, about = 3, companions = 4 };

// "Actions", "Features", "Gear", "About", "Companions".
QString sheetTabLabel(SheetTab tab);
// Actions, Features, Companions (only with `companions`), Gear, About.
std::vector<SheetTab> sheetTabs(bool companions);
// The tab a stored choice shows: Actions when compact or when the choice is not listed.
SheetTab shownSheetTab(SheetTab chosen, const std::vector<SheetTab>& listed, bool compact);
// "Only <player> and the GM see <name>'s hit points." for a withheld status that names a hit-point state
// ("its player" without a player, "the character" without a name); none for any other status.
std::optional<QString> withheldNotice(const std::optional<rules::HpWithheld>& withheld,
                                      const std::optional<QString>& playerName, const QString& name);

class SheetAbout;
class SheetFeatures;
class SheetGear;
class SheetResources;
class SheetRollBar;
class SheetSpells;
class SheetHeading;

class CharacterSheetSpread : public QWidget {
  Q_OBJECT

 public:
  CharacterSheetSpread(platform::ProviderContainer& container, CharacterSheetConfig config, QWidget* parent = nullptr);
  ~CharacterSheetSpread() override;

  const CharacterHome& home() const { return _config.home; }
  const CharacterSheetConfig& configuration() const { return _config; }
  // A new configuration rebuilds the same sheet; its tab, flash and scroll positions stay.
  void setConfiguration(CharacterSheetConfig config);

  // Whether the placeholder shows, and what it says.
  bool showsPlaceholder() const { return !_shown.has_value(); }
  bool canEdit() const { return _shown && _shown->canEdit; }
  // The character and the library (as its owner sees it) of the last rebuild; null while the placeholder shows.
  const Character* character() const { return _shown ? &_shown->character : nullptr; }
  const rules::ContentLibrary* library() const { return _shown ? &_shown->library : nullptr; }
  // The sheet derived by the last rebuild, or none while the placeholder shows.
  const std::optional<rules::CharacterSheet>& sheet() const { return _sheet; }
  const rules::ConditionEffects& conditionEffects() const { return _effects; }
  // The tabs listed now and the one whose body shows.
  const std::vector<SheetTab>& tabs() const { return _tabs; }
  SheetTab shownTab() const;
  // In the folded layout, whether a right-page tab rather than "Checks" shows.
  bool showsRight() const { return _showRight; }
  // The tab strip shown now (the right page's, or the folded page's), or null in the compact layout.
  SheetTabs* tabStrip() const;
  // Picks the tab strip's index as a press would.
  void chooseTab(int index);
  // Names a row to scroll to and flash once (a new object every time).
  void flash(QString rowId);
  // Shows a right-page tab (in the folded layout too), as giving or adding a row does before its flash.
  void revealTab(SheetTab tab);
  // How many times the sheet was derived; for tests of what rebuilds it.
  int derivations() const { return _derivations; }
  // The Actions tab's attack list and, for editors, the roll bar at the foot of the right page.
  SheetAttacks* attacks() const { return _attacks; }
  SheetRollBar* rollBar() const { return _rollBar; }
  // The Actions tab's spells block.
  SheetSpells* spells() const { return _spells; }
  // Where the attack list's chips roll: the character's rolls are bound here (editors only; the chips of a
  // viewer who may not edit are plain text whatever this holds).
  void setRollHooks(SheetAttackRolls hooks) { _rollHooks = std::move(hooks); }
  // Where spending and restoring uses goes (editors only): the play-state saving is bound here.
  void setUsesHook(std::function<void(const rules::CharacterUses&)> hook) { _usesHook = std::move(hook); }
  // The roll bar's extra damage text, loaded from the character's roll settings when the character changes.
  QString extraDamage() const;
  // The header band over the vitals.
  SheetHeader* header() const { return _header; }

  // For the play actions (`SheetPlay`): the container the sheet reads, its close, and the initiative roll
  // under way (the chip takes no second press meanwhile).
  platform::ProviderContainer& container() const { return _container; }
  void closeSheet() { close(); }
  bool rollingInitiative() const { return _rollingInitiative; }
  void setRollingInitiative(bool rolling);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Shown {
    Character character;
    rules::ContentLibrary library;
    bool canEdit = false;
    std::optional<QString> playerName;
  };

  void watch();
  // The band follows the id of the character's token on the scene.
  void watchMarks();
  void rebuild();
  void showPlaceholder();
  void showSpread();
  void buildSpread();
  SheetTabs* tabStrip(QWidget* parent);
  void updateTabs();
  void updateBody();
  void updateBodyParts();
  SheetAttackRolls attackRolls();
  // Editors only: saves new spent uses (the hook, when one is bound, instead).
  std::function<void(const rules::CharacterUses&)> usesAction();
  // Opens a spell's roll card through the character's rolls (the hook, when one is bound, instead).
  void castSpell(const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll);
  void updateSpells(bool shown);
  void buildRollBar(QVBoxLayout& page);
  void watchRollSettings();
  void escape();
  void close();
  void updateHeader();
  // The warning line's fix: the entry editor on the granted feat holding the first open choice, else the builder.
  std::function<void()> fixAction(const Character& character, const rules::CharacterSheet& sheet);
  void updateChangesLine();
  SheetValueTargetCharacter valueTarget(const Character& character) const;
  void chooseMore(const QString& value);
  SheetRowCallbacks rowCallbacks();
  // Starts one play action of the sheet; its failures go to the log.
  void play(QCoro::Task<> action, const char* what);
  // The left page's rolls: none for a viewer who may not change the character.
  SheetCheckRolls checkRolls();
  // The character's rolls from the sheet as it is now; none while nothing is shown.
  std::optional<CharacterRolls> rollsNow();
  std::vector<SheetLine> bodyLines(SheetTab tab) const;
  QString bodyKey() const;

  platform::ProviderContainer& _container;
  CharacterSheetConfig _config;
  std::vector<platform::Subscription> _watching;
  bool _quiet = false;  // while the watches start, so the sheet is built once

  std::optional<Shown> _shown;
  std::optional<rules::CharacterSheet> _sheet;
  rules::ConditionEffects _effects = rules::ConditionEffects::none();
  std::vector<SheetTab> _tabs;
  SheetTab _tab = SheetTab::actions;
  bool _showRight = false;
  std::shared_ptr<const SheetFlash> _flash;
  int _derivations = 0;
  bool _focusSettled = false;
  std::map<QString, int> _scrollKept;  // by body key
  WatchedRollValues _rollValues;

  // The placeholder.
  QWidget* _placeholder = nullptr;
  PanelProblem* _problem = nullptr;
  QProgressBar* _progress = nullptr;
  QLabel* _gone = nullptr;
  // The spread, made when first shown.
  QWidget* _spread = nullptr;
  QWidget* _pageColumn = nullptr;
  SheetHeader* _header = nullptr;
  bool _rollingInitiative = false;
  SheetVitals* _vitals = nullptr;
  QWidget* _bandSlot = nullptr;
  ActiveBand* _band = nullptr;
  // The character's token on the scene when the band was built, and the table's marks watched for it.
  std::optional<std::string> _bandToken;
  platform::Subscription _marksWatch;
  QWidget* _layoutArea = nullptr;
  SheetTabs* _foldTabs = nullptr;
  QScrollArea* _leftPage = nullptr;
  SheetChecksPage* _left = nullptr;
  QWidget* _divider = nullptr;
  QWidget* _rightPage = nullptr;
  SheetTabs* _rightTabs = nullptr;
  QScrollArea* _bodyScroll = nullptr;
  QWidget* _bodyHead = nullptr;
  SheetHeading* _attacksHeading = nullptr;
  SheetAttacks* _attacks = nullptr;
  SheetLineList* _body = nullptr;
  QWidget* _rollDivider = nullptr;
  SheetRollBar* _rollBar = nullptr;
  SheetAttackRolls _rollHooks;
  std::function<void(const rules::CharacterUses&)> _usesHook;
  QWidget* _resourcesBlock = nullptr;
  QWidget* _resourcesHeading = nullptr;
  SheetResources* _resources = nullptr;
  QWidget* _spellsBlock = nullptr;
  QVBoxLayout* _spellsColumn = nullptr;
  SheetHeading* _spellsHeading = nullptr;
  QWidget* _spellsNotice = nullptr;
  SheetSpells* _spells = nullptr;
  SheetFeatures* _features = nullptr;
  SheetGear* _gear = nullptr;
  SheetAbout* _about = nullptr;
  SheetCompanionsPage* _companions = nullptr;
  platform::Subscription _rollWatch;
  QString _bodyKey;
  // What the share and row-action scopes were last given.
  struct ProvidedShare {
    std::optional<QString> campaignId;
    std::optional<QString> reason;
    friend bool operator==(const ProvidedShare&, const ProvidedShare&) = default;
  };
  std::optional<ProvidedShare> _providedShare;
  std::optional<bool> _providedRowActions;
};

}  // namespace app::characters
