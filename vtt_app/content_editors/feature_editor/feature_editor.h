#pragma once
// The dialog in which a character's owner (or the campaign's GM) edits one feature of the character: its own
// copy of a class, subclass, species or feat feature (saving makes or updates the copy, which can be reset to
// the library's), a custom feature, or a new custom feature. It shows in the wizard frame's popup form with
// the pages "Text", "Effects" and, for a copy, "Review"; an outside click does not close it, and Cancel, the
// close button and Esc ask before dropping changes. The fields are filled once, when the character and the
// library have loaded, and never refilled; a feature or character that disappears meanwhile closes it.
//
//   platform::detach(FeatureEditor::open(sheet, container, home, {.characterId = id, .customId = rowId}),
//                    "Editing a feature", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content_editors/feature_editor/feature_fields.h"
#include "vtt_app/content_editors/sheet_row_editing.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/custom_feature.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace app {
class BrindleButton;
class PanelProblem;
namespace characters {
class SheetFormField;
}  // namespace characters
}  // namespace app

namespace app::content_editors {

class ModifierList;

// Where a copied feature comes from now: the entry that gives it to the character (the library's, or the
// character's own copy), the feature's stored map there, and the library's entry of the same key (for a copy,
// the shared entry it was made from), which may be missing.
struct FeatureSource {
  rules::ContentEntry providing;
  base::Json feature;
  std::optional<rules::ContentEntry> library;

  bool own() const { return providing.characterId().has_value(); }
};

class FeatureEditor : public QWidget {
  Q_OBJECT

 public:
  // Shows the editor over `context` and completes once it has closed. Toasts after closing go to `context`
  // while it is still shown.
  static QCoro::Task<> open(QWidget* context, platform::ProviderContainer& container, characters::CharacterHome home,
                            characters::SheetFeatureEdit edit);

  FeatureEditor(QWidget* opener, platform::ProviderContainer& container, characters::CharacterHome home,
                characters::SheetFeatureEdit edit, QWidget* parent = nullptr);
  ~FeatureEditor() override;

  // As large as the dialog's place allows: the frame centres its own panel.
  QSize sizeHint() const override { return {4000, 4000}; }

  characters::WizardFrame* frame() const { return _frame; }
  int step() const { return _step; }
  bool adding() const { return !_edit.customId && !_edit.sourceId; }
  bool copying() const { return _edit.sourceId.has_value(); }
  // The fields differ from those filled in.
  bool changed() const;
  FeatureFields fields() const;
  const std::optional<QString>& problem() const { return _problem; }
  // The review page's lines as they stand now (copying only).
  const QStringList& reviewLines() const { return _reviewLines; }

  void goTo(int step);
  void save();
  void cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Texts;
  void watch();
  void rebuild();
  std::optional<FeatureSource> findSource(const rules::CharacterBuild& build, const rules::ContentLibrary& library);
  void load(const FeatureFields& fields);
  Texts texts() const;
  QWidget* body(const Texts& texts);
  QWidget* textPage();
  QWidget* effectsPage();
  QWidget* reviewPage();
  void refreshReview(const Texts& texts);
  QWidget* leadingButton(const Texts& texts);
  void touched();
  QCoro::Task<> run();
  void reset();
  void remove();
  void close();
  void goneWhileOpen(bool characterGone);

  SheetRowEditorLife _life;
  platform::ProviderContainer& _container;
  characters::CharacterHome _home;
  characters::SheetFeatureEdit _edit;

  // What is shown: the character and the library as its owner sees it.
  std::optional<characters::Character> _character;
  std::optional<rules::ContentLibrary> _library;
  std::optional<rules::ContentLibrary> _rankedFrom;
  std::string _rankedOwner;
  std::optional<rules::CustomFeature> _custom;

  // The edited fields: the effects list is edited in place by the modifier list.
  QString _name;
  QString _description;
  base::Json _effects = base::Json::array();
  std::optional<std::string> _snapshot;

  // Copying: what the source entry is, learnt on first use, and the source found last.
  bool _sourceLooked = false;
  std::optional<rules::ContentKind> _kind;
  std::string _originalKey;
  std::optional<FeatureSource> _source;
  QStringList _reviewLines;

  int _step = 0;
  bool _saving = false;
  std::optional<QString> _problem;

  QProgressBar* _progress = nullptr;
  QPointer<characters::WizardFrame> _frame;
  QPointer<QWidget> _body;
  int _bodyStep = -1;
  QPointer<PanelProblem> _problemLine;
  QPointer<QVBoxLayout> _reviewColumn;
  QPointer<QLabel> _copyLine;
  QStringList _shownReview;
  QPointer<characters::SheetFormField> _nameField;
  QPointer<ModifierList> _modifiers;
  QPointer<QLabel> _summary;
  QPointer<BrindleButton> _leading;
  QString _leadingKey;
  QPointer<BrindleButton> _cancel;
};

}  // namespace app::content_editors
