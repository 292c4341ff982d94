#pragma once
// The state of a class being edited, as the content wizard screen asks for it: the working copy of the data
// (`preparedClassData` of what the editor opened on), the name as typed, the features and options added
// since it opened, the six steps with their titles, pages and summary, and the class's gaps. What is stored
// is a copy with the proficiency bonus and slot columns worked out and the added features keyed; the working
// data never receives them, so a retried save gives the same keys.
//
//   ClassRulesController controller(data, entryName);
//   store(controller.saved());
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

class FeaturesPanes;
struct ModifierContext;

// Opens another kind's editor over `context` on new data in the class's scope; the stored entry, or none.
using ClassEntryOpener =
    std::function<QCoro::Task<std::optional<rules::ContentEntry>>(QWidget* context, base::Json data)>;

class ClassRulesController final : public RulesController<ClassStep> {
  Q_OBJECT

 public:
  ClassRulesController(const base::Json& data, QString name, QObject* parent = nullptr);

  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  // The features and options created since the editor opened; only these get keys when saving.
  rules::JsonIdentitySet& added() { return _added; }
  // The spellcasting block and spell count columns put aside while spellcasting is off.
  std::optional<base::Json>& stashedCasting() { return _stashedCasting; }
  std::vector<base::Json>& stashedColumns() { return _stashedColumns; }
  // Turns spellcasting off (putting the block and its count columns aside) or on (bringing them back, or
  // a full caster on Intelligence with its preset counts), then notifies.
  void setCasting(bool on);

  // The stored class's key; none for a new class.
  void setEditedKey(std::optional<std::string> key) { _key = std::move(key); }
  // The spell editor of the features' "new spell" and the item editor of the equipment step.
  void setOpeners(ClassEntryOpener spell, ClassEntryOpener item);
  // What the features' modifiers may refer to; `context` is the page new spells are made over.
  ModifierContext modifierContext(const rules::ContentLibrary& library, QPointer<QWidget> context) const;

  std::vector<RulesStep<ClassStep>> steps() const override;
  QWidget* page(ClassStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(ClassStep step) const override;
  QString explainer(ClassStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  // None of a class's gaps blocks saving; only its name does, which the screen checks.
  std::vector<RulesGap> gaps() const override;
  std::vector<ClassGap> classGapList() const;
  base::Json saved() const override;
  // Of the name as typed and the working data, as the editor opened and now.
  std::string snapshot() const override;

 protected:
  // Edit as JSON starts the editing afresh: nothing counts as added and the stashes are dropped.
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::characterClass; }

 private:
  void keep(QWidget* page, ClassStep step);
  // Gives the kept features page the library that came for it, unless a spell made on the spot has still
  // to write into the page as it is.
  void takePendingLibrary();

  base::Json _data;
  rules::JsonIdentitySet _added;
  std::optional<base::Json> _stashedCasting;
  std::vector<base::Json> _stashedColumns;
  std::optional<std::string> _key;
  ClassEntryOpener _openSpell;
  ClassEntryOpener _openItem;
  // The library the pages were made with, which they point into.
  rules::ContentLibrary _library;
  // The feature or counter selected on the features page, selected again when the page is made afresh.
  rules::JsonIdentity _featureSelection = 0;
  // The features and equipment pages outlive a new library: a modifier waiting for a spell made on the
  // spot, or a package for a new item, writes into the page that asked for it. The features take the
  // library's new context as it comes, or after that write when it comes first; never on the user's next
  // edit, which would remake the pane under their typing.
  QPointer<QWidget> _keptPage;
  QPointer<FeaturesPanes> _keptPanes;
  // How many spells made on the spot have not yet come back.
  std::shared_ptr<int> _spellsBeingMade = std::make_shared<int>(0);
  ClassStep _keptStep = ClassStep::basics;
  int _keptRevision = -1;
  std::optional<rules::ContentLibrary> _pendingLibrary;
};

}  // namespace app::content_editors
