#pragma once
// The monster editor: one page with the monster drawn as a live stat block on the left and, on the right, the
// About panel (what it still needs, its NPC flag, portrait, GM's notes and the numbers typed over) or the
// inspector of the part or entry picked on the stat block. The page owns the `MonsterDraft` and the working
// name; the part editors change the draft's data in place and report it, and the page works the draft out
// and refreshes the stat block and the side panel in place. Nothing reaches the service until "Finish" or
// "Save"; Esc puts back what was changed since the current pick was opened.
//
//   std::optional<rules::ContentEntry> made =
//       co_await MonsterEditorScreen::open(this, container, scope, std::nullopt, std::nullopt);  // asks first
//
// The data that leaves the page (create, save, the unsaved-change question, Edit as JSON) is the draft's
// `writtenData()`: the draft's identity marks stay inside the page.
#include <qcoro/qcorotask.h>

#include <QColor>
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
#include "vtt_app/content_editors/monster_editor/monster_parts.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/sheet/content_library.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleIconButton;
class BrindleMenuButton;
class BrindleToggleRow;
}  // namespace app

namespace app::characters {
class TokenImagePicker;
}

namespace app::content_editors {

class MonsterPage;
class MonsterPartEditor;
class MonsterTextField;

// One row of the About panel that opens a pick: a gap or a typed-over number.
struct MonsterAboutLine {
  QString text;
  std::optional<MonsterPick> opens;
  friend bool operator==(const MonsterAboutLine&, const MonsterAboutLine&) = default;
};

// What the About panel shows, worked out from the draft and the name.
struct MonsterAboutState {
  std::vector<MonsterAboutLine> gaps;
  // Each with its label (the row's key) and its number.
  struct Typed {
    MonsterAboutLine line;
    QString label;
    rules::MonsterNumber number;
    friend bool operator==(const Typed&, const Typed&) = default;
  };
  std::vector<Typed> typed;
  bool npc = false;
  std::optional<QString> imageId;
  QString notes;
  QString proficiency;
};

// What the side panels share: the muted colour of their notes, a wrapped note in it, and emptying a column of
// rows (each view leaves the page at once and is deleted after the event under way, which may be its own press).
inline const QColor kMonsterMuted = QColor::fromRgba(0xFFB3A893);
QLabel* monsterMutedLabel(const QString& text, QWidget* parent);
void retireMonsterView(QWidget* widget);
void clearMonsterRows(QVBoxLayout* rows);

struct MonsterAboutCallbacks {
  std::function<void(const std::optional<MonsterPick>&)> open;
  std::function<void(bool)> setNpc;
  std::function<void(std::optional<QString>)> setImage;
  std::function<void(const QString&)> setNotes;
  std::function<void(const rules::MonsterNumber&)> reset;
};

// The side panel with nothing picked ("monster-about"); refreshed in place, its rows rebuilt only when their
// texts change.
class MonsterAboutPanel final : public QWidget {
  Q_OBJECT

 public:
  // `portraitCampaign`: the campaign whose token images the portrait comes from; none for the user's homebrew.
  MonsterAboutPanel(platform::ProviderContainer& container, std::optional<QString> portraitCampaign,
                    MonsterAboutCallbacks callbacks, QWidget* parent = nullptr);

  void refresh(const MonsterAboutState& state);
  const MonsterAboutState& state() const { return _state; }

 private:
  void fillGaps();
  void fillTyped();

  MonsterAboutCallbacks _callbacks;
  MonsterAboutState _state;
  bool _filled = false;
  QWidget* _gapsBlock;
  QVBoxLayout* _gapRows;
  BrindleToggleRow* _npc;
  characters::TokenImagePicker* _portrait;
  MonsterTextField* _notes;
  QLabel* _proficiency;
  QLabel* _typedIntro;
  QVBoxLayout* _typedRows;
};

struct MonsterInspectorCallbacks {
  std::function<void(int)> move;  // to the given index, keeping the pick
  std::function<void()> duplicate;
  std::function<void()> remove;
  std::function<void()> done;
};

// The side panel with a part or an entry picked ("monster-inspector"): its title and context line, the
// entry's operations, the part's editor, and "Done".
class MonsterInspector final : public QWidget {
  Q_OBJECT

 public:
  // Takes `editor`.
  MonsterInspector(const MonsterPick& pick, QWidget* editor, MonsterInspectorCallbacks callbacks,
                   QWidget* parent = nullptr);

  // The title, the context line and, for an entry, its place among `count`.
  void setHeader(const QString& title, const QString& context, int count);
  QWidget* editor() const { return _editor; }
  const QString& title() const { return _titleText; }
  QString contextLine() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elideTitle();

  MonsterPick _pick;
  MonsterInspectorCallbacks _callbacks;
  QString _titleText;
  QLabel* _title;
  QLabel* _context;
  BrindleIconButton* _up = nullptr;
  BrindleIconButton* _down = nullptr;
  QWidget* _editor;
};

// The page. Public reading is for the tests and the benchmark.
class MonsterEditorScreenState final : public QWidget {
  Q_OBJECT

 public:
  // `entry`: the stored monster being edited, none for a new one; `initialData`: what it starts from (the
  // entry's data when editing); `startLabel`: the library monster a new one was copied from, or "".
  MonsterEditorScreenState(platform::ProviderContainer& container, ContentScope scope,
                           std::optional<rules::ContentEntry> entry, base::Json initialData, QString startLabel,
                           QWidget* parent = nullptr);
  ~MonsterEditorScreenState() override;

  rules::MonsterDraft& draft() { return *_draft; }
  const QString& name() const { return _name; }
  const std::optional<MonsterPick>& picked() const { return _picked; }
  int generation() const { return _generation; }
  const std::optional<QString>& error() const { return _error; }
  bool isSaving() const { return _saving; }
  bool isEditing() const { return _entry.has_value(); }
  // Whether the name or the data differs from what the page opened with.
  bool changed() const;
  // What the page closed with; none until it stored.
  const std::optional<rules::ContentEntry>& stored() const { return *_stored; }
  // Shared with `open`, which outlives the page.
  std::shared_ptr<std::optional<rules::ContentEntry>> storedHandle() const { return _stored; }
  bool mayLeave() const { return _leaving; }

  MonsterPage* statBlock() const;
  MonsterAboutPanel* about() const { return _about; }
  MonsterInspector* inspector() const { return _inspector; }
  MonsterPartEditor* partEditor() const;

  // The page's own sequences, as the buttons and keys run them.
  void openPart(const std::optional<MonsterPick>& pick);
  void closePart() { openPart(std::nullopt); }
  void changedData();
  void escape();
  QCoro::Task<> save();
  QCoro::Task<> leave();
  QCoro::Task<> editJson();

  // The inspector's title and context line of a pick.
  QString title(const MonsterPick& pick);
  QString contextLine(const MonsterPick& pick);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::string snapshot() const;
  std::optional<rules::MonsterData> monster() const;
  base::Json& entries(rules::MonsterSection section);
  void revert();
  // A new draft on `data`, in a new generation.
  void replaceDraft(base::Json data);
  void rename(const QString& name);
  void addEntry(rules::MonsterSection section);
  void duplicateEntry(const MonsterEntryRef& reference);
  void moveEntry(const MonsterEntryRef& reference, int to, bool keep = false);
  void removeEntry(const MonsterEntryRef& reference);
  std::optional<MonsterPick> partOf(const rules::MonsterNumber& number);
  std::optional<MonsterEntryRef> entryOf(const std::function<bool(const base::Json&)>& test);
  MonsterAboutState aboutState();
  MonsterPartContext partContext();
  std::optional<QString> portraitCampaign() const;

  void rebuild();
  void refreshHeader();
  void refreshBody();
  void refreshSide();
  void refreshFoot();
  void libraryChanged();
  void placePanel();
  void finishLeaving();
  void runTask(QCoro::Task<> task, const char* what);

  platform::ProviderContainer& _container;
  ContentScope _scope;
  std::optional<rules::ContentEntry> _entry;
  QString _startLabel;
  std::unique_ptr<rules::MonsterDraft> _draft;
  QString _name;
  std::string _start;
  std::optional<MonsterPick> _picked;
  std::optional<std::string> _before;
  int _generation = 0;
  std::optional<QString> _error;
  bool _saving = false;
  bool _leaving = false;
  std::shared_ptr<std::optional<rules::ContentEntry>> _stored = std::make_shared<std::optional<rules::ContentEntry>>();

  platform::Subscription _listWatch;
  platform::Subscription _libraryWatch;
  rules::ContentLibrary _library;
  std::vector<QString> _conditions;

  QWidget* _bed;
  QWidget* _settle;
  QWidget* _panel;
  QLabel* _caption;
  BrindleMenuButton* _more;
  BrindleIconButton* _close;
  QWidget* _bodyRow;
  QScrollArea* _area = nullptr;
  QHBoxLayout* _row;
  QWidget* _side = nullptr;
  QPointer<MonsterPage> _statBlock;
  QPointer<QLabel> _unreadable;
  QPointer<MonsterAboutPanel> _about;
  QPointer<MonsterInspector> _inspector;
  QPointer<MonsterPartEditor> _partEditor;
  int _areaGeneration = -1;
  QString _sideKey;
  QWidget* _errorIcon;
  QLabel* _errorLine;
  BrindleButton* _cancel;
  BrindleButton* _primary;
};

class MonsterEditorScreen {
 public:
  // Starts from the entry's data, else `initialData`, else asks where to start (none, and nothing pushed,
  // when that is dismissed); completes with the created or saved entry, or none when left unsaved.
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope,
                                                              std::optional<rules::ContentEntry> entry,
                                                              std::optional<base::Json> initialData);
  // The editor on a stored monster known by its summary, as the scope's library holds it; what it completes
  // with is not needed, the library follows the save. Nothing opens when the library has no such monster.
  static QCoro::Task<> edit(QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                            rules::ContentSummary entry);
  // Pushes a page made already; what `open` does after the start.
  static QCoro::Task<std::optional<rules::ContentEntry>> push(QWidget* context,
                                                              std::unique_ptr<MonsterEditorScreenState> page);
  // The panel's size in the available size: less 48 each way, at most 1280 by 940, at least 420 high.
  static QSize panelSize(QSize available);
};

}  // namespace app::content_editors
