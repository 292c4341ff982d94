#pragma once
// The character sheet over the live table: docked at the table's side (900 wide from a 1500-wide window,
// else 480 and folded), or as the body of a floating sheet over the map (folded under 900, and the right
// page alone while the panel is compact). It feeds the sheet what only the table knows: whose turn it is,
// the conditions and dead flag of the character's token, the characters the encounter awaits, and the
// table's actions.
//
//   auto* dock = new CharacterSheetDock(container, {.campaign = campaign, .characterId = id, .onClose = close,
//                                                   .turn = turnOfEncounter});
//   int room = CharacterSheetDock::widthIn(tableView);   // also the room the table keeps beside the map
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/state/state.h"
#include "tabletop_core/token_types.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"

namespace app::characters {

class CharacterSheetSpread;

// The table's initiative hook: the rolled total's way in, and who the encounter awaits.
struct SheetDockInitiative {
  std::function<void(const QString& characterId, int total, int bonus)> rolled;
  std::shared_ptr<const platform::ObservableValue<std::set<QString>>> awaited;
};

struct SheetDockFields {
  Campaign campaign;
  QString characterId;
  std::function<void()> onClose = {};
  std::function<void(const QString& characterId)> onPlaceToken = {};
  // The character whose turn it is in the scene's encounter; none without a turn.
  std::shared_ptr<const platform::ObservableValue<std::optional<QString>>> turn = {};
  std::shared_ptr<const platform::ObservableValue<std::vector<tabletop::TokenCondition>>> markedSource = {};
  std::shared_ptr<const platform::ObservableValue<bool>> deadSource = {};
  std::optional<SheetDockInitiative> initiative = std::nullopt;
  std::set<QString> placedCompanions = {};
  std::function<void(const QString& companionId)> onToggleCompanion = {};
  std::shared_ptr<const SheetConditionMarks> conditionMarks = {};
  std::function<void()> onPopOut = {};  // docked only
  std::function<void()> onExpand = {};  // floating only
  // Floating only: the floating panel's width; none when docked.
  std::optional<int> width = std::nullopt;
  bool compact = false;  // floating only
  SheetErrorWording describeError = {};
};

class CharacterSheetDock : public QWidget {
  Q_OBJECT

 public:
  CharacterSheetDock(platform::ProviderContainer& container, SheetDockFields fields, QWidget* parent = nullptr);

  // 900 when `context`'s window is at least 1500 wide, else 480.
  static int widthIn(const QWidget* context);
  // The sheet's configuration for these fields, at a dock width.
  static CharacterSheetConfig configFor(const SheetDockFields& fields, int width);

  // Another character makes a new sheet; anything else only rebuilds the one shown.
  void setFields(SheetDockFields fields);
  const SheetDockFields& fields() const { return _fields; }
  CharacterSheetSpread* sheet() const { return _sheet; }
  bool isDocked() const { return !_fields.width; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void listen();
  void feed();
  // Docked: the sheet in its box at the dock's width, sliding in.
  void place();
  int dockWidth() const;

  platform::ProviderContainer& _container;
  SheetDockFields _fields;
  CharacterSheetSpread* _sheet = nullptr;
  QWidget* _box = nullptr;  // docked: "sheet-dock"
  QWidget* _slide = nullptr;
  int _placedWidth = 0;
  QPointer<QWidget> _window;
  std::vector<platform::Subscription> _listening;
};

}  // namespace app::characters
