#pragma once
// The dialog in which a character's owner (or the campaign's GM) edits one given row: a carried item, a known
// spell or a granted feat. Page 0 holds the fields that live on the character; for a character in a campaign
// the spell, item or feat editor's own steps follow, and saving them makes or updates the character's own
// copy of the entry. It shows in the wizard frame's popup form; an outside click does not close it, and Cancel,
// the close button and Esc ask before dropping changes. Changes made elsewhere while it is open show in the
// fields the user has not touched.
//
//   platform::detach(EntryEditor::open(sheet, container, id, rowId, home, SheetRowKind::item), "Editing a row", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/entry_editor/row_fields.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content_editors/sheet_row_editing.h"

class QProgressBar;

namespace app {
class BrindleButton;
namespace characters {
class OnCharacterStep;
}  // namespace characters
}  // namespace app

namespace app::content_editors {

class EntryRules;
class RulesControllerBase;

class EntryEditor : public QWidget {
  Q_OBJECT

 public:
  // Shows the editor over `context` and completes once it has closed. Toasts after closing go to `context`
  // while it is still shown.
  static QCoro::Task<> open(QWidget* context, platform::ProviderContainer& container, QString characterId,
                            QString entryId, characters::CharacterHome home, characters::SheetRowKind kind);

  EntryEditor(QWidget* opener, platform::ProviderContainer& container, QString characterId, QString entryId,
              characters::CharacterHome home, characters::SheetRowKind kind, QWidget* parent = nullptr);
  ~EntryEditor() override;

  QSize sizeHint() const override { return {4000, 4000}; }

  characters::WizardFrame* frame() const { return _frame; }
  int page() const { return _page; }
  int pageCount() const;
  bool changed() const;
  const std::optional<QString>& problem() const { return _problem; }
  const std::optional<characters::RowFields>& edited() const { return _edited; }
  // The rules side's controller; none for a roster character or a row whose entry is gone.
  RulesControllerBase* rulesController() const;
  // The differences block's lines as last told on the review step.
  const std::vector<std::string>& diffLines() const { return _diffLines; }

  void goTo(int page);
  void save();
  void cancel();
  void remove();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  bool fieldsChanged() const;
  bool rulesChanged() const;
  QString who() const;
  QString possessive() const;
  QWidget* pageBody(const characters::EditedRow& row);
  // The lines of the differences from the library's entry, the library side normalised once per entry.
  std::vector<std::string> differences(const characters::EditedRow& row);
  // Tells the differences in the review's block, in place.
  void showDiff(const characters::EditedRow& row);
  QCoro::Task<> run(characters::EditedRow row);
  void close();
  void goneWhileOpen(bool characterGone);
  // Whether this dialog's route is the top one of its stack.
  bool onTop() const;

  SheetRowEditorLife _life;
  platform::ProviderContainer& _container;
  QString _characterId;
  QString _entryId;
  characters::CharacterHome _home;
  characters::SheetRowKind _kind;

  std::optional<characters::Character> _character;
  std::optional<rules::ContentLibrary> _library;
  std::optional<characters::EditedRow> _row;
  std::optional<characters::RowFields> _base;
  std::optional<characters::RowFields> _edited;
  std::unique_ptr<EntryRules> _rules;
  std::string _rulesSnapshot;
  // The library entries' data in saved form, by entry id, for the differences.
  std::map<std::string, base::Json> _normal;
  std::vector<std::string> _diffLines;

  int _page = 0;
  bool _saving = false;
  std::optional<QString> _problem;

  QWidget* _loading = nullptr;
  QProgressBar* _progress = nullptr;
  QPointer<characters::WizardFrame> _frame;
  QPointer<QWidget> _body;
  QString _bodyKey;
  QPointer<characters::OnCharacterStep> _step;
  QPointer<QWidget> _diff;
  QPointer<QWidget> _summary;
  std::optional<rules::ContentLibrary> _summaryLibrary;
  QPointer<BrindleButton> _remove;
  QPointer<BrindleButton> _cancel;
};

}  // namespace app::content_editors
