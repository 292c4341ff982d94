#pragma once
// One book block read-only, the way it reads, wherever the book is drawn (the editor's page for blocks not
// open, the Book tab, the Journal, the reader): rich text, read-aloud text in its box, a sidebar, a picture,
// or one of three rows (a creature, a scene link, a roll table). The rows follow the campaign's lists and
// offer only the controls whose action the host gives.
//
//   auto* view = new BookBlockView(container, {.block = block, .campaignId = id, .size = BrindleRichSize::large,
//                                              .surface = BookSurface::page, .actions = {.source = "book"}});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>

#include "base/rich_text/book_link.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_boxes.h"
#include "vtt_app/combat/stat_block_row.h"
#include "vtt_app/ui/brindle_rich_size.h"

namespace app {

class RollTable;
class SceneInfo;

// What a drawn block may do; a missing callback hides the control that would use it. `source` prefixes the
// keys of the controls inside ("book" in the editor, the Book tab and the Journal, "book-reader" in the
// reader).
struct BookBlockActions {
  QString source = QStringLiteral("book");
  std::function<void(const rules::ContentEntry&)> showStatBlock = {};
  std::function<void(const BookBlock&, const rules::ContentEntry&)> placeCreature = {};
  std::function<QString(const BookBlock&)> placeLabel = {};
  std::function<void(const SceneInfo&)> openScene = {};
  std::function<void(const RollTable&)> rollTable = {};
};

// The creature row's small source and its actions, for a book block.
StatBlockSource statBlockSourceOf(const BookBlock& block);
StatBlockRowActions statBlockRowActionsOf(const BookBlock& block, const BookBlockActions& actions);

struct BookBlockViewOptions {
  BookBlock block;
  QString campaignId;
  BrindleRichSize size = BrindleRichSize::medium;
  BookSurface surface = BookSurface::panel;
  std::function<void(const base::BookLink&)> onLink = {};
  BookBlockActions actions = {};
  // Opens a picture block full size; completes when that view has closed. None: pictures are not openable.
  std::function<QCoro::Task<void>(const BookBlock&)> openPicture = {};
  // For a host whose block takes no pointer: its text is painted, with no rich view to select in or follow.
  bool drawTextOnly = false;
};

class BookBlockView final : public QWidget {
  Q_OBJECT

 public:
  // The container must outlive the view.
  BookBlockView(platform::ProviderContainer& container, BookBlockViewOptions options, QWidget* parent = nullptr);

  const BookBlock& block() const { return _options.block; }
  // The view drawn for the block's type.
  QWidget* content() const { return _content; }

 private:
  BookBlockViewOptions _options;
  QWidget* _content = nullptr;
};

// The row of a scene-link block: the scene it names in the campaign's list, its label over the scene's
// name, and "Go to" when the actions can open a scene.
class SceneLinkRow final : public QWidget {
  Q_OBJECT

 public:
  SceneLinkRow(platform::ProviderContainer& container, QString campaignId, BookBlock block, BrindleRichSize size,
               BookBlockActions actions, QWidget* parent = nullptr);

  // The row's lines as shown: the first, and the second or empty.
  QString firstLine() const;
  QString secondLine() const;

 private:
  void rebuild(const std::vector<SceneInfo>* scenes, bool loading);

  QString _campaignId;
  BookBlock _block;
  BrindleRichSize _size;
  BookBlockActions _actions;
  QWidget* _body = nullptr;
  platform::Subscription _scenes;
};

// The row of a table block: the roll table it names in the campaign's list with its row count, and "Roll"
// when the actions can roll one.
class TableBlockRow final : public QWidget {
  Q_OBJECT

 public:
  TableBlockRow(platform::ProviderContainer& container, QString campaignId, BookBlock block, BrindleRichSize size,
                BookBlockActions actions, QWidget* parent = nullptr);

  QString firstLine() const;
  QString secondLine() const;

 private:
  void rebuild(const std::vector<RollTable>* tables, bool loading);

  QString _campaignId;
  BookBlock _block;
  BrindleRichSize _size;
  BookBlockActions _actions;
  QWidget* _body = nullptr;
  platform::Subscription _tables;
};

}  // namespace app
