#pragma once
// The sheet's Companions tab: "Companions" (each companion's portrait, name, subline, hit points and menu,
// and "Add companion" up to 10) and, for a character with wild shape or known forms, "Known forms" ("<count>
// of <known>", "Add form" within the rules unless the viewer is the GM, a menu per form). The rows are built
// from values; what they do goes to the actions of the inputs, which are none for a read-only viewer.
//
//   page->setInputs(companionsInputs, knownFormsInputs);   // rows rebuilt only when what they show changed
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/token_types.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app {
class Portrait;
}

namespace app::characters {

inline constexpr std::size_t kMaxCompanions = 10;

enum class CompanionAction { open, edit, summon, remove };

struct CompanionRow {
  rules::Companion companion;
  std::optional<rules::ContentEntry> monster = std::nullopt;
  std::optional<rules::CompanionUses> uses = std::nullopt;
  // The preferred entry's name of a custom entry's key, when it differs.
  std::optional<QString> baseName = std::nullopt;
  bool onTable = false;
  // Set when the character's hit points are withheld from the viewer.
  std::optional<tabletop::HpStatus> withheld = std::nullopt;

  const rules::MonsterData* data() const { return monster ? monster->parsedAs<rules::MonsterData>() : nullptr; }
  std::optional<int> maxHp() const;
  std::optional<int> hp() const;
  bool hurt() const;
  // "Stat block missing", or the base name, "CR <cr>", "<Size> <type>" and "On the table", joined by " · ".
  QString subline() const;
  // The monster's name, or `fallback` without one.
  QString name(const QString& fallback = QStringLiteral("Stat block missing")) const;
};

struct KnownFormRow {
  std::string monsterId;
  std::optional<rules::ContentEntry> monster = std::nullopt;

  const rules::MonsterData* data() const { return monster ? monster->parsedAs<rules::MonsterData>() : nullptr; }
  QString subline() const;
  QString name(const QString& fallback = QStringLiteral("Stat block missing")) const;
};

// The character's companions as the sheet shows them: each monster looked up in the library by id and, when
// not there, in `ownHomebrew` (the viewer's homebrew, given when the viewer owns a campaign's character).
std::vector<CompanionRow> companionRows(const Character& character, const rules::ContentLibrary& library,
                                        const std::set<QString>& placed, bool hpWithheld,
                                        const rules::ContentLibrary* ownHomebrew = nullptr);
std::vector<KnownFormRow> knownFormRows(const Character& character, const rules::ContentLibrary& library,
                                        const rules::ContentLibrary* ownHomebrew = nullptr);

// "<name> has 10 companions, the most a character can have." once there are 10; none before.
std::optional<QString> companionAddRefusal(const QString& characterName, std::size_t count);
// "<name> knows <count> of <known> forms. Remove one to learn another." for a player at the limit; a GM may always add.
std::optional<QString> formAddRefusal(const QString& characterName, int count, int known, bool viewerIsGm);

// Fills a monster's portrait with its picture (imageId) once it is read; none: the initials stay.
using CompanionPortraitPicture = std::function<void(Portrait&, const rules::ContentEntry& monster)>;

// The Companions section: what the page builds it from.
struct SheetCompanions {
  QString characterName;
  std::vector<CompanionRow> rows;
  std::optional<QString> campaignId = std::nullopt;
  CompanionPortraitPicture picture = {};
  std::function<void(const CompanionRow&)> onOpen = {};
  // Editors only.
  std::function<void()> onAdd = {};
  std::function<void(const CompanionRow&, CompanionAction)> onAction = {};
  // Editors of a campaign's character only.
  std::function<void(const CompanionRow&, HpChange, int)> onHitPoints = {};
  bool viewerOwns = false;
  std::optional<QString> addRefusal = std::nullopt;
};

// The Known forms section: what the page builds it from.
struct SheetKnownForms {
  QString characterName;
  std::vector<KnownFormRow> rows;
  bool viewerIsGm = false;
  std::optional<rules::FormRules> rules = std::nullopt;
  CompanionPortraitPicture picture = {};
  std::function<void(const KnownFormRow&)> onOpen = {};
  // Editors only.
  std::function<void()> onAdd = {};
  std::function<void(const KnownFormRow&)> onRemove = {};
};

// Whether the Known forms section shows: the rules have a row at the character's level, or a form is known.
bool showsKnownForms(const std::optional<rules::FormRules>& rules, std::size_t known);

class SheetCompanionsPage : public QWidget {
  Q_OBJECT

 public:
  explicit SheetCompanionsPage(QWidget* parent = nullptr);

  void setInputs(SheetCompanions companions, std::optional<SheetKnownForms> forms);
  int builds() const { return _builds; }
  // A watch kept as long as the page (its wiring's, of what the rows also look things up in).
  void keepWatch(platform::Subscription watch) { _watch = std::move(watch); }
  bool keepsWatch() const { return _watch.isActive(); }

 private:
  void rebuild();
  QWidget* companionRow(std::size_t index);
  QWidget* formRow(std::size_t index);
  QWidget* hitPoints(std::size_t index, QWidget* parent);

  SheetCompanions _companions;
  std::optional<SheetKnownForms> _forms;
  QString _signature;
  QVBoxLayout* _column = nullptr;
  QWidget* _content = nullptr;
  int _builds = 0;
  platform::Subscription _watch;
};

}  // namespace app::characters
