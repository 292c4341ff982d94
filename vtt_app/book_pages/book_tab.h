#pragma once
// The GM's "Book" tab at the live table: the run guide on top, a select between the book, the handouts and
// the roll tables, and for the book a navigator over its chapters and sections, the shown node's heading,
// an area section's pin line and the node's sections or blocks, each block with its reveal eye. Everything
// that must outlive the tab lives in the `BookTabController` and the table's `BookTabActions`; the tab
// rebuilds from them and from the campaign's book, handouts, roll tables, scenes and guide notes, making
// again only the rows whose state changed.
//
//   auto* tab = new BookTab(container, {.campaignId = id, .campaignName = name, .controller = &controller,
//                                       .actions = table.book().bookActions(), ...});
//
// The whole tab never takes the keyboard focus, so the table keeps its keys while the GM clicks here.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/ui/keyed_rows.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BookNavigator;
class BrindleButton;
class BrindleIconButton;
class BrindleSelect;
class RunGuide;

struct BookTabOptions {
  QString campaignId;
  QString campaignName;
  BookTabController* controller = nullptr;
  BookTabActions actions;
  // Switches the table to the full book.
  std::function<void()> openAsBook = {};
  // The GM's run guide; none shows no guide and no way back to it.
  RunGuideController* runGuide = nullptr;
  RunGuideActions runGuideActions = {};
  // Opens the book editor at the node (none: where it opens by itself).
  std::function<void(std::optional<QString> nodeId)> edit = {};
  // Opens a picture block full size under a title; completes when that view has closed.
  std::function<QCoro::Task<void>(const BookBlock& block, QString title)> openPicture = {};
};

// One row of the handouts or tables list: a muted icon, the title on one line over an optional subtitle,
// the trailing controls, and the accent bar on the leading side while the item is shown to players.
class ShowableRow final : public QWidget {
  Q_OBJECT

 public:
  ShowableRow(char32_t icon, QString title, bool untitled, QString subtitle, bool shown,
              std::vector<QWidget*> trailing, QWidget* parent = nullptr);

  bool shown() const { return _shown; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _shown = false;
};

class BookTab final : public QWidget {
  Q_OBJECT

 public:
  BookTab(platform::ProviderContainer& container, BookTabOptions options, QWidget* parent = nullptr);
  ~BookTab() override;

  // The block rows, chapter rows and list rows made by the last rebuild (not kept).
  int rowsMade() const { return _bodyRows->made() + _listRows->made(); }
  // How often the navigator's entries were set.
  int navigatorBuilds() const { return _navigatorBuilds; }
  RunGuide* runGuide() const { return _guide; }

  // Follows a book link of a block's text: an area link to that area's first section, any other to the
  // first node with its anchor; nothing when there is none.
  static std::optional<QString> linkTarget(const Book& book, const base::BookLink& link);

 private:
  void refresh();
  void refreshBook(const Book& book);
  void refreshNavigator(const Book& book, const BookNode& current);
  void refreshPinLine(const Book& book, const BookNode& node);
  void refreshBody(const Book& book, const BookNode& node);
  void refreshHandouts();
  void refreshTables();
  QWidget* blockRow(const Book& book, const BookNode& node, const BookBlock& block, int number);
  BookBlockActions blockActions();

  platform::ProviderContainer& _container;
  BookTabOptions _options;
  BookTabController& _controller;
  std::optional<Book> _book;

  QWidget* _loading = nullptr;
  QLabel* _loadFailed = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _guideBox = nullptr;
  RunGuide* _guide = nullptr;
  BrindleSelect* _select = nullptr;
  QWidget* _bookPart = nullptr;
  QWidget* _emptyPart = nullptr;
  QWidget* _listPart = nullptr;
  BrindleSelect* _sections = nullptr;
  BrindleIconButton* _previous = nullptr;
  BrindleIconButton* _next = nullptr;
  QLabel* _title = nullptr;
  QLabel* _kind = nullptr;
  QWidget* _pinBox = nullptr;
  QWidget* _pinLine = nullptr;
  QVBoxLayout* _body = nullptr;
  std::unique_ptr<KeyedRows> _bodyRows;
  QVBoxLayout* _list = nullptr;
  std::unique_ptr<KeyedRows> _listRows;
  BrindleButton* _reopen = nullptr;
  std::optional<std::vector<BookNode>> _navigatorNodes;
  std::optional<QString> _pinShows;
  int _navigatorBuilds = 0;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace app
