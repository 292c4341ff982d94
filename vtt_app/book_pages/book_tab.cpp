/*
 * Builds the side panel that runs a book while a game is on: a guide, a list select, then the
 * book, the handouts or the roll tables. The constructor makes the lasting widgets once and
 * subscribes to the controller, the table's state and the providers; every notice ends in refresh.
 * From there data flows one way: refresh copies the loaded book into _book, picks the part to show
 * and hands over to a method for that part. Presses change no widget directly; they call the
 * controller or an action. Rows and the pin line are remade only when what they show differs.
 */
#include "vtt_app/book_pages/book_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "platform/state/detached_task.h"
#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/book_pages/book_outline.h"
#include "vtt_app/book_pages/book_table_roll.h"
#include "vtt_app/book_pages/one_line_label.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/run_guide_view.h"
#include "vtt_app/handouts/handout_shower.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int bookTabSide = 16;
// Names the area of the note made in the constructor and the area that "How this works" brings
// back. The two must stay the same string, or the button would no longer return that note.
const QString bookTabArea = QStringLiteral("book-tab");

// An empty key leaves the label without an object name. Word wrap is set here so that long
// sentences fold inside a narrow panel instead of widening it.
QLabel* bookTabText(const QString& text, const TextStyle& style, QWidget* parent, const QString& key = {}) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

// Nothing in the tab takes the keyboard focus: the table keeps its keys.
void keepFocusAway(QWidget& root) {
  // findChildren walks the whole tree below root, but only as it is at this moment. Widgets made
  // later are not covered, so each row or line built during a refresh has to pass through here
  // again or set its own policy.
  root.setFocusPolicy(Qt::NoFocus);
  for (QWidget* child : root.findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

QWidget* bookTabProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // Equal minimum and maximum put a QProgressBar in its busy state, which moves without showing a
  // share done; nothing here knows how far a load has come.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  return bar;
}

// A node without a kind of its own still gets a label: a chapter falls back to
// ChapterKind::chapter and a section to SectionKind::general.
QString kindLabelOf(const BookNode& node) {
  if (node.isChapter()) return label(node.chapterKind().value_or(ChapterKind::chapter));
  return label(node.sectionKind().value_or(SectionKind::general));
}

// What a block row shows; a row is made again only when this changes.
struct BookTabBlockShows {
  // The block is compared as a whole, since the row's handlers keep their own copy of it. A
  // changed block therefore brings a new row with a new copy.
  BookBlock block;
  bool revealed = false;
  bool pulse = false;
  // Holds the heading and the block's number, so renaming the section or moving the block also
  // counts as a change.
  QString label;
  int placed = 0;
  bool first = false;
  friend bool operator==(const BookTabBlockShows&, const BookTabBlockShows&) = default;
};

// The node's id is left out because it is already in the row's key; only the heading and the icon
// can change under the same key.
struct BookTabChapterRowShows {
  QString heading;
  char32_t icon = 0;
  friend bool operator==(const BookTabChapterRowShows&, const BookTabChapterRowShows&) = default;
};

// The title here is the one displayed, after the fallback for an untitled handout. The picture
// flag decides whether the row gets a handler for showing it on the table, so gaining or losing an
// image must remake the row.
struct BookTabHandoutShows {
  QString title;
  bool picture = false;
  bool shown = false;
  friend bool operator==(const BookTabHandoutShows&, const BookTabHandoutShows&) = default;
};

// Holds finished text, not the table itself; refreshTables pairs it with the table when it
// compares rows.
struct BookTabTableShows {
  QString name;
  QString rows;
  bool rollable = false;
  friend bool operator==(const BookTabTableShows&, const BookTabTableShows&) = default;
};

// Sets the no-focus policy itself, so a button made after the constructor's sweep over the tree
// keeps to the same rule.
BrindleButton* bookTabButton(const QString& label, BrindleButtonKind kind, const QString& key, QWidget* parent) {
  auto* button = new BrindleButton(label, kind, parent);
  button->setObjectName(key);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The showable row.

ShowableRow::ShowableRow(char32_t icon, QString title, bool untitled, QString subtitle, bool shown,
                         std::vector<QWidget*> trailing, QWidget* parent)
    : QWidget(parent), _shown(shown) {
  const TextTheme& text = appTheme().text;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(bookTabSide, 6, 8, 6);
  row->setSpacing(12);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(brindleIcon(icon, palette::secondary).pixmap(18, 18));
  row->addWidget(glyph, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new OneLineLabel(title, text.bodyMedium.withColor(untitled ? palette::secondary : palette::onSurface), this));
  if (!subtitle.isEmpty()) texts->addWidget(new OneLineLabel(subtitle, text.bodySmall.withColor(palette::secondary), this));
  row->addLayout(texts, 1);
  for (QWidget* control : trailing) {
    // The controls arrive without a parent; from here the row owns them and deletes them with
    // itself. This also lets a later keepFocusAway on the row reach them.
    control->setParent(this);
    row->addWidget(control, 0, Qt::AlignVCenter);
  }
}

// Draws a one pixel strip down the left edge of a row whose item is shown to the players. _shown
// is set in the constructor, so a row whose state changes is replaced, not repainted.
void ShowableRow::paintEvent(QPaintEvent*) {
  if (!_shown) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, 1, height()), palette::tertiary);
}

// The tab.

BookTab::BookTab(platform::ProviderContainer& container, BookTabOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)), _controller(*_options.controller) {
  // The controller pointer in the options was dereferenced above without a test, so the options
  // must carry one, and it has to live as long as the tab and its rows, which keep calling it.
  setObjectName(QStringLiteral("book-tab-panel"));
  const TextTheme& text = appTheme().text;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The bar and the failure label sit outside the scroll area, because refresh hides the whole
  // scroll area, footer included, until a book is there.
  _loading = bookTabProgress(this);
  root->addWidget(_loading);
  _loadFailed = bookTabText(QStringLiteral("Couldn't load the book."), text.bodyMedium.withColor(palette::error), this,
                            QStringLiteral("book-tab-failed"));
  _loadFailed->setContentsMargins(bookTabSide, 12, bookTabSide, 12);
  root->addWidget(_loadFailed);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("book-tab"));
  makeScrollClear(*_scroll);
  // Made without a parent; it joins the tab's tree only when it is set into the scroll area near
  // the end of this constructor.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(0);

  // The guide and its divider.
  _guideBox = new QWidget(content);
  auto* guideColumn = new QVBoxLayout(_guideBox);
  guideColumn->setContentsMargins(0, 0, 0, 0);
  guideColumn->setSpacing(0);
  // Without a run guide _guide stays unset and its box is hidden by refresh, so code that uses
  // _guide has to test it first.
  if (_options.runGuide) {
    _guide = new RunGuide(*_options.runGuide, _options.runGuideActions, _guideBox);
    guideColumn->addWidget(_guide);
    guideColumn->addWidget(brindleDivider(_guideBox));
  }
  column->addWidget(_guideBox);

  // The list select.
  std::vector<BrindleMenuItem> lists;
  for (BookTabList list : bookTabLists) {
    lists.push_back({.value = static_cast<int>(list), .label = label(list)});
  }
  _select = new BrindleSelect(std::move(lists), content);
  _select->setObjectName(QStringLiteral("book-tab-list-select"));
  _select->setLook(BrindleSelectLook::bare);
  // Only tells the controller which list is wanted. The controller's notice then runs refresh,
  // which reads the list back, so the select and the part on show follow the same value.
  _select->setOnChanged([this](const QVariant& value) { _controller.showList(static_cast<BookTabList>(value.toInt())); });
  auto* selectRow = new QHBoxLayout;
  selectRow->setContentsMargins(8, 8, 8, 4);
  selectRow->addWidget(_select, 0, Qt::AlignLeft);
  selectRow->addStretch(1);
  column->addLayout(selectRow);

  // The book.
  _bookPart = new QWidget(content);
  auto* bookColumn = new QVBoxLayout(_bookPart);
  bookColumn->setContentsMargins(0, 0, 0, 0);
  bookColumn->setSpacing(0);
  bookColumn->addWidget(new GuideNote(
      _container,
      {.area = bookTabArea,
       .note = QStringLiteral("revealing"),
       .title = QStringLiteral("Revealing"),
       .body = QStringLiteral("The eye shows a block to your players: it appears in their chat and stays in their Journal. "
                              "Press it again to hide it from the Journal. What was posted in chat stays. Stat blocks "
                              "and links are only for you."),
       .padding = {bookTabSide, 4, bookTabSide, 8}},
      _bookPart));
  auto* navigator = new QHBoxLayout;
  navigator->setContentsMargins(8, 0, 8, 0);
  navigator->setSpacing(2);
  _sections = new BrindleSelect({}, _bookPart);
  _sections->setObjectName(QStringLiteral("book-tab-section-select"));
  _sections->setLook(BrindleSelectLook::bare);
  // An ignored width keeps a long section heading from setting the width of the panel; the stretch
  // given below lets the select take whatever the four buttons leave.
  _sections->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  _sections->setOnChanged([this](const QVariant& value) { _controller.show(value.toString()); });
  navigator->addWidget(_sections, 1);
  const auto navigatorButton = [this](char32_t icon, const QString& tooltip, const QString& key) {
    auto* button = new BrindleIconButton(icon, _bookPart);
    button->setObjectName(key);
    button->setTooltip(tooltip);
    return button;
  };
  // The tooltip only names the keys; the button gets its press handler in refreshNavigator, since
  // whether there is a section to go back to depends on the node shown.
  _previous = navigatorButton(icons::backArrow,
                              QStringLiteral("Previous section (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("[")}) +
                                  QStringLiteral(")"),
                              QStringLiteral("book-tab-previous"));
  _next = navigatorButton(icons::chevronRight,
                          QStringLiteral("Next section (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("]")}) +
                              QStringLiteral(")"),
                          QStringLiteral("book-tab-next"));
  BrindleIconButton* asBook = navigatorButton(icons::openAsBook, QStringLiteral("Open as a book"), QStringLiteral("book-tab-open-as-book"));
  asBook->setOnPressed([this] {
    if (_options.openAsBook) _options.openAsBook();
  });
  BrindleIconButton* edit = navigatorButton(icons::draw, QStringLiteral("Edit in the book"), QStringLiteral("book-edit"));
  edit->setOnPressed([this] {
    // Reads _book when pressed, not when built, so the editor opens at the node shown at that
    // moment. With no current node it is called with an empty id.
    if (!_options.edit || !_book) return;
    const std::optional<BookNode> node = _controller.current(*_book);
    _options.edit(node ? std::optional<QString>(node->id()) : std::nullopt);
  });
  for (QWidget* button : {static_cast<QWidget*>(_previous), static_cast<QWidget*>(_next), static_cast<QWidget*>(asBook),
                          static_cast<QWidget*>(edit)}) {
    navigator->addWidget(button);
  }
  bookColumn->addLayout(navigator);
  QLabel* hint = bookTabText(QStringLiteral("Press the eye on a block to show it to your players."),
                             text.bodySmall.withColor(palette::secondary), _bookPart, QStringLiteral("book-tab-hint"));
  hint->setContentsMargins(bookTabSide, 4, bookTabSide, 8);
  bookColumn->addWidget(hint);
  bookColumn->addWidget(brindleDivider(_bookPart));
  _title = bookTabText(QString(), text.titleMedium, _bookPart, QStringLiteral("book-tab-title"));
  // Headings are text somebody typed. A QLabel guesses the format by default, so a title that
  // looks like markup would be drawn as markup without this.
  _title->setTextFormat(Qt::PlainText);
  _title->setContentsMargins(bookTabSide, 12, bookTabSide, 0);
  bookColumn->addWidget(_title);
  _kind = bookTabText(QString(), text.labelMedium.withColor(palette::secondary), _bookPart, QStringLiteral("book-tab-kind"));
  _kind->setContentsMargins(bookTabSide, 2, bookTabSide, 8);
  bookColumn->addWidget(_kind);
  // A fixed place in the column for the pin line, which refreshPinLine throws away and makes
  // again; without the box each new line would have to find its position between the kind and the
  // body.
  _pinBox = new QWidget(_bookPart);
  auto* pinColumn = new QVBoxLayout(_pinBox);
  pinColumn->setContentsMargins(0, 0, 0, 0);
  bookColumn->addWidget(_pinBox);
  auto* bodyBox = new QWidget(_bookPart);
  _body = new QVBoxLayout(bodyBox);
  _body->setContentsMargins(8, 4, 8, 0);
  _body->setSpacing(0);
  // Works on the body's layout for as long as the tab lives. refreshBody fills it between begin
  // and end on every pass.
  _bodyRows = std::make_unique<KeyedRows>(*_body);
  bookColumn->addWidget(bodyBox);
  column->addWidget(_bookPart);

  // The empty book.
  _emptyPart = new QWidget(content);
  auto* empty = new QVBoxLayout(_emptyPart);
  empty->setContentsMargins(bookTabSide, 24, bookTabSide, 8);
  empty->setSpacing(6);
  empty->addWidget(bookTabText(QStringLiteral("No book yet."), text.titleSmall, _emptyPart, QStringLiteral("book-tab-empty")));
  empty->addWidget(bookTabText(QStringLiteral("Write your adventure on campaign home, then run it from here."),
                               text.bodySmall.withColor(palette::secondary), _emptyPart));
  empty->addSpacing(6);
  BrindleButton* open = bookTabButton(QStringLiteral("Open the book"), BrindleButtonKind::tonal,
                                      QStringLiteral("book-tab-open-book"), _emptyPart);
  open->setIcon(icons::book);
  open->setOnPressed([this] {
    // An empty id asks for the book itself, since an empty book has no node to open at.
    if (_options.edit) _options.edit(std::nullopt);
  });
  empty->addWidget(open, 0, Qt::AlignLeft);
  column->addWidget(_emptyPart);

  // The handouts or tables.
  _listPart = new QWidget(content);
  _list = new QVBoxLayout(_listPart);
  _list->setContentsMargins(0, 4, 0, 0);
  _list->setSpacing(0);
  _listRows = std::make_unique<KeyedRows>(*_list);
  column->addWidget(_listPart);

  // The stretch takes up the spare height, so with little content the footer rests at the bottom
  // of the panel; with much content it comes after the last row.
  column->addStretch(1);
  column->addSpacing(12);
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(8, 0, 8, 0);
  _reopen = bookTabButton(QStringLiteral("Run your adventure"), BrindleButtonKind::text, QStringLiteral("run-guide-reopen"), content);
  _reopen->setOnPressed([this] {
    if (_options.runGuide) _options.runGuide->reopen();
  });
  footer->addWidget(_reopen);
  BrindleButton* how = bookTabButton(QStringLiteral("How this works"), BrindleButtonKind::text, QStringLiteral("how-this-works"), content);
  how->setOnPressed([this] {
    // The work is detached, so the press returns at once and the tab does not wait for the notes
    // to come back.
    platform::detach(_container.read(guideNotesProvider.notifier()).bringBack(bookTabArea), "Bringing the notes back", {});
  });
  footer->addWidget(how);
  footer->addStretch(1);
  column->addLayout(footer);
  setClearScrollWidget(*_scroll, content);
  root->addWidget(_scroll, 1);
  // Has to follow setClearScrollWidget: before that the content has no parent, and a walk from the
  // tab would miss everything inside it.
  keepFocusAway(*this);

  // These callbacks hold a plain this, which is sound only because the destructor drops the
  // subscriptions before anything else goes. They start only now, when the widgets that refresh
  // touches have been made.
  _subscriptions.push_back(_controller.listen([this] { refresh(); }));
  // The sources in the actions are optional. Where one is missing nothing is listened to, and
  // refresh puts an empty value in its place.
  if (_options.actions.armedPin) {
    _subscriptions.push_back(_options.actions.armedPin->listen([this](const std::optional<ArmedPin>&) { refresh(); }));
  }
  if (_options.actions.sceneId) {
    _subscriptions.push_back(_options.actions.sceneId->listen([this](const std::optional<QString>&) { refresh(); }));
  }
  if (_options.actions.revealed) {
    _subscriptions.push_back(_options.actions.revealed->listen([this](const table_state::RevealedBook&) { refresh(); }));
  }
  if (_options.actions.shownHandouts) {
    _subscriptions.push_back(_options.actions.shownHandouts->listen([this](const table_state::ShownHandouts&) { refresh(); }));
  }
  if (_options.runGuide) _subscriptions.push_back(_options.runGuide->listen([this] { refresh(); }));
  // The providers are keyed by campaign. refresh and its helpers read them with the same id from
  // _options, so the id must not change during the tab's life or the tab would listen to one
  // campaign and show another.
  const QString id = _options.campaignId;
  _subscriptions.push_back(_container.listen(bookProvider(id), [this](const platform::AsyncValue<Book>&) { refresh(); }));
  _subscriptions.push_back(
      _container.listen(handoutsProvider(id), [this](const platform::AsyncValue<std::vector<Handout>>&) { refresh(); }));
  _subscriptions.push_back(
      _container.listen(rollTablesProvider(id), [this](const platform::AsyncValue<std::vector<RollTable>>&) { refresh(); }));
  _subscriptions.push_back(
      _container.listen(scenesProvider(id), [this](const platform::AsyncValue<std::vector<SceneInfo>>&) { refresh(); }));
  // Fills the panel for the first time, so it does not have to wait for a change in one of the
  // sources.
  refresh();
}

// Clears the subscriptions while all other members and child widgets still exist. Left to the
// members' own destruction, a notice could reach refresh when some of them were already gone.
BookTab::~BookTab() { _subscriptions.clear(); }

// Finds the node a link leads to. An area key is tried first and settles the matter: if no section
// has that key the result is empty, even if the link has an anchor too. Chapters are passed over
// for area keys but can match an anchor. Where two nodes would match, the first in book order
// wins, and a link with neither gives an empty result.
std::optional<QString> BookTab::linkTarget(const Book& book, const base::BookLink& link) {
  if (const std::optional<std::string> key = link.areaKey()) {
    const QString area = QString::fromStdString(*key);
    for (const BookNode& node : book.nodes()) {
      if (!node.isChapter() && node.areaKey() == area) return node.id();
    }
    return std::nullopt;
  }
  const std::optional<std::string> anchor = link.anchor();
  if (!anchor) return std::nullopt;
  const QString wanted = QString::fromStdString(*anchor);
  for (const BookNode& node : book.nodes()) {
    if (node.anchor() == wanted) return node.id();
  }
  return std::nullopt;
}

// Brings every part of the panel in line with the current state, whichever source has changed. It
// may run often, so the costly pieces below compare before they rebuild.
void BookTab::refresh() {
  const platform::AsyncValue<Book>& value = _container.read(bookProvider(_options.campaignId));
  // Presence of a value decides, not the absence of an error: a failed reload that still carries
  // the earlier book keeps that book on screen. The failure label is for an error with no book at
  // all.
  const bool loaded = value.value().has_value();
  _loading->setVisible(!loaded && !value.hasError());
  _loadFailed->setVisible(!loaded && value.hasError());
  _scroll->setVisible(loaded);
  if (!loaded) return;
  // The tab keeps its own copy, because handlers for links, stepping, editing and revealing run
  // long after this call and need a book to work with.
  _book = *value.value();
  const Book& book = *_book;
  const table_state::RevealedBook revealed =
      _options.actions.revealed ? _options.actions.revealed->value() : table_state::RevealedBook();
  RunGuideController* guide = _options.runGuide;
  // The guide gets its inputs only while it is on show. When it is reopened, its own notice runs
  // refresh again, and that pass hands it the current book and reveals.
  const bool guideShows = guide && guide->loaded() && !guide->closed();
  _guideBox->setVisible(guideShows);
  if (_guide && guideShows) _guide->setInputs(book, revealed);
  _reopen->setVisible(guide && !guideShows);
  _select->setValue(static_cast<int>(_controller.list()));
  const BookTabList list = _controller.list();
  // Exactly one of the three parts is visible. On the book list it is the empty part or the book
  // part, depending on whether there are nodes; on the handouts or tables list it is the list
  // part, even if the book has no nodes.
  const bool hasNodes = !book.nodes().empty();
  _emptyPart->setVisible(!hasNodes && list == BookTabList::book);
  _bookPart->setVisible(hasNodes && list == BookTabList::book);
  _listPart->setVisible(list != BookTabList::book);
  if (list == BookTabList::handouts) {
    refreshHandouts();
  } else if (list == BookTabList::tables) {
    refreshTables();
  } else {
    // A pass with nothing added names no row to keep, so handout and table rows are not carried
    // along while the book is on show.
    _listRows->begin();
    _listRows->end();
  }
  if (hasNodes && list == BookTabList::book) refreshBook(book);
}

void BookTab::refreshBook(const Book& book) {
  // The controller decides which node is current for this book. Without one the method leaves the
  // widgets as they were.
  const std::optional<BookNode> current = _controller.current(book);
  if (!current) return;
  refreshNavigator(book, *current);
  _title->setText(current->heading());
  // A colour or font from a style sheet would win over setFont and setPalette, so the sheet is
  // emptied before the two are set below.
  _title->setStyleSheet(QString());
  const TextTheme& text = appTheme().text;
  // The colour depends on whether the node has a title of its own, while the text is its heading.
  // An untitled node thus shows its heading in the secondary colour.
  const TextStyle titleStyle = text.titleMedium.withColor(current->title().isEmpty() ? palette::secondary : palette::onSurface);
  _title->setFont(titleStyle.font());
  QPalette colours = _title->palette();
  colours.setColor(QPalette::WindowText, titleStyle.color);
  _title->setPalette(colours);
  _kind->setText(kindLabelOf(*current));
  refreshPinLine(book, *current);
  refreshBody(book, *current);
}

void BookTab::refreshNavigator(const Book& book, const BookNode& current) {
  // Items are rebuilt only when the nodes differ from those last used; moving from one section to
  // the next leaves the list alone. The first call has nothing stored and so always builds.
  if (!_navigatorNodes || *_navigatorNodes != book.nodes()) {
    _navigatorNodes = book.nodes();
    std::vector<BrindleMenuItem> items;
    items.reserve(book.nodes().size());
    for (const BookNode& node : book.nodes()) {
      // Each level indents by 12, so a node at depth 2 gets 24. The limit of 600, reached at depth
      // 50, keeps a very deep tree readable and the value well inside 16 bits.
      items.push_back({.value = node.id(),
                       .label = node.heading(),
                       .key = QStringLiteral("book-tab-section-") + node.id(),
                       .outline = {.indent = static_cast<std::int16_t>(std::min(12 * book.depthOf(node), 600)),
                                   .titled = node.isChapter()}});
    }
    _sections->setItems(std::move(items));
    ++_navigatorBuilds;
  }
  // Comes after setItems, so that the id being selected is already among the items when the nodes
  // have just changed.
  _sections->setValue(current.id());
  const std::vector<BookNode>& nodes = book.nodes();
  // Stays -1 if the current id is not in the list. Every index is greater than -1, so any section
  // then counts as lying after it and none before.
  std::ptrdiff_t at = -1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].id() == current.id()) {
      at = static_cast<std::ptrdiff_t>(i);
      break;
    }
  }
  bool before = false;
  bool after = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Only sections count as places to step to. With a chapter at 0 and sections at 1 and 2,
    // showing node 1 gives after but not before, because the node at 0 is a chapter; showing node
    // 2 gives before but not after.
    if (nodes[i].isChapter()) continue;
    const auto index = static_cast<std::ptrdiff_t>(i);
    if (index < at) before = true;
    if (index > at) after = true;
  }
  // A shown node that is not in the list (none) has every section after it, as stepping does.
  if (at < 0) before = false;
  // Where there is nothing in that direction the button gets an empty function in place of a
  // handler. This is set on every refresh, so the handlers never outlast a change in the book.
  _previous->setOnPressed(before ? std::function<void()>([this] {
    if (_book) _controller.step(*_book, -1);
  })
                                 : std::function<void()>());
  _next->setOnPressed(after ? std::function<void()>([this] {
    if (_book) _controller.step(*_book, +1);
  })
                            : std::function<void()>());
}

// Works in two steps: first it settles the text and the buttons for the area's state and joins
// them into one string, then it rebuilds the line only if that string differs from the last. For a
// chapter or a section that is not an area the string stays empty and the line is removed.
void BookTab::refreshPinLine(const Book& book, const BookNode& node) {
  std::optional<QString> shows;
  QString text;
  std::vector<std::pair<QString, QString>> buttons;  // key, label
  const std::optional<AreaPin> pin = book.pinOf(node.id());
  std::optional<SceneInfo> scene;
  if (node.sectionKind() == SectionKind::area && !node.isChapter()) {
    const QString key = node.areaName();
    const std::optional<ArmedPin> armed =
        _options.actions.armedPin ? _options.actions.armedPin->value() : std::optional<ArmedPin>();
    const std::optional<QString> onTable = _options.actions.sceneId ? _options.actions.sceneId->value() : std::nullopt;
    if (pin) {
      const platform::AsyncValue<std::vector<SceneInfo>>& scenes = _container.read(scenesProvider(_options.campaignId));
      // While the scenes are not loaded, or if the pin's scene is not among them, scene stays
      // empty. The texts below then use general words, and no button to go there is offered.
      if (scenes.value()) {
        for (const SceneInfo& each : *scenes.value()) {
          if (each.id() == pin->sceneId()) scene = each;
        }
      }
    }
    const QString place = QStringLiteral("place");
    // Tested before the pin, so an area that already has a pin shows the waiting text while it is
    // being moved. A pin armed for another node does not affect this one.
    if (armed && QString::fromStdString(armed->nodeId) == node.id()) {
      text = QStringLiteral("Click the map where ") + key + QStringLiteral(" is. Esc to cancel.");
      buttons.push_back({QStringLiteral("book-pin-cancel"), QStringLiteral("Cancel")});
    } else if (!pin) {
      text = QStringLiteral("No pin yet.");
      buttons.push_back({place, QStringLiteral("Place pin")});
    } else if (onTable && *onTable == pin->sceneId()) {
      text = QStringLiteral("Pinned on ") + (scene ? scene->name() : QStringLiteral("this scene"));
      buttons.push_back({QStringLiteral("book-show-pin-") + node.id(), QStringLiteral("Show on map")});
    } else {
      text = key + QStringLiteral("'s pin is on ") + (scene ? scene->name() : QStringLiteral("another scene")) + QStringLiteral(".");
      if (scene) buttons.push_back({QStringLiteral("book-go-to-pin-") + node.id(), QStringLiteral("Go to ") + scene->name()});
      buttons.push_back({place, QStringLiteral("Move it here")});
    }
    // The separators keep neighbouring pieces from running together. For node n1 without a pin the
    // string is n1, a zero character, "No pin yet.", a zero character, "place", character 1 and
    // "Place pin". The id is part of it because two areas can have the same text while their
    // handlers differ.
    shows = node.id() + QChar(0) + text;
    for (const auto& [key, label] : buttons) *shows += QChar(0) + key + QChar(1) + label;
  }
  if (shows == _pinShows) return;
  _pinShows = shows;
  if (_pinLine) {
    // A refresh can be set off by a press on one of this line's own buttons, for example Cancel,
    // so the line must not be deleted while that handler is still running. Hiding and detaching
    // take it off the panel at once; deleteLater removes it when control is back in the event
    // loop.
    _pinLine->hide();
    _pinLine->setParent(nullptr);
    _pinLine->deleteLater();
    _pinLine = nullptr;
  }
  if (!shows) return;
  _pinLine = new QWidget(_pinBox);
  _pinLine->setObjectName(QStringLiteral("book-pin-line"));
  auto* column = new QVBoxLayout(_pinLine);
  column->setContentsMargins(bookTabSide, 0, 8, 8);
  column->setSpacing(2);
  // The waiting state is read back from the buttons: it is the one case with a single button whose
  // key is the cancel key. "No pin yet." also has one button, but its key is "place".
  const bool armed = buttons.size() == 1 && buttons.front().first == QStringLiteral("book-pin-cancel");
  QLabel* line = bookTabText(text, appTheme().text.bodySmall.withColor(armed ? palette::primary : palette::secondary),
                             _pinLine, armed ? QStringLiteral("book-pin-armed") : QStringLiteral("book-pin-text"));
  line->setTextFormat(Qt::PlainText);
  column->addWidget(line);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  // The handlers live on after this call, while node is only a reference, so they hold this copy.
  const BookNode shown = node;
  for (const auto& [key, label] : buttons) {
    const bool placing = key == QStringLiteral("place");
    auto* button = bookTabButton(label, BrindleButtonKind::text,
                                 placing ? QStringLiteral("book-place-pin-") + node.id() : key, _pinLine);
    if (placing) {
      button->setIcon(icons::areaPin);
      button->setToolTip(QStringLiteral("Put ") + node.areaName() +
                         QStringLiteral("'s pin on the scene in view. Players won't see it until you reveal it."));
      button->setOnPressed([this, shown] {
        if (_options.actions.armPin) _options.actions.armPin(shown);
      });
    } else if (key == QStringLiteral("book-pin-cancel")) {
      button->setOnPressed([this] {
        if (_options.actions.disarmPin) _options.actions.disarmPin();
      });
    } else if (key.startsWith(QStringLiteral("book-show-pin-"))) {
      // The key "book-show-pin-" is added only in a branch where a pin exists, so it can be
      // dereferenced here without a test.
      const AreaPin at = *pin;
      button->setOnPressed([this, at] {
        if (_options.actions.lookAtPin) _options.actions.lookAtPin(at);
      });
    } else {
      // Only the "book-go-to-pin-" key is left for this branch, and it is added only when scene is
      // set. A new kind of button needs its own branch above, or it would dereference an empty
      // scene.
      const SceneInfo to = *scene;
      button->setOnPressed([this, to] {
        if (_options.actions.openScene) _options.actions.openScene(to);
      });
    }
    row->addWidget(button);
  }
  row->addStretch(1);
  column->addLayout(row);
  // The line is made after the constructor's sweep for focus, so it needs its own.
  keepFocusAway(*_pinLine);
  _pinBox->layout()->addWidget(_pinLine);
  // A child created after its parent is already on screen stays hidden until it is shown.
  _pinLine->show();
}

BookBlockActions BookTab::blockActions() {
  // The handlers go to block views and may be called late, after a dialog for instance. The
  // QPointer turns null when the tab is destroyed, so they can stop there; a plain this could not
  // tell them.
  const QPointer<BookTab> self = this;
  return {.source = QStringLiteral("book"),
          .showStatBlock = _options.actions.showStatBlock,
          .placeCreature =
              [self](const BookBlock& block, const rules::ContentEntry& entry) {
                if (!self) return;
                if (self->_options.actions.placeCreature) self->_options.actions.placeCreature(entry);
                // The count is kept by block id in the controller. refreshBody reads it back
                // through placed as part of what the row shows, so a new count leads to a new row.
                self->_controller.countPlaced(block.id());
              },
          .placeLabel = [&controller = _controller](const BookBlock& block) { return controller.placeLabel(block); },
          .openScene = _options.actions.openScene,
          .rollTable =
              [self](const RollTable& table) {
                if (!self) return;
                platform::detach(rollBookTable(self, self->_container, self->_options.campaignId, table),
                                 "Rolling a book table", {});
              }};
}

// Nests two widgets: a BookBlockView draws the block and a RevealableBlock around it adds the eye,
// the pulse and the showing on the table. Everything the handlers need is captured by value,
// because book, node and block are references that hold only during this call.
QWidget* BookTab::blockRow(const Book& book, const BookNode& node, const BookBlock& block, int number) {
  const bool revealed = _options.actions.revealed && _options.actions.revealed->value().isRevealed(block.id().toStdString());
  const QPointer<BookTab> self = this;
  BookBlockViewOptions view{.block = block,
                            .campaignId = _options.campaignId,
                            .size = BrindleRichSize::medium,
                            .surface = BookSurface::panel,
                            .onLink =
                                [self](const base::BookLink& link) {
                                  if (!self || !self->_book) return;
                                  // Looks the link up in the book as it is when pressed, not as it
                                  // was when the row was made. A link that leads nowhere does
                                  // nothing.
                                  if (const std::optional<QString> to = linkTarget(*self->_book, link)) {
                                    self->_controller.show(*to);
                                  }
                                },
                            .actions = blockActions()};
  // Three things are needed before a picture can be opened: an image block, an asset in it, and
  // someone to open it. The section's heading goes along as the title.
  if (block.type() == BlockType::image && block.assetId() && _options.openPicture) {
    view.openPicture = [open = _options.openPicture, title = node.heading()](const BookBlock& shown) {
      return open(shown, title);
    };
  }
  auto* child = new BookBlockView(_container, std::move(view));
  child->setObjectName(QStringLiteral("book-tab-block-") + block.id());
  RevealableBlockOptions options{.block = block,
                                 .revealed = revealed,
                                 .pulse = _controller.highlight() == block.id(),
                                 .onPulsed = [self] {
                                   if (self) self->_controller.pulsed();
                                 },
                                 .label = node.heading() + QStringLiteral(", block %1").arg(number),
                                 .onReveal =
                                     [self, block](bool reveal) {
                                       // Passes the wanted state on and leaves the row as it is.
                                       // The row changes when the revealed state is updated, which
                                       // runs refresh through the listener.
                                       if (!self || !self->_book || !self->_options.actions.reveal) return;
                                       self->_options.actions.reveal(*self->_book, block, reveal);
                                     },
                                 .child = child};
  // Only image blocks get this handler. The title is worked out while the row is made and kept by
  // value, so the handler does not need the book; the source sent names the block by its id.
  if (block.type() == BlockType::image) {
    options.onShowOnTable = [self, block, title = tableTitleOf(book, block)] {
      if (!self || !self->_options.actions.tableShower) return;
      protocol::TableSourceDto source(protocol::TableSourceKind::block, block.id().toStdString());
      platform::detach(self->_options.actions.tableShower->show(self, std::move(source), title), "Showing a picture", {});
    };
  }
  auto* row = new RevealableBlock(std::move(options));
  keepFocusAway(*row);
  return row;
}

// Shows one of two things in the same layout: a chapter lists its child nodes as rows to tap, a
// section lists its blocks. The keys of the two kinds differ, so moving between them never takes
// one kind of row for the other.
void BookTab::refreshBody(const Book& book, const BookNode& node) {
  const TextTheme& text = appTheme().text;
  _bodyRows->begin();
  if (node.isChapter()) {
    // The two kinds of body share one layout, so each sets the spacing it needs: none between a
    // chapter's rows, 12 between a section's blocks.
    _body->setSpacing(0);
    const std::vector<BookNode> children = book.childrenOf(node.id());
    if (children.empty()) {
      // The constant 0 stands for content that does not change: as long as the key is there, the
      // row has no reason to be made again.
      _bodyRows->add(QStringLiteral("no-sections"), 0, [this, &text] {
        QLabel* none = bookTabText(QStringLiteral("No sections yet."), text.bodySmall.withColor(palette::secondary), nullptr);
        none->setContentsMargins(8, 4, 8, 4);
        return static_cast<QWidget*>(none);
      });
    }
    for (const BookNode& child : children) {
      const BookTabChapterRowShows shows{child.heading(), kindIcon(child)};
      const QString id = child.id();
      _bodyRows->add(QStringLiteral("book-tab-node-") + id, shows, [this, shows, id] {
        auto* row = new BrindleListRow(shows.heading);
        row->setObjectName(QStringLiteral("book-tab-node-") + id);
        row->setLeadingIcon(shows.icon);
        row->setTrailingIcon(icons::chevronRight);
        row->setDense(true);
        row->setFocusPolicy(Qt::NoFocus);
        // The tapped child becomes the current node through the controller, and the refresh that
        // follows replaces this very list with the child's own body.
        row->setOnTap([this, id] { _controller.show(id); });
        return static_cast<QWidget*>(row);
      });
    }
    _bodyRows->end();
    return;
  }
  _body->setSpacing(12);
  const std::vector<BookBlock> blocks = book.blocksOf(node.id());
  if (blocks.empty()) {
    _bodyRows->add(QStringLiteral("no-blocks"), 0, [&text] {
      QLabel* none = bookTabText(QStringLiteral("Nothing in this section yet. Write it with the pencil."),
                                 text.bodySmall.withColor(palette::secondary), nullptr);
      none->setContentsMargins(8, 4, 8, 4);
      return static_cast<QWidget*>(none);
    });
  }
  const table_state::RevealedBook revealed =
      _options.actions.revealed ? _options.actions.revealed->value() : table_state::RevealedBook();
  // Numbers start at 1 and count all blocks in order. A block put in before the second one makes
  // that one "block 3", so its row and those after it are made again with new labels.
  int number = 0;
  for (const BookBlock& block : blocks) {
    ++number;
    const BookTabBlockShows shows{.block = block,
                                  .revealed = revealed.isRevealed(block.id().toStdString()),
                                  .pulse = _controller.highlight() == block.id(),
                                  .label = node.heading() + QStringLiteral(", block %1").arg(number),
                                  .placed = _controller.placed(block.id()),
                                  .first = number == 1};
    // The builder holds references to the loop's block and to the caller's book and node, so it
    // has to run before this step of the loop ends; it must not be stored for later.
    _bodyRows->add(QStringLiteral("book-tab-row-") + block.id(), shows,
                   [this, &book, &node, &block, number] { return blockRow(book, node, block, number); });
  }
  _bodyRows->end();
}

void BookTab::refreshHandouts() {
  const TextTheme& text = appTheme().text;
  const platform::AsyncValue<std::vector<Handout>>& handouts = _container.read(handoutsProvider(_options.campaignId));
  _listRows->begin();
  // Loading and failing have different keys, although both pass 0 as what they show. With one
  // shared key the bar would look unchanged and would stay when the load failed.
  if (!handouts.value()) {
    const bool failed = handouts.hasError();
    _listRows->add(failed ? QStringLiteral("handouts-failed") : QStringLiteral("handouts-loading"), 0, [failed, &text] {
      if (!failed) return bookTabProgress(nullptr);
      QLabel* problem = bookTabText(QStringLiteral("Couldn't load the handouts."), text.bodyMedium.withColor(palette::error), nullptr);
      problem->setContentsMargins(bookTabSide, 8, bookTabSide, 8);
      return static_cast<QWidget*>(problem);
    });
    _listRows->end();
    return;
  }
  // Whether the list is empty is all that can change in the hint, so this flag serves as its
  // compared value: the first handout added removes the second line, and deleting the last brings
  // it back.
  const bool none = handouts.value()->empty();
  _listRows->add(QStringLiteral("book-tab-handouts-hint"), none, [none, &text] {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(bookTabSide, 4, bookTabSide, 8);
    column->setSpacing(6);
    column->addWidget(bookTabText(QStringLiteral("Press the eye on a handout to show it to your players."),
                                  text.bodySmall.withColor(palette::secondary), box, QStringLiteral("book-tab-handouts-hint")));
    if (none) {
      column->addWidget(bookTabText(QStringLiteral("No handouts yet. Add them in the book, under Handouts."),
                                    text.bodyMedium, box, QStringLiteral("book-tab-handouts-empty")));
    }
    return static_cast<QWidget*>(box);
  });
  const table_state::ShownHandouts shownNow =
      _options.actions.shownHandouts ? _options.actions.shownHandouts->value() : table_state::ShownHandouts();
  const QPointer<BookTab> self = this;
  for (const Handout& handout : *handouts.value()) {
    // Taken from the stored title, because the displayed one always has text after handoutTitleOr.
    const bool untitled = handout.title().isEmpty();
    const BookTabHandoutShows shows{.title = handoutTitleOr(handout.title()),
                                    .picture = handout.imageAssetId().has_value(),
                                    .shown = shownNow.find(handout.id().toStdString()) != nullptr};
    _listRows->add(QStringLiteral("book-tab-handout-") + handout.id(), shows, [self, handout, shows, untitled] {
      // Stays empty for a handout without a picture, and the button is then given no action.
      std::function<void()> onTable;
      if (shows.picture) {
        onTable = [self, id = handout.id(), title = shows.title] {
          if (!self || !self->_options.actions.tableShower) return;
          protocol::TableSourceDto source(protocol::TableSourceKind::handout, id.toStdString());
          platform::detach(self->_options.actions.tableShower->show(self, std::move(source), title), "Showing a handout", {});
        };
      }
      auto* table = new ShowOnTableButton(shows.title, std::move(onTable));
      table->setObjectName(QStringLiteral("handout-show-on-table-") + handout.id());
      auto* eye = new BrindleIconButton(shows.shown ? icons::eye : icons::eyeOff);
      eye->setObjectName(QStringLiteral("handout-eye-") + handout.id());
      eye->setIconSize(18);
      eye->setBoxSize(28);
      eye->setColor(shows.shown ? palette::onSurface : palette::secondary);
      eye->setTooltip(shows.shown ? QStringLiteral("Hide from players: removes it from their Journal (the chat card stays)")
                                  : QStringLiteral("Show to players: they'll see it in chat and their Journal"));
      eye->setAccessibleName((shows.shown ? QStringLiteral("Hide from players: ") : QStringLiteral("Show to players: ")) +
                             shows.title);
      // Asks for the opposite of the state the row was made with. That state is part of what is
      // compared, so the eye, its tooltip and the request all speak of the same moment.
      eye->setOnPressed([self, handout, shown = shows.shown] {
        if (!self || !self->_options.actions.handoutShower) return;
        platform::detach(self->_options.actions.handoutShower->set(self, handout, !shown), "Showing a handout", {});
      });
      // Only here do the two buttons get a parent. keepFocusAway has to come after this, since it
      // finds them as children of the row.
      auto* row = new ShowableRow(icons::handout, shows.title, untitled, QString(), shows.shown, {table, eye});
      row->setObjectName(QStringLiteral("book-tab-handout-") + handout.id());
      keepFocusAway(*row);
      return static_cast<QWidget*>(row);
    });
  }
  _listRows->end();
}

void BookTab::refreshTables() {
  const TextTheme& text = appTheme().text;
  const platform::AsyncValue<std::vector<RollTable>>& tables = _container.read(rollTablesProvider(_options.campaignId));
  _listRows->begin();
  // As with handouts, an earlier value is still shown if a reload fails; the failure row is for an
  // error with no tables to show.
  if (!tables.value()) {
    const bool failed = tables.hasError();
    _listRows->add(failed ? QStringLiteral("tables-failed") : QStringLiteral("tables-loading"), 0, [failed, &text] {
      if (!failed) return bookTabProgress(nullptr);
      QLabel* problem = bookTabText(QStringLiteral("Couldn't load the tables."), text.bodyMedium.withColor(palette::error), nullptr);
      problem->setContentsMargins(bookTabSide, 8, bookTabSide, 8);
      return static_cast<QWidget*>(problem);
    });
    _listRows->end();
    return;
  }
  const bool none = tables.value()->empty();
  _listRows->add(QStringLiteral("book-tab-tables-hint"), none, [none, &text] {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(bookTabSide, 4, bookTabSide, 8);
    column->setSpacing(6);
    column->addWidget(bookTabText(QStringLiteral("Rolls go to chat for whoever the chat's Rolls chip says."),
                                  text.bodySmall.withColor(palette::secondary), box, QStringLiteral("book-tab-tables-hint")));
    if (none) {
      column->addWidget(bookTabText(QStringLiteral("No tables yet. Add them in the book, under Tables."), text.bodyMedium,
                                    box, QStringLiteral("book-tab-tables-empty")));
    }
    return static_cast<QWidget*>(box);
  });
  const QPointer<BookTab> self = this;
  for (const RollTable& table : *tables.value()) {
    const bool untitled = table.name().isEmpty();
    // A table without rows cannot be rolled. Its button stays, but gets no handler and a tooltip
    // that says what to do.
    const BookTabTableShows shows{.name = untitled ? QStringLiteral("Untitled table") : table.name(),
                                  .rows = RollTable::rowsLine(table.rows()),
                                  .rollable = !table.rows().empty()};
    // Compares the table along with the shown text, because the roll handler keeps its own copy.
    // An edit to a row's wording may leave the name and the rows line as they are, and without the
    // table in the pair the button would go on rolling the old rows.
    _listRows->add(QStringLiteral("book-tab-table-") + table.id(), std::make_pair(shows, table), [self, table, shows, untitled] {
      auto* roll = bookTabButton(QStringLiteral("Roll"), BrindleButtonKind::text, QStringLiteral("table-roll-") + table.id(), nullptr);
      roll->setToolTip(shows.rollable ? QStringLiteral("Roll ") + shows.name + QStringLiteral(": the row goes to chat")
                                      : QStringLiteral("Add rows to roll it"));
      if (shows.rollable) {
        roll->setOnPressed([self, table] {
          // The tab is checked before its container and options are read, and is also handed on as
          // a QPointer, since the roll is detached and may end after the panel has closed.
          if (!self) return;
          platform::detach(rollBookTable(self, self->_container, self->_options.campaignId, table), "Rolling a book table", {});
        });
      }
      // Tables have no shown state towards the players, so the flag is false and the strip at the
      // left edge is never painted for them.
      auto* row = new ShowableRow(icons::rollTable, shows.name, untitled, shows.rows, false, {roll});
      row->setObjectName(QStringLiteral("book-tab-table-") + table.id());
      keepFocusAway(*row);
      return static_cast<QWidget*>(row);
    });
  }
  _listRows->end();
}

}  // namespace app
