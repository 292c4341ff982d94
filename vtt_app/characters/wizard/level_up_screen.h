#pragma once
// Taking one stored character up by exactly one level: a full title page in the wizard frame that loads the
// character's library, levels the last class at once and walks through the class, the hit points, what the
// level brings, its subclass, improvement, new choices and spells, and a review. It edits a copy of the stored
// build and saves the whole character once, on Finish; leaving before that drops the level (after asking,
// once a level has been made). Every pop of the page goes through `close`.
//
//   LevelUpScreen::open(this, container, home, character);
//
// The before sheet is derived once per library object; the new sheet, the changes and the gaps again on every
// rebuild (derivation is pure, so nothing else needs invalidating).
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/sheet/build_steps.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/decision.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/level_up.h"
namespace app::characters {
// The slot counts that changed; the member's name is a Qt keyword, so the app reads it through these.
inline const std::map<int, std::pair<int, int>>& levelUpSlots(const rules::LevelUpChanges& changes) { return changes.slots; }
inline std::map<int, std::pair<int, int>>& levelUpSlots(rules::LevelUpChanges& changes) { return changes.slots; }
}  // namespace app::characters
#pragma pop_macro("slots")

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class KeyedRows;
class Route;
}  // namespace app

namespace app::characters {

class ChoiceStep;
class FeatsStep;
class NumberField;
class SpellsTab;
class StepPickers;
class WizardFrame;

// Draws a hit die: a whole number from 1 to `sides`. The app's ordinary random source; tests choose it.
struct HitDieRoller {
  std::function<int(int sides)> roll = nullptr;
};
extern const platform::Provider<HitDieRoller> hitDieRollerProvider;

// "Wizard: 1 more cantrip, 2 more prepared · Level 3 slots: 0 → 2".
QString levelUpSpellNews(const rules::LevelUpChanges& changes);

class LevelUpScreen : public QWidget {
  Q_OBJECT

 public:
  LevelUpScreen(platform::ProviderContainer& container, CharacterHome home, Character character, QWidget* parent = nullptr);
  ~LevelUpScreen() override;

  // Pushes the page as a title page over `context`'s page stack; null without one. The route's result
  // completes when the page closes.
  static Route* open(QWidget* context, platform::ProviderContainer& container, CharacterHome home, Character character);

  // The frame once the library has loaded.
  WizardFrame* frame() const;
  rules::LevelUpStep step() const { return _step; }
  // The steps offered now, in order.
  const std::vector<rules::LevelUpStep>& steps() const { return _steps; }
  const std::optional<rules::CharacterBuild>& newBuild() const { return _newBuild; }
  const std::optional<std::string>& classId() const { return _classId; }
  std::optional<int> roll() const { return _roll; }
  const std::set<std::string>& resets() const { return _resets; }
  bool isSaving() const { return _saving; }
  // How often the before sheet was derived.
  int beforeDerivations() const { return _beforeDerivations; }

  // The screen's operations, as its pages call them.
  void go(rules::LevelUpStep step);
  void pickClass(const std::string& classId);
  void setRoll(std::optional<int> value);
  void setSubclass(const std::string& subclassId);
  void choose(const std::string& key, std::vector<std::string> picks);
  void update(rules::CharacterBuild build);
  void toggleReset(const std::string& key);
  QCoro::Task<> finish();
  QCoro::Task<> close();
  // Builds the wizard again from the library last loaded.
  void rebuild();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What one rebuild derives.
  struct Derived {
    rules::ContentLibrary library;
    rules::CharacterSheet before;
    rules::CharacterSheet after;
    rules::LevelUpChanges changes;
    std::optional<rules::SheetClass> levelled;
    std::vector<rules::BuildGap> gaps;
  };

  void libraryChanged();
  void showAlone(QWidget* child);
  std::optional<rules::ContentLibrary> libraryNow() const;
  rules::CharacterBuild levelled(const std::string& classId) const;
  rules::TableRules rulesOf(const rules::CharacterBuild& build) const;
  bool rollsHitPoints(const rules::CharacterBuild& build) const;
  std::optional<int> hitDie(const std::string& classId) const;
  std::vector<rules::LevelUpStep> stepsFor(const Derived& derived) const;
  bool missing(rules::LevelUpStep step, const Derived& derived) const;
  QWidget* summary(const Derived& derived);
  void leave();
  void runTask(QCoro::Task<> task, const char* what);
  QCoro::Task<std::optional<rules::ContentLibrary>> freshLibrary();
  QCoro::Task<> createFeat(rules::Decision decision, int level);
  QCoro::Task<> createSubclass(std::string classId);
  QCoro::Task<std::optional<rules::ContentEntry>> createSpell(std::optional<std::string> classKey);
  QCoro::Task<std::optional<rules::ContentEntry>> openEditor(rules::ContentKind kind, std::optional<std::string> parentId,
                                                             std::optional<base::Json> newData);

  // The step pages (level_up_pages.cpp).
  QWidget* body(const Derived& derived);
  QWidget* classPage(const Derived& derived);
  QWidget* hitPointsPage(const Derived& derived);
  QWidget* whatsNewPage(const Derived& derived);
  QWidget* subclassPage(const Derived& derived);
  QWidget* improvementPage(const Derived& derived);
  QWidget* choicesPage(const Derived& derived);
  QWidget* spellsPage(const Derived& derived);
  QWidget* reviewPage(const Derived& derived);
  void addSetByHand(KeyedRows& rows, const rules::CharacterSheet& sheet);
  // A page of keyed rows: a step page around a column whose rows stay while what they show stays.
  KeyedRows& keyedColumn(const QString& key, int spacing);

  platform::ProviderContainer& _container;
  CharacterHome _home;
  Character _character;

  std::optional<std::string> _classId;
  bool _classIdRead = false;
  std::optional<rules::CharacterBuild> _newBuild;
  std::optional<int> _roll;
  rules::LevelUpStep _step = rules::LevelUpStep::characterClass;
  std::set<std::string> _resets;
  std::optional<std::pair<rules::ContentLibrary, rules::CharacterSheet>> _before;
  bool _saving = false;
  OwnLeave _leave;
  std::optional<rules::ContentLibrary> _library;
  int _beforeDerivations = 0;
  std::vector<rules::LevelUpStep> _steps;

  platform::Subscription _listWatch;
  platform::Subscription _libraryWatch;
  QVBoxLayout* _column;
  QPointer<QWidget> _alone;
  QPointer<WizardFrame> _frame;
  QPointer<QWidget> _summary;
  QPointer<QLabel> _summaryName;
  QPointer<QLabel> _summaryLevel;
  QPointer<QLabel> _summaryHp;

  // The page on show, kept while its step and shape stay so its fields keep their text and focus.
  QString _bodyShape;
  QPointer<QWidget> _body;
  QPointer<QWidget> _rows;
  std::unique_ptr<KeyedRows> _keyed;
  QPointer<NumberField> _rollField;
  QPointer<QLabel> _hpLead;
  QPointer<QLabel> _hpRule;
  QPointer<BrindleButton> _rollButton;
  QPointer<QLabel> _hpNote;
  QPointer<ChoiceStep> _subclass;
  QPointer<FeatsStep> _feats;
  QPointer<StepPickers> _pickers;
  QPointer<SpellsTab> _spells;
  QPointer<QLabel> _spellNews;
};

}  // namespace app::characters
