#pragma once
// The GM's full-screen book editor for one campaign: the outline of chapters and sections on the left, the
// page of the selected one on the right, and a header with the book's title, the save status, "More" and
// "Close (Esc)". Structural edits go to the service through the book controller, which reloads the book;
// block bodies are the one thing the editor saves itself (`BookBodySaver`), 800 ms after the last change.
//
//   std::optional<QString> closedOn = co_await BookEditorScreen::open(this, container, campaignId, name, nodeId);
//
// Keys, on the whole page: Esc reverts the open block (else closes), Ctrl+S saves now, Ctrl+Up and Ctrl+Down
// step through the sections. Only the editor's own close pops it: it saves first and, after a failed save,
// asks before losing the change. While it is open it keeps the app from ending or signing out until its
// bodies are saved (`QuitGuards`).
//
// Keys of controls: the panel "book-editor", the status "book-save-state", the menu "book-editor-more" with
// "how-this-works", "book-editor-close", the empty page's "book-start-writing" and "book-start-sample", the
// problem panel's "book-editor-retry".
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/rich_text/book_link.h"
#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "platform/state/observable_value.h"
#include "table_state/shown_handouts.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book_pages/book_outline.h"
#include "vtt_app/book_pages/book_page.h"
#include "vtt_app/book_pages/extra_selection.h"
#include "vtt_app/handouts/handout.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_protocol/table_show.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace app {

class BookBodySaver;
class HandoutOutlineGroups;
class BrindleButton;
class BrindleIconButton;
class BrindleIconMark;
class BrindleMenuButton;
class PanelProblem;

// What the editor is given when it is opened from the live table: showing a handout to the players, putting a
// picture on the table, and the handouts shown now. Opened elsewhere it has none, and its handout pages say so.
struct BookEditorShowing {
  // Completes once the outcome is told; never fails.
  std::function<QCoro::Task<>(QWidget* context, Handout handout, bool shown)> setShown;
  // None once the service took it, else the problem (already told in a toast).
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, protocol::TableSourceDto source, QString title)>
      showOnTable;
  std::shared_ptr<const platform::ObservableValue<table_state::ShownHandouts>> shownHandouts;
};

// The header's save status: "Saving…", "Saved", or "Couldn't save:" with the service's detail and "Try again".
class BookSaveStatus final : public QWidget {
  Q_OBJECT

 public:
  explicit BookSaveStatus(QWidget* parent = nullptr);

  // Shows the saver's state; nothing is laid out again when it reads the same.
  void show(const BookBodySaver& saver);
  void setOnRetry(std::function<void()> onRetry) { _onRetry = std::move(onRetry); }
  // What it reads, the detail included.
  QString text() const;
  BrindleButton* retryButton() const { return _retry; }

 private:
  struct Shown {
    bool failed = false;
    bool saving = false;
    std::optional<QString> detail;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::optional<Shown> _shown;
  std::function<void()> _onRetry;
  BrindleIconMark* _icon = nullptr;
  QLabel* _label = nullptr;
  QLabel* _detail = nullptr;
  BrindleButton* _retry = nullptr;
};

// The page. Public reading and operations are for the tests and the benchmark.
class BookEditorPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int outlineWidth = 320;
  static constexpr int pageWidth = 756;
  static constexpr std::chrono::milliseconds quitWait{10'000};

  BookEditorPage(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                 std::optional<QString> nodeId, std::optional<BookEditorShowing> showing = std::nullopt,
                 QWidget* parent = nullptr);
  ~BookEditorPage() override;

  // The panel's size in the available size: less 48 each way, at most 1280 by 940, at least 420 high.
  static QSize panelSize(QSize available);

  const QString& campaignId() const { return _campaignId; }
  const std::optional<QString>& selected() const { return _selected; }
  const std::optional<QString>& editing() const { return _editing; }
  const std::optional<base::Json>& editStart() const { return _editStart; }
  int revision() const { return _revision; }
  bool isClosing() const { return _closing; }
  BookBodySaver& saver() const { return *_saver; }
  // The book shown: the last loaded one, also while a reload runs or after one failed; null before the first.
  const Book* book() const;

  QWidget* panel() const { return _panel; }
  QLabel* titleLabel() const { return _title; }
  BookSaveStatus* saveStatus() const { return _status; }
  BrindleMenuButton* moreMenu() const { return _more; }
  BrindleIconButton* closeButton() const { return _close; }
  BookOutline* outline() const { return _outline; }
  // The node page shown, or null.
  BookPage* nodePage() const { return _page; }
  QScrollArea* pageArea() const { return _area; }
  QWidget* emptyPage() const { return _empty; }
  BrindleButton* startWritingButton() const { return _startWriting; }
  BrindleButton* startSampleButton() const { return _startSample; }
  QWidget* problemPanel() const { return _problemPane; }
  QProgressBar* loadingBar() const { return _loading; }
  // How many node pages were made; a change of the same node's book reuses the page.
  int pagesMade() const { return _pagesMade; }
  // The handout or roll table chosen in place of a node, its groups under the outline and its page (null
  // while none is shown: nothing chosen, or the record not in its loaded list).
  const std::optional<ExtraSelection>& extra() const { return _extra; }
  HandoutOutlineGroups* groups() const { return _groups; }
  QWidget* extraPage() const { return _extraView; }
  bool fromTable() const { return _showing.has_value(); }

  // The editor's own operations.
  void selectNode(const BookNode& node);
  void selectBlock(const QString& blockId, const Book& book);
  void leaveBlock();
  void changed(const BookBlock& block, const base::Json& body);
  void revertBlock();
  std::shared_ptr<platform::Completion<>> flush();
  void escape();
  void stepSection(int step);
  QWidget* focusFor(const QString& nodeId) const;
  QCoro::Task<> close();
  // What the app asks before it ends: saves, waits up to `quitWait`, and after a failure asks the close question.
  static QCoro::Task<bool> settleBeforeQuit(QPointer<BookEditorPage> page);

  // The structural actions.
  QCoro::Task<> addChapter(Book book);
  QCoro::Task<> addSection(BookNode node);
  QCoro::Task<> addBlock(BookNode node, BlockType type);
  QCoro::Task<> blockAction(Book book, BookBlock block, BlockAction action);
  QCoro::Task<> deleteBlock(BookBlock block);
  QCoro::Task<> outlineAction(Book book, BookNode node, OutlineAction action);
  QCoro::Task<> pickKind(BookNode node);
  QCoro::Task<> deleteNode(Book book, BookNode node);
  QCoro::Task<> drop(BookNode dragged, BookNode target);
  QCoro::Task<std::optional<std::pair<QString, base::BookLink>>> linkToSection(Book book);
  QCoro::Task<> startWriting();
  QCoro::Task<> startFromSample();
  QCoro::Task<> details();
  // The handouts and roll tables: selecting one leaves the open block (saving it) and shows its page;
  // adding selects the new record; deleting asks first and clears the selection of the deleted one.
  void selectExtra(const ExtraSelection& selection);
  QCoro::Task<> addHandout();
  QCoro::Task<> addTable();
  QCoro::Task<> deleteExtra(ExtraSelection selection);
  // Counts a page's save in the status line.
  void track(QCoro::Task<> save);
  // The delete question's title and message for a handout and for a roll table.
  static std::pair<QString, QString> deleteQuestion(const Handout& handout);
  static std::pair<QString, QString> deleteQuestion(const RollTable& table);

  // What the actions decide, for the tests.
  // "2 sections and 1 block"; empty when the node has neither.
  static QString deletedParts(const Book& book, const BookNode& node);
  // Walking up from the node's parent reaches `ancestor`.
  static bool isUnder(const Book& book, const BookNode& node, const QString& ancestorId);
  // The nodes after it that do not lie below it, then those before it, nearest first.
  static std::vector<BookNode> fallbackSelection(const Book& book, const BookNode& node);
  // Every section but the one shown, in node order, with its indent level.
  static std::vector<std::pair<BookNode, int>> linkRows(const Book& book, const std::optional<QString>& shown);
  // The area key, else the title, else the heading.
  static QString linkLabel(const BookNode& node);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void showNodePage(const Book& book);
  // Shows the page of `_extra` when its record is loaded; false when there is none to show.
  bool showExtraPage();
  void dropExtraPage();
  QWidget* makeExtraPage(const ExtraSelection& selection);
  bool extraShown(const Handout& handout) const;
  void refreshStatus();
  BookPageActions actionsFor(const Book& book, const BookNode& node);
  void openBlock(const BookBlock& block);
  void closeBlock();
  bool shown() const;
  void run(QCoro::Task<> task, const char* what);
  // Runs a structural action; a failure is a toast. True when it succeeded.
  QCoro::Task<bool> tried(std::function<QCoro::Task<>()> action);
  void attempt(std::function<QCoro::Task<>()> action, const char* what);
  QCoro::Task<> closeTask();
  void placePanel();

  platform::ProviderContainer& _container;
  QString _campaignId;
  QString _campaignName;
  std::optional<QString> _selected;
  std::optional<QString> _editing;
  std::optional<base::Json> _editStart;
  int _revision = 0;
  bool _closing = false;
  bool _closeAsked = false;  // a close is running (saving or asking)
  int _pagesMade = 0;
  std::shared_ptr<BookBodySaver> _saver;
  std::shared_ptr<void> _quitGuard;
  platform::Subscription _bookWatch;
  std::optional<BookEditorShowing> _showing;
  std::optional<ExtraSelection> _extra;
  std::optional<ExtraSelection> _extraViewOf;  // what `_extraView` was made for
  QPointer<QWidget> _extraView;
  bool _leavingExtra = false;  // an extra page is being deleted
  HandoutOutlineGroups* _groups = nullptr;
  std::vector<platform::Subscription> _extraWatches;

  QWidget* _bed = nullptr;
  QWidget* _settle = nullptr;
  QWidget* _panel = nullptr;
  QLabel* _title = nullptr;
  BookSaveStatus* _status = nullptr;
  BrindleMenuButton* _more = nullptr;
  BrindleIconButton* _close = nullptr;
  QStackedLayout* _bodies = nullptr;
  QWidget* _editorBody = nullptr;
  QWidget* _outlinePane = nullptr;
  BookOutline* _outline = nullptr;
  QWidget* _pageSide = nullptr;
  QStackedLayout* _pageSides = nullptr;
  QScrollArea* _area = nullptr;
  QVBoxLayout* _pageColumn = nullptr;
  QPointer<BookPage> _page;
  bool _pageArea = false;  // the page shown was made for an area section (it carries the areas note)
  QWidget* _empty = nullptr;
  BrindleButton* _startWriting = nullptr;
  BrindleButton* _startSample = nullptr;
  QWidget* _problemPane = nullptr;
  PanelProblem* _problem = nullptr;
  BrindleButton* _retry = nullptr;
  QWidget* _loadingPane = nullptr;
  QProgressBar* _loading = nullptr;
};

class BookEditorScreen {
 public:
  // Pushes the editor over the page of `context`; completes with the id of the node selected when it closed.
  // `showing` only when opened from the live table.
  static QCoro::Task<std::optional<QString>> open(QWidget* context, platform::ProviderContainer& container,
                                                  QString campaignId, QString campaignName,
                                                  std::optional<QString> nodeId = std::nullopt,
                                                  std::optional<BookEditorShowing> showing = std::nullopt);
};

}  // namespace app
