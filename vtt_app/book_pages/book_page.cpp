/*
 * Lays out the page for one chapter or section and keeps it in step with the book. The constructor
 * builds the head (heading, rule, kind line, optional note) and one of two bodies, then lets
 * watchScenes fill the kind line, which must exist by then. Later versions of the same node come
 * in through setBook, which stores the new values first because the refresh steps read them from
 * the members. Choices travel the other way, from a menu, segment or button to a callback in the
 * page's one BookPageActions member, which the kind line and the block list refer to instead of
 * holding their own.
 */
#include "vtt_app/book_pages/book_page.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/book_pages/book_outline.h"
#include "vtt_app/book_pages/book_page_blocks.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int bookPageStart = 10;  // the inner margins of 9.5 and 45.5, on whole pixels
constexpr int bookPageEnd = 46;
constexpr int bookKindChevron = 20;
constexpr int bookContentsRowHeight = 36;

// Turns a table of kinds into menu entries. The entry's value is the enum's integer, which the
// menu's callback casts back to the same enum, so the table and the cast have to agree on E. An
// empty `current` equals none of the words and leaves the menu without a check mark.
template <class E>
std::vector<BrindleMenuEntry> bookKindEntries(const auto& words, std::optional<E> current) {
  std::vector<BrindleMenuEntry> entries;
  for (const BookWord<E>& word : words) {
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(word.value),
                                      .label = QString::fromUtf8(word.label.data(), static_cast<int>(word.label.size())),
                                      .checked = current == word.value,
                                      .detail = QString::fromUtf8(word.hint.data(), static_cast<int>(word.hint.size()))});
  }
  return entries;
}

// One child of a chapter: its kind icon, its heading and a chevron; a tap opens it.
BrindlePress* bookContentsRow(const BookNode& child, std::function<void()> open, QWidget* parent) {
  auto* row = new BrindlePress(parent);
  row->setObjectName(QStringLiteral("book-page-contents-") + child.id());
  row->setFixedHeight(bookContentsRowHeight);
  row->setSemantics(BrindleSemantics{.label = child.heading()});
  row->setOnTap(std::move(open));
  // The icon, the heading and the flag are copied into the builder because it runs at later
  // paints, when `child` may no longer exist.
  const char32_t icon = kindIcon(child);
  const QString heading = child.heading();
  const bool titled = !child.title().isEmpty();
  row->setBuilder([icon, heading, titled](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QColor wash = state.wash(); wash.alpha() > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(wash);
      painter.drawRoundedRect(box, 6, 6);
    }
    paintIcon(painter, icon, QRectF(box.left() + 4, box.center().y() - 8, 16, 16), palette::secondary);
    // The text gets what the icon and the chevron leave over: it starts 4 + 16 + 10 = 30 px in and
    // stops 18 + 4 = 22 px before the end. A row 300 px wide leaves 248 px, and a longer heading
    // is cut with an ellipsis. In a very narrow row the width stops at 0 instead of going
    // negative.
    const double left = box.left() + 4 + 16 + 10;
    const double right = box.right() - 18 - 4;
    painter.setFont(appTheme().text.bodyMedium.font());
    painter.setPen(titled ? palette::onSurface : palette::secondary);
    painter.drawText(QRectF(left, box.top(), std::max(0.0, right - left), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(heading, Qt::ElideRight, std::max(0.0, right - left)));
    paintIcon(painter, icons::chevronRight, QRectF(box.right() - 18, box.center().y() - 9, 18, 18), palette::secondary);
  });
  return row;
}

}  // namespace

// Works from the arguments alone, so the caller has to look up the pin and the scene's name. A pin
// without a name gives "Area · pinned on a scene".
QString bookKindLineText(const BookNode& node, const std::optional<AreaPin>& pin, const std::optional<QString>& sceneName) {
  if (node.isChapter()) return label(node.chapterKind().value_or(ChapterKind::chapter));
  // A section without a stored kind counts as general. The pin matters for areas alone: a pinned
  // section of another kind still shows just its kind's label.
  const SectionKind kind = node.sectionKind().value_or(SectionKind::general);
  if (kind != SectionKind::area) return label(kind);
  if (!pin) return QStringLiteral("Area · no pin yet: pin it from the Book tab at the table");
  return QStringLiteral("Area · pinned on ") + sceneName.value_or(QStringLiteral("a scene"));
}

// ---- the kind line ----

BookKindLine::BookKindLine(const BookNode& node, const BookPageActions& actions, QWidget* parent)
    : BrindlePress(parent), _actions(actions) {
  setObjectName(QStringLiteral("book-page-kind"));
  // Maximum makes the one-line width from sizeHint the upper limit: the line never stretches
  // across the page, but it may get narrower, and then heightForWidth gives it the height for the
  // wrapped text.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  // The menu starts empty and must exist before setNode below, which fills it. The text stays
  // empty until the page calls setText.
  _menu = new BrindleMenuAnchor(this, {});
  _menu->setOnSelected([this](const QVariant& value) {
    // Copies: the editor may build the page again from inside the callback.
    const auto onChapter = _actions.onChapterKind;
    const auto onSection = _actions.onSectionKind;
    if (_chapter && onChapter) onChapter(static_cast<ChapterKind>(value.toInt()));
    if (!_chapter && onSection) onSection(static_cast<SectionKind>(value.toInt()));
  });
  setOnTap([this] { _menu->toggle(); });
  setNode(node);
}

// Switches the line to the node's sort and kinds. `_chapter` also tells the menu's callback which
// enum a chosen integer belongs to, so it has to change together with the entries. The text is not
// touched here, since it depends on the pin and the scene; setText must follow, and it must come
// second because it copies the tooltip set here into the semantics.
void BookKindLine::setNode(const BookNode& node) {
  _chapter = node.isChapter();
  setToolTip(_chapter ? QStringLiteral("Kind of chapter") : QStringLiteral("Kind of section"));
  _menu->setEntries(_chapter ? bookKindEntries<ChapterKind>(kChapterKindWords, node.chapterKind())
                             : bookKindEntries<SectionKind>(kSectionKindWords, node.sectionKind()));
}

// The size hint is measured from the text, so a new text needs a new layout pass as well as a
// repaint.
void BookKindLine::setText(QString text) {
  _text = std::move(text);
  setSemantics(BrindleSemantics{.label = _text, .tooltip = toolTip(), .expanded = _menu->isOpen()});
  updateGeometry();
  update();
}

// The size for the text on one line. An advance of 100.2 px rounds up to 101 and gets 2 + 20 + 8 =
// 30 px more for the chevron and the margins, 131 in all. Rounding down could make the last word
// wrap. The height is at least 24 px.
QSize BookKindLine::sizeHint() const {
  const QFontMetricsF metrics(appTheme().text.bodyMedium.font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 2 + bookKindChevron + 8,
          std::max(24, static_cast<int>(std::ceil(metrics.height())) + 4)};
}

int BookKindLine::heightForWidth(int width) const {
  const QFontMetricsF metrics(appTheme().text.bodyMedium.font());
  const QRectF text = metrics.boundingRect(QRectF(0, 0, std::max(1, width - 2 - bookKindChevron - 8), 10000),
                                           Qt::TextWordWrap, _text);
  return std::max(24, static_cast<int>(std::ceil(text.height())) + 4);
}

void BookKindLine::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (const QColor wash = state.wash(); wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  painter.setFont(appTheme().text.bodyMedium.font());
  painter.setPen(palette::secondary);
  // The text shrinks and wraps before the chevron moves off the line.
  const double textWidth = std::max(0.0, width() - 2.0 - bookKindChevron - 8);
  // Measures the width the wrapped text really takes, so that the chevron follows the words and
  // not the edge of the widget. Text 80 px wide puts the chevron at 4 + 80 + 2 = 86. The 30 px
  // held back are the 4 before the text, the gap of 2, the chevron's 20 and 4 at the end; they
  // must match sizeHint and heightForWidth, or the text wraps at another width than the one it was
  // given height for.
  const QRectF text = QFontMetricsF(painter.font()).boundingRect(QRectF(4, 2, textWidth, height() - 4), Qt::TextWordWrap, _text);
  painter.drawText(QRectF(4, 2, textWidth, height() - 4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _text);
  paintIcon(painter, icons::selectChevron, QRectF(4 + text.width() + 2, (height() - bookKindChevron) / 2.0, bookKindChevron, bookKindChevron),
            palette::secondary);
}

// A right click opens the menu but does not close it, unlike a tap, which toggles it. The event
// stops here, so the base class doesn't take it for the start of a press.
void BookKindLine::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    if (!_menu->isOpen()) _menu->open();
    return;
  }
  BrindlePress::mousePressEvent(event);
}

// ---- the page ----

BookPage::BookPage(platform::ProviderContainer& container, QString campaignId, Book book, BookNode node,
                   std::optional<QString> editing, int revision, BookPageActions actions, QWidget* note, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _book(std::move(book)),
      _node(std::move(node)),
      _editing(std::move(editing)),
      _revision(revision),
      _actions(std::move(actions)) {
  setObjectName(QStringLiteral("page-") + _node.id());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* head = new QVBoxLayout;
  head->setContentsMargins(bookPageStart, 0, bookPageEnd, 0);
  head->setSpacing(0);
  // The heading is never blank for want of a title alone: heading() supplies the words, and the
  // colour shows that the title is missing. setBook repeats this choice of colour, so the two have
  // to change together.
  _title = styledLabel(_node.heading(),
                       AppFonts::title(30, _node.title().isEmpty() ? palette::secondary : palette::onSurface), this);
  _title->setObjectName(QStringLiteral("book-page-title"));
  _title->setWordWrap(true);
  head->addWidget(_title);
  head->addSpacing(10);
  head->addWidget(new BrindleNameRule(this), 0, Qt::AlignLeft);
  head->addSpacing(8);
  // `_actions` here is the member, which lives as long as the page. BookKindLine stores a
  // reference to it, so a local or a temporary would leave that reference dangling.
  _kind = new BookKindLine(_node, _actions, this);
  head->addWidget(_kind, 0, Qt::AlignLeft);
  if (note) {
    head->addSpacing(16);
    // With the page as its parent, the note is deleted along with it.
    note->setParent(this);
    head->addWidget(note);
  }
  column->addLayout(head);
  // The first block's text toolbar floats above it; a note's button stays clear of it.
  column->addSpacing(note ? std::max(24, BrindleRichToolbar::clearance() + 8) : 24);
  // Kept for setBook, which swaps a chapter's body inside this layout.
  _column = column;
  _body = _node.isChapter() ? chapterBody() : sectionBody();
  column->addWidget(_body);
  // The stretch takes the spare height, so a short page stays at the top.
  column->addStretch(1);
  watchScenes();
}

// Runs at construction and again on each setBook, because a change of the book can add or remove
// the pin. Without a pin an empty subscription replaces the earlier one, and changes to the scenes
// no longer redraw the line. The final call shows the text at once in both cases, without waiting
// for a scene to change.
void BookPage::watchScenes() {
  // The scene's name is needed only for a pin.
  if (_book.pinOf(_node.id())) {
    _scenes = _container.listen(scenesProvider(_campaignId), [this](const auto&) { showKindLine(); });
  } else {
    _scenes = {};
  }
  showKindLine();
}

// The node must be of the same sort as before. `_empty` and `_blocks` are made by sectionBody
// alone, so a page built for a chapter has neither and can't be turned into a section's.
void BookPage::setBook(Book book, BookNode node, std::optional<QString> editing, int revision, BookPageActions actions) {
  _book = std::move(book);
  _node = std::move(node);
  _editing = std::move(editing);
  _revision = revision;
  // In place: the kind line and the blocks hold on to this member.
  _actions = std::move(actions);
  _title->setText(_node.heading());
  applyTextStyle(*_title, AppFonts::title(30, _node.title().isEmpty() ? palette::secondary : palette::onSurface));
  // The kind line's node goes first: watchScenes ends in setText, which reads the tooltip that
  // setNode has just chosen.
  _kind->setNode(_node);
  watchScenes();
  if (_node.isChapter()) {
    // A chapter's body is a handful of rows: made again.
    QWidget* body = chapterBody();
    // The new body takes the old one's place before the old one is deleted, so the layout keeps
    // its order with the stretch last. chapterBody has by now pointed `_levelUp`, `_levelUpHint`
    // and `_addSection` at the new widgets; pointers that a caller took from the accessors earlier
    // are dead after this and must be fetched again.
    _column->replaceWidget(_body, body);
    delete _body;
    _body = body;
    return;
  }
  const std::vector<BookBlock> blocks = _book.blocksOf(_node.id());
  // The hint and the list both stay in the layout, so going between no blocks and some is just a
  // change of visibility.
  _empty->setVisible(blocks.empty());
  _blocks->setBlocks(blocks, _editing, _revision);
}

// Finds the pinned scene's name by its id. While the scenes have no value, or when none has that
// id, the name stays empty and the text falls back to "a scene". Without a pin the scenes aren't
// read.
void BookPage::showKindLine() {
  const std::optional<AreaPin> pin = _book.pinOf(_node.id());
  std::optional<QString> sceneName;
  if (pin) {
    const auto& scenes = _container.read(scenesProvider(_campaignId));
    if (scenes.value()) {
      for (const SceneInfo& scene : *scenes.value()) {
        if (scene.id() == pin->sceneId()) sceneName = scene.name();
      }
    }
  }
  _kind->setText(bookKindLineText(_node, pin, sceneName));
}

QWidget* BookPage::sectionBody() {
  const TextTheme& text = appTheme().text;
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const std::vector<BookBlock> blocks = _book.blocksOf(_node.id());
  _empty = styledLabel(
      QStringLiteral("Nothing here yet. Add text, a read-aloud, a sidebar, an image, a stat block or a scene link."),
      text.bodyMedium.withColor(palette::secondary), body);
  _empty->setObjectName(QStringLiteral("book-page-empty"));
  _empty->setWordWrap(true);
  _empty->setContentsMargins(bookPageStart, 0, 36, 8);
  // Built even when there are blocks, because setBook shows it once the last one is gone.
  _empty->setVisible(blocks.empty());
  column->addWidget(_empty);
  _blocks = new BookBlockList(_container, _campaignId, blocks, _editing, _revision, _actions, body);
  column->addWidget(_blocks);
  column->addSpacing(12);
  _addBlock = new BrindleButton(QStringLiteral("Add block"), BrindleButtonKind::text, body);
  _addBlock->setObjectName(QStringLiteral("book-add-block"));
  _addBlock->setIcon(icons::add);
  // The choices don't depend on the book, so they are made once and setBook leaves them alone. The
  // key is the wire word in lower case: a word "readAloud" would give "book-add-block-readaloud".
  std::vector<BrindleMenuEntry> entries;
  for (const BookWord<BlockType>& word : kBlockTypeWords) {
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(word.value),
                                      .label = label(word.value),
                                      .key = QStringLiteral("book-add-block-") + QString::fromUtf8(word.wire.data(), static_cast<int>(word.wire.size())).toLower(),
                                      .detail = hint(word.value)});
  }
  _addBlockMenu = new BrindleMenuAnchor(_addBlock, std::move(entries));
  _addBlockMenu->setOnSelected([this](const QVariant& value) {
    const auto onAddBlock = _actions.onAddBlock;
    if (onAddBlock) onAddBlock(static_cast<BlockType>(value.toInt()));
  });
  _addBlock->setOnPressed([this] { _addBlockMenu->toggle(); });
  column->addWidget(_addBlock, 0, Qt::AlignLeft);
  return body;
}

// Makes a new body from `_node` and `_book` and points the chapter's control members at it. It
// doesn't put the body into the page's layout; the constructor and setBook each do that in their
// own way.
QWidget* BookPage::chapterBody() {
  const TextTheme& text = appTheme().text;
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(bookPageStart, 0, bookPageEnd, 0);
  column->setSpacing(0);
  column->addWidget(styledLabel(QStringLiteral("Level-up at the end"), text.titleSmall, body));
  column->addSpacing(8);
  // The values are the numbers of levels themselves, so they go into a LevelUp without a lookup,
  // and 0 stands for none.
  _levelUp = new BrindleSegmented({{.value = 0, .label = QStringLiteral("None"), .key = QStringLiteral("book-level-up-0")},
                                   {.value = 1, .label = QStringLiteral("+1 level"), .key = QStringLiteral("book-level-up-1")},
                                   {.value = 2, .label = QStringLiteral("+2 levels"), .key = QStringLiteral("book-level-up-2")}},
                                  body);
  _levelUp->setObjectName(QStringLiteral("book-level-up"));
  // More than two levels matches no segment and shows none chosen.
  _levelUp->setSelected(_node.levelUp() ? _node.levelUp()->levels() : 0);
  const bool milestone = _book.header().advancement() == Advancement::milestone;
  // Without milestone advancement no handler is set, so nothing chosen here reaches the editor;
  // the hint below tells the user why.
  if (milestone) {
    _levelUp->setOnChanged([this](std::optional<QVariant> value) {
      if (!value || !_actions.onLevelUp) return;
      const int levels = value->toInt();
      const auto onLevelUp = _actions.onLevelUp;
      // None is reported as an empty option and not as a level-up of 0. Otherwise the stored note
      // goes along: changing "+1 level" with a note to "+2 levels" sends 2 and the same note,
      // which would be lost if only the number were sent.
      if (levels == 0) {
        onLevelUp(std::nullopt);
      } else {
        onLevelUp(LevelUp(levels, _node.levelUp() ? _node.levelUp()->note() : QString()));
      }
    });
  }
  column->addWidget(_levelUp, 0, Qt::AlignLeft);
  column->addSpacing(6);
  _levelUpHint = styledLabel(milestone ? QStringLiteral("Characters gain these levels when this chapter ends. Milestone advancement only.")
                                       : QStringLiteral("Only with milestone advancement (Book details)."),
                             text.bodySmall.withColor(palette::secondary), body);
  _levelUpHint->setWordWrap(true);
  column->addWidget(_levelUpHint);
  column->addSpacing(28);
  column->addWidget(styledLabel(QStringLiteral("Sections"), text.titleSmall, body));
  column->addSpacing(6);
  const std::vector<BookNode> children = _book.childrenOf(_node.id());
  if (children.empty()) {
    column->addWidget(styledLabel(QStringLiteral("No sections yet."), text.bodyMedium.withColor(palette::secondary), body));
  }
  for (const BookNode& child : children) {
    // The child is captured by value: the tap comes long after `children` has gone out of scope.
    column->addWidget(bookContentsRow(child, [this, child] {
      const auto onOpenNode = _actions.onOpenNode;
      if (onOpenNode) onOpenNode(child);
    }, body));
  }
  column->addSpacing(8);
  _addSection = new BrindleButton(QStringLiteral("Section"), BrindleButtonKind::text, body);
  _addSection->setObjectName(QStringLiteral("book-page-add-section"));
  _addSection->setIcon(icons::add);
  _addSection->setOnPressed([this] {
    const auto onAddSection = _actions.onAddSection;
    if (onAddSection) onAddSection();
  });
  column->addWidget(_addSection, 0, Qt::AlignLeft);
  return body;
}

}  // namespace app
