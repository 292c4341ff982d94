#pragma once
// The character builder: a full title page that builds a character step by step from its home's content
// library, or continues a draft or edits a finished one. It holds the character's choices as a build and
// derives the sheet, the steps and the gaps again on every change; the frame and the step pages are views
// over them. A new character is stored as a draft on forward moves once it has a class, finished through the
// gaps dialog and then shown on its sheet (roster) or left; a finished one is stored only by "Save", and
// leaving it with changes asks first. Every pop of the page goes through `close`.
//
//   Route* route = CharacterWizardScreen::open(this, container, CharacterHome::inRoster());
//   CharacterWizardScreen::open(this, container, home, {.character = draft, .step = rules::BuildStep::feats});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/build_steps.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"

class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleSelect;
class BrindleToggleRow;
class Route;
}  // namespace app

namespace app::characters {

class AbilitiesStep;
class BuilderSummary;
class CharactersController;
class AboutStep;
class ChoiceStep;
class ClassCard;
class EquipmentStep;
class FeatsStep;
class SkillsStep;
class SpellsTab;
class StepPickers;
class TokenImagePicker;
class WizardFrame;

struct WizardOpenOptions {
  // The draft to continue or the character to edit; none builds a new one.
  std::optional<Character> character = std::nullopt;
  std::optional<rules::BuildStep> step = std::nullopt;
};

class CharacterWizardScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int aloneWidth = 480;
  static constexpr int aloneHeight = 200;

  CharacterWizardScreen(platform::ProviderContainer& container, CharacterHome home, WizardOpenOptions options = {},
                        QWidget* parent = nullptr);
  ~CharacterWizardScreen() override;

  // Pushes the builder as a title page over `context`'s page stack; null without one. Its result completes
  // when the builder is popped or replaced.
  static Route* open(QWidget* context, platform::ProviderContainer& container, CharacterHome home,
                     WizardOpenOptions options = {});

  bool editing() const;
  bool changed() const;
  bool isSaving() const { return _saving; }
  rules::BuildStep step() const { return _step; }
  const std::set<rules::BuildStep>& reached() const { return _reached; }
  const rules::CharacterBuild& build() const { return _build; }
  const std::optional<Character>& saved() const { return _saved; }
  const QString& name() const { return _name; }
  const std::optional<QString>& ownerId() const { return _ownerId; }
  const std::optional<QString>& tokenImageId() const { return _tokenImageId; }
  // Why rolling scores is impossible now ("Choose a class first."), or none.
  std::optional<QString> rollUnavailable() const;
  // The frame once the library has loaded; none while the small panel shows.
  WizardFrame* frame() const;

  // The flow's operations, as the frame's buttons call them.
  QCoro::Task<> go(rules::BuildStep target);
  QCoro::Task<bool> saveDraft();
  QCoro::Task<> finish();
  QCoro::Task<> close();
  QCoro::Task<> rollScores();
  // Adds a carried item picked from the library (or made in the item editor).
  QCoro::Task<> addItem();
  QCoro::Task<std::optional<rules::ContentEntry>> createItem(std::optional<rules::ItemCategory> category);
  QCoro::Task<std::optional<rules::ContentEntry>> createSpell(std::optional<std::string> classKey);
  // The one way a step changes the build.
  void update(rules::CharacterBuild build);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The library the home reads, as last loaded; the owner's view of it.
  std::optional<rules::ContentLibrary> forOwner() const;
  void watchLibrary();
  void libraryChanged();
  void showAlone(QWidget* child);
  void rebuild();
  rules::CharacterBuild toSave(const rules::ContentLibrary& library) const;
  void leave();
  void runTask(QCoro::Task<> task, const char* what);
  platform::Subscription watchHomeLibrary(std::function<void()> onChange);
  std::optional<rules::ContentLibrary> homeLibraryNow() const;
  QCoro::Task<rules::ContentLibrary> freshLibrary(bool invalidate);
  CharactersController& controller() const;

  // The step pages (wizard_step_pages.cpp).
  QWidget* body(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  // The parts of the class step that stay from one rebuild to the next: the cards, the "Add a class" menu,
  // the hit point switch and the class decisions, in a column the page or the overview holds.
  struct ClassParts {
    QPointer<QWidget> root;
    QVBoxLayout* cardsColumn = nullptr;
    std::vector<QPointer<ClassCard>> cards;
    std::vector<std::string> cardIds;
    QVBoxLayout* menuColumn = nullptr;
    QPointer<QWidget> menu;
    QPointer<QWidget> switchHolder;
    QPointer<BrindleToggleRow> hitPoints;
    QPointer<StepPickers> pickers;
  };
  using CustomEntryPicked = std::function<void(const rules::ContentEntry& entry, const rules::ContentLibrary& fresh)>;
  QWidget* makeClassParts(bool heading);
  void refreshClassParts(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet, bool multi);
  QWidget* classStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  QWidget* addClassMenu(const rules::ContentLibrary& lib);
  void pickClass(const std::string& id, const rules::ContentLibrary& library);
  QWidget* speciesStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  void pickSpecies(const std::string& id);
  QWidget* backgroundStep(const rules::ContentLibrary& lib);
  void pickBackground(const std::string& id, const rules::ContentLibrary& library);
  QWidget* abilitiesStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  QWidget* featsStep(const rules::CharacterSheet& sheet);
  QWidget* skillsStep(const rules::CharacterSheet& sheet);
  QWidget* spellsStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  QWidget* equipmentStep(const rules::ContentLibrary& lib, const rules::CharacterSheet& sheet);
  QWidget* aboutStep(const rules::CharacterSheet& sheet);
  QWidget* identity();
  void refreshIdentity();
  void choose(const std::string& key, std::vector<std::string> picks);
  bool canCreate(rules::ContentKind kind) const;
  QCoro::Task<> createCustom(rules::ContentKind kind, CustomEntryPicked then, std::optional<base::Json> newData,
                             std::optional<std::string> parentId);
  void startCustom(rules::ContentKind kind, CustomEntryPicked then, std::optional<base::Json> newData = std::nullopt,
                   std::optional<std::string> parentId = std::nullopt);

  platform::ProviderContainer& _container;
  CharacterHome _home;
  std::optional<Character> _character;
  std::optional<rules::BuildStep> _givenStep;

  std::optional<Character> _saved;
  QString _name;
  std::optional<QString> _ownerId;
  rules::CharacterBuild _build;
  std::optional<QString> _tokenImageId;
  rules::BuildStep _step = rules::BuildStep::characterClass;
  std::set<rules::BuildStep> _reached;
  bool _placed = false;
  bool _saving = false;
  OwnLeave _leave;

  std::optional<rules::ContentLibrary> _library;  // the home's, as last loaded
  platform::Subscription _listWatch;
  platform::Subscription _libraryWatch;
  platform::Subscription _membersWatch;
  QVBoxLayout* _column;
  QPointer<QWidget> _alone;
  QPointer<WizardFrame> _frame;
  QPointer<BuilderSummary> _summary;

  // The page on show, kept while its step and shape stay so its fields keep their text and focus.
  QString _bodyShape;
  QPointer<QWidget> _body;
  std::unique_ptr<ClassParts> _classParts;
  QPointer<ChoiceStep> _choice;
  QPointer<AbilitiesStep> _abilities;
  QPointer<FeatsStep> _feats;
  QPointer<SkillsStep> _skills;
  QPointer<SpellsTab> _spells;
  QPointer<EquipmentStep> _equipment;
  QPointer<AboutStep> _about;
  QPointer<QWidget> _identity;
  QPointer<QLineEdit> _nameField;
  QPointer<BrindleSelect> _playedBy;
  QStringList _playedByShown;  // the owner, then each member's id and name, as last set
  QPointer<TokenImagePicker> _tokenPicker;
};

}  // namespace app::characters
