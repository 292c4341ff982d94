/*
 * Shows a section's blocks as a column in which one can be open for editing and any can be dragged
 * to a new place. BookBlockList matches each new set of blocks to its existing targets by id and
 * remakes a target only when it can't be kept, so that typing isn't interrupted by the save it
 * causes. A target holds either a drawn view or editing fields, next to a drag handle and a menu.
 * Edits, taps, menu choices and finished drags go out through BookPageActions, and their result
 * comes back through setBlocks; the pieces here don't change the book themselves.
 */
#include "vtt_app/book_pages/book_page_blocks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/book/book_boxes.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int blockFramePadding = 12;
constexpr int blockTagRoom = 8;  // above the frame, for the open block's type tag
constexpr int blockMotion = 120;  // ms
constexpr int blockTitleLength = 200;

// Chooses between BookInlineFields and BookBlockFields for an open block. BookInlineFields::build
// treats whatever is neither text nor read-aloud as a sidebar, so a type added here needs a branch
// there too.
bool isInlineBlock(BlockType type) {
  return type == BlockType::text || type == BlockType::readAloud || type == BlockType::sidebar;
}

QString blockTypeLabel(BlockType type) { return label(type); }

// A block's drag handle: a grab cursor and its tooltip; the list follows the press until the release.
class BookBlockHandle final : public QWidget {
 public:
  BookBlockHandle(BookBlockList& list, BookBlockTarget& target) : QWidget(&target), _list(list), _target(target) {
    setFixedSize(32, 32);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to reorder"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Undrawn, the handle still has its 32 by 32 px and still takes presses, so nothing moves when
    // the icon appears.
    if (!_target.columnShown()) return;
    QPainter painter(this);
    paintIcon(painter, icons::dragHandle, QRectF(7, 7, 18, 18), palette::secondary);
  }
  // The list compares this value with the geometry of its blocks, so it has to be in the list's
  // coordinates: a press 10 px down in a handle that sits at 200 gives 210. It is mapped anew for
  // each event because the handle moves along with its block during the drag.
  int listY(QMouseEvent* event) const { return mapTo(&_list, event->position().toPoint()).y(); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Accepting the press makes this widget the one that gets the moves and the release, even
    // after the pointer has left it, and keeps the press from reaching the block, where it could
    // count as a tap.
    event->accept();
    _dragging = true;
    setCursor(Qt::ClosedHandCursor);
    _list.dragStart(_target, listY(event));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!_dragging) return QWidget::mouseMoveEvent(event);
    event->accept();
    _list.dragMove(listY(event));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing another button during the drag doesn't end it.
    if (!_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    // Last: the move is reported, and the editor may build the page again.
    _list.dragEnd();
  }

 private:
  BookBlockList& _list;
  BookBlockTarget& _target;
  bool _dragging = false;
};

}  // namespace

// ---- the inline fields ----

BookInlineFields::BookInlineFields(BookBlock block, const BookPageActions& actions, QWidget* toolbarAnchor, QWidget* parent)
    : QWidget(parent), _block(std::move(block)), _actions(actions), _toolbarAnchor(toolbarAnchor), _body(_block.body()) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  build();
}

// Changes one key in the working copy and reports the whole body, so keys without a field here are
// passed on as they were. The callback gets a copy of the body, which stays valid even if the call
// ends with these fields being deleted.
void BookInlineFields::write(const char* key, base::Json value) {
  _body[key] = std::move(value);
  const auto onChanged = _actions.onChanged;
  if (onChanged) onChanged(_block, base::Json(_body));
}

// Makes the fields for the block's type, first at construction and again after a change of
// variant. Deleting the shown widget takes the title and the variant control inside it along,
// hence the resets.
void BookInlineFields::build() {
  delete _shown;
  _title = nullptr;
  _variant = nullptr;
  const BlockType type = _block.type();
  // Reads from the working copy and not from `_block`, so a rebuild keeps what was typed since the
  // block was opened.
  const BookBlock shown = _block.copyWith(_body);
  // A sidebar's editor doesn't ask for the focus, because its title takes it at the end of build;
  // text and read-aloud have no other field.
  BrindleRichEditorOptions options{
      .size = BrindleRichSize::large,
      .italic = type == BlockType::readAloud,
      .hint = type == BlockType::text        ? QStringLiteral("What happens here, and what only you know.")
              : type == BlockType::readAloud ? QStringLiteral("What you read out to your players.")
                                             : QStringLiteral("The tip, rule or lore."),
      .autofocus = type != BlockType::sidebar,
      .onLinkToSection = _actions.onLinkToSection,
      .onEscape = _actions.onRevert,
      .toolbarAnchor = _toolbarAnchor};
  _editor = new BrindleRichEditor(shown.markdown().toStdString(),
                                  [this](const std::string& markdown) { write("markdown", markdown); }, options);
  // An editor can be without a toolbar, so it is checked before it gets its name.
  if (_editor->toolbar()) _editor->toolbar()->setObjectName(QStringLiteral("book-block-toolbar"));
  if (type == BlockType::text) {
    _shown = _editor;
  } else if (type == BlockType::readAloud) {
    _shown = new ReadAloudBox(BookSurface::page, _editor);
  } else {
    _title = new QLineEdit(shown.sidebarTitle());
    _title->setObjectName(QStringLiteral("book-sidebar-title"));
    _title->setPlaceholderText(QStringLiteral("Title"));
    _title->setMaxLength(blockTitleLength);
    _title->setFrame(false);
    // Borderless also while focused: the box around it is the field.
    _title->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    _title->setFont(appTheme().text.titleSmall.font());
    // textEdited reports the user's typing and not text set by the program, so filling the field
    // doesn't count as an edit.
    connect(_title, &QLineEdit::textEdited, this, [this](const QString& text) { write("title", text.toStdString()); });
    std::vector<BrindleSegment> segments;
    for (const BookWord<SidebarVariant>& word : kSidebarVariantWords) {
      // The segment's value is the wire word itself, which the handler below writes into the body
      // unchanged. It must also match the string given to setSelected, or no segment shows as
      // chosen.
      segments.push_back({.value = QString::fromUtf8(word.wire.data(), static_cast<int>(word.wire.size())),
                          .label = label(word.value)});
    }
    _variant = new BrindleSegmented(std::move(segments));
    _variant->setObjectName(QStringLiteral("book-sidebar-variant"));
    _variant->setDense(true);
    _variant->setSelected(QString::fromUtf8(wireText(shown.variant()).data(), static_cast<int>(wireText(shown.variant()).size())));
    _variant->setOnChanged([this](std::optional<QVariant> value) {
      if (!value) return;
      // The write comes first because build reads the variant back from the working copy. The
      // rebuild is queued since it deletes the very control whose handler is running; called
      // directly, it would return into a deleted object. If these fields are gone before the queue
      // runs, Qt drops the call.
      write("variant", value->toString().toStdString());
      // The box's label follows the variant at once.
      QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
    });
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_variant, 0, Qt::AlignLeft);
    row->addStretch(1);
    _shown = new SidebarBox(label(shown.variant()), _title, _editor, footer);
    // Waits until build has finished and the title sits in its box and in the layout. The title is
    // the call's context, so a rebuild or a closed block before then cancels it.
    QMetaObject::invokeMethod(_title, [title = _title] { title->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  }
  _shown->setParent(this);
  _column->addWidget(_shown);
}

// ---- one block ----

BookBlockTarget::BookBlockTarget(BookBlockList& list, platform::ProviderContainer& container, const QString& campaignId,
                                 BookBlockFacts facts, const BookPageActions& actions, QWidget* parent)
    : BrindlePress(parent), _facts(std::move(facts)), _actions(actions) {
  setObjectName(QStringLiteral("book-block-") + _facts.block.id());
  // A closed block counts as a button, since a tap opens it. An open one is marked as selected and
  // is no button, because its fields are what the user works with.
  setSemantics(BrindleSemantics{.label = blockTypeLabel(_facts.block.type()), .selected = _facts.open, .button = !_facts.open});
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, blockTagRoom, 0, 0);
  row->setSpacing(4);
  _frame = new QWidget(this);
  _frame->setObjectName(QStringLiteral("book-block-frame-") + _facts.block.id());
  _frame->setAttribute(Qt::WA_TransparentForMouseEvents, !_facts.open);
  auto* inside = new QVBoxLayout(_frame);
  inside->setContentsMargins(blockFramePadding, blockFramePadding, blockFramePadding, blockFramePadding);
  // Carries the revision, so the fields made after a revert have another name: block "b7" goes
  // from "fields-b7-3" to "fields-b7-4".
  const QString fieldsKey = QStringLiteral("fields-%1-%2").arg(_facts.block.id()).arg(_facts.revision);
  // Picks one of three contents, which stays for the target's whole life. Opening, closing or
  // reverting a block therefore means a new target, made in setBlocks.
  if (_facts.open && isInlineBlock(_facts.block.type())) {
    _content = new BookInlineFields(_facts.block, _actions, _frame, _frame);
  } else if (_facts.open) {
    // These fields report a finished body themselves; the target only adds the block it belongs
    // to.
    _content = new BookBlockFields(container, _facts.block, campaignId, [this](const base::Json& body) {
      const auto onChanged = _actions.onChanged;
      if (onChanged) onChanged(_facts.block, body);
    }, _frame);
  } else {
    // The closed block's frame lets the pointer through to the block, which a tap opens: its text is only drawn.
    _content = new BookBlockView(container, {.block = _facts.block, .campaignId = campaignId, .size = BrindleRichSize::large,
                                             .surface = BookSurface::page, .actions = {.source = QStringLiteral("book")},
                                             .drawTextOnly = true},
                                 _frame);
  }
  if (_facts.open) _content->setObjectName(fieldsKey);
  inside->addWidget(_content);
  row->addWidget(_frame, 1);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(2, 0, 2, 0);
  side->setSpacing(0);
  _handle = new BookBlockHandle(list, *this);
  side->addWidget(_handle);
  _menu = new BrindleMenuButton(icons::more, {}, this);
  _menu->setObjectName(objectName() + QStringLiteral(".menu"));
  _menu->setTooltip(blockTypeLabel(_facts.block.type()) + QStringLiteral(" actions"));
  _menu->setIconSize(18);
  // The pointer going from the block onto one of these two is seen by the child and not by the
  // block, so the target listens for it to bring its look up to date.
  _menu->installEventFilter(this);
  _handle->installEventFilter(this);
  rebuildMenu();
  _menu->setOnSelected([this](const QVariant& value) {
    const auto onBlockAction = _actions.onBlockAction;
    if (onBlockAction) onBlockAction(_facts.block, static_cast<BlockAction>(value.toInt()));
  });
  // An open menu keeps the column shown, so both its opening and its closing have to refresh the
  // look.
  connect(&_menu->menu(), &BrindleAnchoredSurface::openChanged, this, [this] { refreshLook(); });
  side->addWidget(_menu);
  side->addStretch(1);
  // The width is fixed whether or not the handle and the menu are drawn, so the block's text
  // doesn't wrap anew when the pointer comes over it.
  auto* column = new QWidget(this);
  column->setFixedWidth(columnWidth);
  column->setLayout(side);  // which moves the handle and the menu into the column
  row->addWidget(column);

  for (QVariantAnimation* motion : {&_washMotion, &_borderMotion}) {
    motion->setDuration(blockMotion);
    motion->setEasingCurve(curves::easeOutCubicCurve());
  }
  connect(&_washMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _wash = v.toDouble(); update(); });
  connect(&_borderMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _border = v.toDouble(); update(); });
  // Starts at its final value: a target newly made for an open block has its border from the first
  // paint.
  _border = _facts.open ? 1 : 0;
  // An open block gets no tap handler, so a click beside its fields doesn't select it again.
  if (!_facts.open) {
    setOnTap([this] {
      const auto onSelectBlock = _actions.onSelectBlock;
      if (onSelectBlock) onSelectBlock(_facts.block.id());
    });
  }
  connect(this, &BrindlePress::pressStateChanged, this, [this] { refreshLook(); });
  refreshLook();
}

// Moves a kept target to a new place without touching its content. Just the menu depends on the
// place, and the early return leaves it alone when nothing has changed.
void BookBlockTarget::setPlace(int index, int count) {
  if (index == _facts.index && count == _facts.count) return;
  _facts.index = index;
  _facts.count = count;
  rebuildMenu();
}

// A move that would leave the list is disabled. With three blocks, index 0 can't move up and index
// 2 can't move down, as 2 < 3 - 1 is false; a single block can do neither.
void BookBlockTarget::rebuildMenu() {
  const auto item = [](BlockAction action, const char* text, bool enabled = true) {
    return BrindleMenuEntry(BrindleMenuItem{.value = static_cast<int>(action), .label = QString::fromUtf8(text), .enabled = enabled});
  };
  _menu->menu().setEntries({item(BlockAction::moveUp, "Move up", _facts.index > 0),
                            item(BlockAction::moveDown, "Move down", _facts.index < _facts.count - 1),
                            item(BlockAction::duplicate, "Duplicate"), BrindleMenuDivider{}, item(BlockAction::remove, "Delete")});
}

// The menu counts too: while it is open the pointer is usually over the menu and not the block,
// and without this its button would vanish beneath it.
bool BookBlockTarget::columnShown() const { return hovered() || _facts.open || _menu->menu().isOpen(); }

// Takes a level to its target from wherever it is now, so a hover that ends at 0.4 fades back from
// 0.4 and doesn't jump to 1 first. A run already going to the same target is left alone;
// refreshLook is called often, and restarting would draw the fade out.
void BookBlockTarget::animate(QVariantAnimation& animation, double& level, double target) {
  if (animation.endValue().isValid() && animation.endValue().toDouble() == target && animation.state() == QAbstractAnimation::Running) return;
  // Stopped before the level is set below, or a run still going would overwrite it with its next
  // step. With reduced motion, or while the block can't be seen, the level jumps straight to its
  // target.
  animation.stop();
  if (BrindleMotion::reduced(this) || !isVisible()) {
    level = target;
    update();
    return;
  }
  animation.setStartValue(level);
  animation.setEndValue(target);
  animation.start();
}

// Derives the look from the current state and not from what changed, so any event may call it, in
// any order.
void BookBlockTarget::refreshLook() {
  animate(_washMotion, _wash, hovered() && !_facts.open ? 1.0 : 0.0);
  animate(_borderMotion, _border, _facts.open ? 1.0 : 0.0);
  // The icon is made transparent and the button isn't hidden, so the button keeps its place in the
  // column and can still be clicked.
  _menu->setIconColor(columnShown() ? std::nullopt : std::optional<QColor>(Qt::transparent));
  _handle->update();
}

void BookBlockTarget::openMenu() {
  // One right click can arrive both as a mouse press and as a context menu event. The check keeps
  // the second from opening the menu again.
  if (!_menu->menu().isOpen()) _menu->open();
  refreshLook();
}

void BookBlockTarget::paintPress(QPainter& painter, const BrindlePressState&) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The border is 1.5 px wide and is drawn centred on its path, so an inset of 0.75 keeps its
  // outer edge on the frame's edge.
  const QRectF box = QRectF(_frame->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
  if (_wash > 0) {
    QColor wash = palette::hover;
    // The level scales the colour's own alpha: at half the fade a colour with alpha 0.08 is drawn
    // at 0.04.
    wash.setAlphaF(wash.alphaF() * _wash);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 8, 8);
  }
  if (_border > 0) {
    QColor gold = palette::primary;
    gold.setAlphaF(_border);
    painter.setPen(QPen(gold, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 8, 8);
  }
  if (_facts.open) {
    // The type tag over the frame's top edge, near its start.
    const QString tag = blockTypeLabel(_facts.block.type());
    const QFont font = appTheme().text.labelSmall.font();
    const double width = QFontMetricsF(font).horizontalAdvance(tag) + 12;
    // The tag straddles the top border. The layout puts the frame 8 px down, so the box begins at
    // 8.75 and the tag runs from 0.75 to 16.75. With less than blockTagRoom above the frame the
    // widget's edge would cut it off.
    const QRectF chip(box.left() + 12, box.top() - 8, width, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::primary);
    painter.drawRoundedRect(chip, 4, 4);
    painter.setFont(font);
    painter.setPen(palette::onPrimary);
    painter.drawText(chip, Qt::AlignCenter, tag);
  }
}

void BookBlockTarget::mousePressEvent(QMouseEvent* event) {
  // A right click anywhere on the block opens its menu, shown or not.
  if (event->button() == Qt::RightButton) {
    event->accept();
    openMenu();
    return;
  }
  BrindlePress::mousePressEvent(event);
}

// Covers the requests that come without a right click, such as the keyboard's menu key.
void BookBlockTarget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  openMenu();
}

bool BookBlockTarget::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == _menu || watched == _handle) && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    _childHover = event->type() == QEvent::Enter;
    refreshLook();
  }
  // The event is only observed: it goes on to the base class, so the button and the handle still
  // get their own enter and leave.
  return BrindlePress::eventFilter(watched, event);
}

// ---- the list ----

BookBlockList::BookBlockList(platform::ProviderContainer& container, const QString& campaignId,
                             const std::vector<BookBlock>& blocks, const std::optional<QString>& editing, int revision,
                             const BookPageActions& actions, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(campaignId), _actions(actions) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(8);
  // There are no targets yet, so this first call makes one for each block.
  setBlocks(blocks, editing, revision);
}

// Brings the targets in line with the new blocks. Each old target is found by its block's id and
// is then kept, remade or, when its block is gone, deleted; the column is refilled only if a
// target is new or the order differs. Ids must be unique within the list, since the lookup holds
// one target for each.
void BookBlockList::setBlocks(const std::vector<BookBlock>& blocks, const std::optional<QString>& editing, int revision) {
  _lastRebuilt = 0;
  QHash<QString, BookBlockTarget*> kept;
  for (BookBlockTarget* target : _targets) kept.insert(target->block().id(), target);
  std::vector<BookBlockTarget*> next;
  const int count = static_cast<int>(blocks.size());
  for (int index = 0; index < count; ++index) {
    const BookBlock& block = blocks[static_cast<std::size_t>(index)];
    const bool open = editing && *editing == block.id();
    // A closed block always gets revision 0. Raising the revision from 3 to 4 therefore changes
    // the facts of the open block alone, and the closed ones compare equal and stay.
    BookBlockFacts facts{.block = block, .index = index, .count = count, .open = open, .revision = open ? revision : 0};
    // take also removes the target from `kept`, so what remains there after the loop belongs to
    // blocks that are gone. An unknown id gives null and leads to a new target.
    BookBlockTarget* target = kept.take(block.id());
    // Only a new place in the list: the menu follows, the view stays. The open block keeps its fields and their
    // working copy while its body comes back from the save (until a revert raises the revision).
    const bool keepsFields = target && open && target->facts().open && target->facts().revision == facts.revision &&
                             target->facts().block.type() == block.type();
    // This has to come before the comparison below, which looks at the whole facts, index and
    // count included. A closed block that only moved from 2 to 0 is first given its new place,
    // then compares equal and is kept.
    if (target && (keepsFields || (target->facts().block == block && !open && !target->facts().open)))
      target->setPlace(index, count);
    // What gets here has changed its content, been opened or closed, or had its revision raised.
    // The content is chosen in the constructor, so the target is replaced and not updated.
    if (target && !keepsFields && !(target->facts() == facts)) {
      // A drag in progress ends without a report when its block is remade; otherwise dragMove
      // would go on with a deleted widget.
      if (target == _dragged) _dragged = nullptr;
      delete target;
      target = nullptr;
    }
    if (!target) {
      target = new BookBlockTarget(*this, _container, _campaignId, std::move(facts), _actions, this);
      ++_lastRebuilt;
    }
    next.push_back(target);
  }
  // Going through a QHash this way yields its values, here the targets whose blocks are no longer
  // in the list.
  for (BookBlockTarget* gone : kept) {
    if (gone == _dragged) _dragged = nullptr;
    delete gone;
  }
  // A target made anew may sit at the address of the one just deleted, so equal pointers alone don't prove the
  // order unchanged: a new target is never in the column yet.
  const bool sameOrder = _lastRebuilt == 0 && next == _targets;
  _targets = std::move(next);
  if (sameOrder) return;
  // Taking the targets out and adding them again in turn gives the column the order of `_targets`.
  // Removing one that was just made and isn't in the layout yet does nothing.
  for (BookBlockTarget* target : _targets) _column->removeWidget(target);
  for (BookBlockTarget* target : _targets) _column->addWidget(target);
}

// Null when no block has this id.
BookBlockTarget* BookBlockList::targetOf(const QString& blockId) const {
  for (BookBlockTarget* target : _targets) {
    if (target->block().id() == blockId) return target;
  }
  return nullptr;
}

void BookBlockList::dragStart(BookBlockTarget& target, int) {
  if (_dragged) return;
  _dragged = &target;
  // The column holds nothing but targets, in list order, so its index is also the block's index. A
  // drag that never moves leaves both values equal, and dragEnd then reports nothing.
  _dragFrom = _dragTo = _column->indexOf(&target);
  // Drawn above its neighbours while it is being dragged.
  target.raise();
}

void BookBlockList::dragMove(int y) {
  if (!_dragged) return;
  // The block takes the place of the one under the pointer; the others close up around it.
  int to = _dragTo;
  for (int index = 0; index < _column->count(); ++index) {
    QWidget* each = _column->itemAt(index)->widget();
    if (!each || each == _dragged) continue;
    const QRect box = each->geometry();
    // In the gap between two blocks, or over the dragged block itself, nothing matches and the
    // last place stands, so the block doesn't jump back.
    if (y >= box.top() && y < box.bottom()) to = index;
  }
  if (to == _dragTo) return;
  _dragTo = to;
  // `to` is the index after the block has been taken out: dragging A of A, B, C over C gives 2,
  // and putting A back at 2 makes B, C, A. Just the layout changes here; `_targets` keeps the old
  // order until setBlocks brings the new one.
  _column->removeWidget(_dragged);
  _column->insertWidget(to, _dragged);
}

void BookBlockList::dragEnd() {
  if (!_dragged) return;
  // Cleared before the report, which may lead to new blocks or a new page; the drag has to be over
  // by then.
  _dragged = nullptr;
  const int from = _dragFrom;
  const int to = _dragTo;
  // A block put back where it started is no change and isn't reported. Otherwise `to` is the
  // block's final index, counted without it in its old place.
  if (from == to) return;
  const auto onReorder = _actions.onReorder;
  if (onReorder) onReorder(from, to);
}

}  // namespace app
