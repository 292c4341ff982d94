#pragma once
// The subclass editor: the content wizard screen over a `SubclassRulesController`, in four steps (basics,
// spellcasting, features, review). The subclass belongs to a class picked on its first step and looked up in
// the scope's library on every rebuild: the class's subclass level starts the features timeline, its own
// features and counters stand beside the subclass's, and a class that casts spells leaves the spellcasting
// step out unless the subclass already has a block of its own. It stores the subclass with its parent id
// and new features keyed, and completes with the stored entry, or none when closed unsaved.
//
//   std::optional<rules::ContentEntry> made =
//       co_await SubclassWizardScreen::open(this, container, scope, std::nullopt, data, classId);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/subclass_wizard/subclass_json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;

namespace app {
class BrindleSelect;
}

namespace app::content_editors {

class FeaturesPanes;
class SpellField;
class SpellTextBox;
class SummaryTitle;
struct ModifierContext;

// Opens the spell editor over `context` on a new spell's data in the subclass's scope; the stored spell, or none.
using SubclassSpellOpener =
    std::function<QCoro::Task<std::optional<rules::ContentEntry>>(QWidget* context, base::Json data)>;

class SubclassRulesController final : public RulesController<SubclassStep> {
  Q_OBJECT

 public:
  SubclassRulesController(const base::Json& data, QString name, std::optional<std::string> parentId,
                          QObject* parent = nullptr);

  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  rules::JsonIdentitySet& added() { return _added; }
  std::optional<std::string> parentId() const override { return _parentId; }
  // Stores the class the subclass belongs to and notifies; the data stays as it is.
  void setParentId(std::string id);
  std::optional<base::Json>& stashedCasting() { return _stashedCasting; }
  std::vector<base::Json>& stashedColumns() { return _stashedColumns; }
  // Spellcasting off (the block and its count columns put aside) or on (brought back, or a third caster
  // on Intelligence with the preset counts from `level`), then notifies.
  void setCasting(bool on, int level);

  // The library every lookup of the parent class uses, as the screen has it.
  void useLibrary(const rules::ContentLibrary& library) { _library = library; }
  // The stored subclass's id, left out of its class's other subclasses; none for a new one.
  void setEditedId(std::optional<std::string> id) { _editedId = std::move(id); }
  void setSpellOpener(SubclassSpellOpener open) { _openSpell = std::move(open); }

  // The parent class's entry in the library; null without an id, or when the library does not know it.
  const rules::ContentEntry* parentClass() const;
  // The parent class's subclass level; 1 without a known class.
  int subclassLevel() const;
  ModifierContext modifierContext(const rules::ContentLibrary& library, QPointer<QWidget> context) const;

  std::vector<RulesStep<SubclassStep>> steps() const override;
  QWidget* page(SubclassStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(SubclassStep step) const override;
  QString explainer(SubclassStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  std::vector<RulesGap> gaps() const override;
  std::vector<SubclassGap> subclassGapList() const;
  // A copy with the table ordered ("table" left out when empty) and the added features keyed.
  base::Json saved() const override;
  // Of {"name", "parent", "data"}.
  std::string snapshot() const override;

 protected:
  // Edit as JSON starts the editing afresh: nothing counts as added and the stashes are dropped.
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::subclass; }

 private:
  QWidget* featuresPage();
  void keep(QWidget* page, SubclassStep step);

  base::Json _data;
  rules::JsonIdentitySet _added;
  std::optional<std::string> _parentId;
  std::optional<base::Json> _stashedCasting;
  std::vector<base::Json> _stashedColumns;
  std::optional<std::string> _editedId;
  SubclassSpellOpener _openSpell;
  rules::ContentLibrary _library;
  rules::JsonIdentity _featureSelection = 0;
  // The features page outlives a new library alone: a modifier waiting for a spell made on the spot writes
  // into the page that asked for it, which then takes the library's new context.
  QPointer<QWidget> _keptPage;
  SubclassStep _keptStep = SubclassStep::basics;
  int _keptRevision = -1;
  std::optional<std::string> _keptParent;
  std::optional<rules::ContentLibrary> _pendingLibrary;
};

struct SubclassBasicsStepOptions {
  QString name = {};
  base::Json* data = nullptr;  // the host's, outliving the step
  std::optional<std::string> parentId = std::nullopt;
  // The library's classes, by name.
  std::vector<const rules::ContentEntry*> classes = {};
  std::function<void(const QString&)> onName = nullptr;
  std::function<void(const std::string&)> onClass = nullptr;
  std::function<void()> onChanged = nullptr;
};

// The class the subclass belongs to, its name and description.
class SubclassBasicsStep : public QWidget {
  Q_OBJECT

 public:
  explicit SubclassBasicsStep(SubclassBasicsStepOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name, const std::optional<std::string>& parentId);
  BrindleSelect* classSelect() const { return _class; }

 private:
  SubclassBasicsStepOptions _options;
  BrindleSelect* _class;
  QLabel* _classNote;
  SpellField* _name;
  SpellTextBox* _description;
};

// What is still missing, each row going to its step, then the subclass as level-up shows it; a preview that
// can't be made says so.
class SubclassReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit SubclassReviewStep(std::function<void(SubclassStep)> goTo, QWidget* parent = nullptr);

  void show(const std::optional<rules::ContentEntry>& preview, int fromLevel, const std::vector<SubclassGap>& gaps);

 private:
  std::function<void(SubclassStep)> _goTo;
  QWidget* _body = nullptr;
};

// The subclass in the rail: its name, its class and level, what spells it adds and how many features.
class SubclassSummary : public QWidget {
  Q_OBJECT

 public:
  explicit SubclassSummary(QWidget* parent = nullptr);

  void refresh(const QString& name, const rules::ContentEntry* parentClass, const base::Json& data);
  QString text() const;

 private:
  SummaryTitle* _name;
  QLabel* _class;
  QLabel* _casting;
  QLabel* _features;
};

// The subclass's wizard: its texts and rules, and its model.
struct SubclassWizard {
  static RulesWizardColumn column();
  // `parentId`: a new subclass's class, none to pick it on the first step; an edited entry's own comes first.
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start,
                                                 std::optional<std::string> parentId = std::nullopt);
};
// `open(context, container, scope, entry, data)`: `entry` the stored subclass being edited, none for a new one.
using SubclassWizardScreen = KindWizardScreen<SubclassWizard>;

}  // namespace app::content_editors
