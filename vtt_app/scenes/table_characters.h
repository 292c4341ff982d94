#pragma once
// The characters' side of one live table: which character sheet is docked beside the map and which float
// over it, the stat block panels the dock shows instead (a companion, a creature the GM gave to the player,
// a creature from the book, the GM's selected monster), the conditions a sheet shows for its character's
// tokens, a player's own characters, given creatures and vision eyes for the rail, "My sheet", and the hit
// point changes made in the panels of given creatures and companions.
//
//   TableCharacters characters({.game = game, .link = link, .floating = floating, .closedEyes = eyes, ...});
//   characters.listen();                        // after the sync adapters: a new scene is judged filled
//   characters.openSheet("c-hero");             // docked, or floating once a sheet was popped out
//   DockPanelChoice shown = characters.dockPanel();
//
// The scene store and the token link change on every token move: the marks, the given list and the eyes
// are compared with what they hold and set only when they changed, so what shows them rebuilds only then.
// Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/token_types.h"
#include "vtt_app/scenes/table/campaign_records.h"

namespace app {

class CampaignTokenLink;
class ClosedEyes;
class FloatingPanels;
class TabletopGame;

// A monster token the GM gave to the local player, as the rail shows it.
struct GivenCreature {
  std::string id;  // the token's
  std::optional<std::string> imageId;
  std::string name;
  friend bool operator==(const GivenCreature&, const GivenCreature&) = default;
};

enum class HpChange { damage, heal, temp };

// The panel the dock shows beside (or, while a drawer is open, behind) the tool drawer.
enum class DockPanelKind { none, sheet, companion, given, book, monster };
struct DockPanelChoice {
  DockPanelKind kind = DockPanelKind::none;
  // The character id (sheet), companion id, token id (given, monster) or entry id (book).
  std::string id;
  friend bool operator==(const DockPanelChoice&, const DockPanelChoice&) = default;
};

// The rail's vision eyes: which of the player's sources the table is seen through.
struct RailEyes {
  std::set<std::string> eyes;
  std::set<std::string> closed;
  std::function<bool(const std::string& id)> canClose;
  // By a character's id and by any eye's id; closing an eye that may not close does nothing.
  std::function<void(const std::string& characterId, bool open)> toggleCharacter;
  std::function<void(const std::string& id, bool open)> toggle;
};

struct TableCharactersHost {
  TabletopGame& game;
  CampaignTokenLink& link;
  FloatingPanels& floating;
  ClosedEyes& closedEyes;
  // The signed-in user's id.
  std::optional<std::string> userId = std::nullopt;
  // The character whose token has the turn.
  const platform::ObservableValue<std::optional<std::string>>* turn = nullptr;
  // The table acts as a test player: the characters page is not offered.
  bool testPlayer = false;
  // Whether the active tool's drawer is shown in the dock.
  std::function<bool()> drawerOpen = {};
  // A toast while the page is there.
  std::function<void(const QString&)> notice = {};
  // Places the character's token in view, after closing what covers the table.
  std::function<void(const std::string& characterId)> placeToken = {};
  // The campaign's characters page; none: not offered.
  std::function<void()> openCharacters = {};
  // Stores a companion's hit points (none: full) and temporary hit points; a failure is the caller's toast.
  std::function<QCoro::Task<>(std::string characterId, std::string companionId, std::optional<int> hp, int tempHp)>
      setCompanionHp = {};
  // Gives a library entry (an item, spell or feat) to the character and words the answer: "<name> has
  // <entry> now"; a failure is the caller's toast.
  std::function<QCoro::Task<QString>(std::string characterId, rules::ContentEntry entry)> give = {};
  // A failure of a guarded action.
  std::function<void(std::exception_ptr)> showError = {};
};

class TableCharacters {
 public:
  explicit TableCharacters(TableCharactersHost host);
  TableCharacters(const TableCharacters&) = delete;
  TableCharacters& operator=(const TableCharacters&) = delete;
  ~TableCharacters();

  // Follows the scene store, the token link and the selection, and takes the first look at once.
  void listen();
  // Stops listening; nothing runs afterwards.
  void dispose();
  // Tells the listeners whenever the dock's choice, the floating sheets or the rail's inputs may have changed.
  [[nodiscard]] platform::Subscription listenChanges(std::function<void()> onChange) const;

  bool isGm() const;

  // Sheets.
  void openSheet(const std::string& id);
  void toggleSheet(const std::string& id);
  void showSheet(const std::string& id);
  void closeFloatingSheet(const std::string& id);
  void dockSheet(const std::string& id);
  void popOutSheet();
  void closeDockedSheet();
  bool sheetOpen(const std::string& id) const;
  void placeFromSheet(const std::string& id);
  const std::optional<std::string>& dockedSheet() const { return _dockedSheet; }
  const std::optional<std::string>& mySheet() const { return _mySheet; }
  // The character's name from the link's list, "Character" when it is not there.
  QString sheetTitle(const std::string& id) const;

  // Companions and given creatures in the dock.
  void toggleCompanion(const std::string& characterId, const std::string& companionId);
  bool companionOpen(const std::string& companionId) const;
  void closeCompanion();
  void toggleGiven(const std::string& tokenId);
  bool givenOpen(const std::string& tokenId) const;
  void closeGiven();
  std::string givenName(const tabletop::TokenModel& token) const;
  const std::optional<std::pair<std::string, std::string>>& openCompanion() const { return _openCompanion; }
  const std::optional<std::pair<std::string, std::string>>& openGiven() const { return _openGiven; }

  // A creature from the book (it takes the docked sheet's place), and the GM's closing of the selected
  // monster's stat block.
  void showBookCreature(std::optional<std::string> entryId);
  const std::optional<std::string>& bookCreature() const { return _bookCreature; }
  void dismissStatBlock(const std::string& tokenId);
  const std::optional<std::string>& dismissedStatBlock() const { return _dismissedStatBlock; }
  // The GM's way back to the selected monster's stat block (the palette's Ctrl+Enter on a monster token): lets
  // the docked sheet, the book's creature and a dismissal go in one change, so the dock (or, while the
  // stat block floats, the floating panel) shows the selected monster.
  void showMonsterStatBlock();
  // The single selected token of the shown scene when it stands for a known monster.
  std::optional<tabletop::TokenModel> selectedMonster() const;

  // What the dock shows beside the drawer, the first that applies.
  DockPanelChoice dockPanel() const;
  // Whether the GM's selected monster shows as the floating stat block.
  bool floatingStatBlockShown() const;

  // Condition marks.
  std::pair<std::vector<tabletop::TokenCondition>, bool> marksOf(const std::string& characterId) const;
  void sheetConditionsChanged();
  using Marks = platform::ObservableValue<std::vector<tabletop::TokenCondition>>;
  using Dead = platform::ObservableValue<bool>;
  // A floating sheet's pair, made on first ask from the marks at that time; it goes when the sheet closes.
  std::pair<std::shared_ptr<Marks>, std::shared_ptr<Dead>> marksFor(const std::string& characterId);
  const std::shared_ptr<Marks>& dockedMarks() const { return _dockedMarks; }
  const std::shared_ptr<Dead>& dockedDead() const { return _dockedDead; }
  std::size_t floatingMarkCount() const { return _sheetMarks.size(); }
  // The turn's character in the sheet's terms.
  const std::shared_ptr<platform::ObservableValue<std::optional<QString>>>& turnForSheets() const { return _turn; }
  // The companion ids that tokens of the shown scene stand for.
  std::set<QString> placedCompanions() const;

  // The rail.
  std::vector<Character> mine() const;
  std::optional<Character> myShown() const;
  std::set<std::string> myEyeIds() const;
  void givenChanged();
  void eyeCharactersChanged();
  const std::shared_ptr<platform::ObservableValue<std::vector<GivenCreature>>>& given() const { return _given; }
  const std::shared_ptr<platform::ObservableValue<std::set<std::string>>>& eyes() const { return _eyes; }
  std::optional<RailEyes> railEyes();
  // "sheet.mine": the shown own character's sheet, else the characters page (not as a test player).
  void toggleMySheet();
  bool offersCharacters() const { return !_host.testPlayer && static_cast<bool>(_host.openCharacters); }
  void openCharacters();
  // A player's only character among the shown scene's tokens; none for the GM.
  std::optional<std::string> onlyCharacter() const;
  // A companion's name and picture for the rail: its monster's, else "Companion" and none.
  std::string companionName(const rules::Companion& companion) const;
  std::optional<std::string> companionImage(const rules::Companion& companion) const;

  // Hit points.
  void changeGivenHp(const std::string& tokenId, int maximum, HpChange change, int amount);
  QCoro::Task<> changeCompanionHp(std::string characterId, std::string companionId, HpChange change, int amount);

  // A library entry dropped on the character's token: given, and the answer's notice is a toast.
  QCoro::Task<> giveItem(std::string characterId, rules::ContentEntry entry);
  // The given creature's (current, maximum): the token's maximum, else its monster's; the token's current
  // value, else the maximum. None while the token is missing, not given, or its monster unknown.
  std::optional<std::pair<int, int>> givenHitPoints(const tabletop::TokenModel& token) const;
  // The shown scene's token with this id, when it is given to the local user and its monster is known.
  std::optional<tabletop::TokenModel> givenToken(const std::string& tokenId) const;

 private:
  const tabletop::SceneModel* scene() const;
  void dockChanged();
  void giveWayToSheet();
  void selectionChanged();
  // The GM's selected monster came or went: the dock and the floating stat block follow.
  void monsterChanged();

  TableCharactersHost _host;
  std::optional<std::string> _dockedSheet;
  std::optional<std::pair<std::string, std::string>> _openCompanion;  // character id, companion id
  std::optional<std::pair<std::string, std::string>> _openGiven;      // token id, name
  std::optional<std::string> _bookCreature;
  std::optional<std::string> _dismissedStatBlock;
  std::optional<std::string> _mySheet;
  std::optional<std::string> _monsterShown;
  std::map<std::string, std::pair<std::shared_ptr<Marks>, std::shared_ptr<Dead>>> _sheetMarks;
  std::shared_ptr<Marks> _dockedMarks = std::make_shared<Marks>(std::vector<tabletop::TokenCondition>{});
  std::shared_ptr<Dead> _dockedDead = std::make_shared<Dead>(false);
  std::shared_ptr<platform::ObservableValue<std::vector<GivenCreature>>> _given =
      std::make_shared<platform::ObservableValue<std::vector<GivenCreature>>>(std::vector<GivenCreature>{});
  std::shared_ptr<platform::ObservableValue<std::set<std::string>>> _eyes =
      std::make_shared<platform::ObservableValue<std::set<std::string>>>(std::set<std::string>{});
  std::shared_ptr<platform::ObservableValue<std::optional<QString>>> _turn =
      std::make_shared<platform::ObservableValue<std::optional<QString>>>(std::nullopt);
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  mutable platform::ChangeNotice _changes;
  std::vector<platform::Subscription> _listening;
};

}  // namespace app
