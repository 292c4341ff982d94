/*
 * A text editor that holds its content as a Qt document and hands it out as Markdown. Markdown
 * goes through a delta into the document on construction; after that a document change comes to
 * changed(), then report(), which reads the document back and tells the owner only when the
 * Markdown differs. The format buttons and their keys end in the same toggle methods, which work
 * out the new value from selectionAttributes() and pass it to formatSelection(). The toolbar
 * becomes a child of the window, not of the editor, and is placed, shown and hidden with the
 * editor's focus.
 */
#include "vtt_app/ui/richtext/brindle_rich_editor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTimer>

#include "base/rich_text/markdown_delta.h"
#include "platform/state/detached_task.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// The toolbar's look, from the palette.
struct RichToolbarStyle {
  QColor background = palette::canvas;
  QColor border = palette::outlineVariant;
  QColor shadow = palette::raisedShadow;
  QColor selectedFill = palette::secondaryContainer;
  QColor selectedIcon = palette::onSecondaryContainer;
  QColor icon = palette::onSurfaceVariant;
  double radius = 6;
  int padding = 2;
  int button = 32;
  int icon_size = 18;
  int gap = 8;  // above the anchor
};

const RichToolbarStyle& richToolbarStyle() {
  static const RichToolbarStyle style;
  return style;
}

// A button without a selected state of its own: each paint asks `selected` again, so a repaint is
// enough to bring it up to date after the selection or a format changes.
class RichToolButton : public QAbstractButton {
 public:
  RichToolButton(char32_t glyph, const QString& tip, std::function<bool()> selected, QWidget* parent)
      : QAbstractButton(parent), _glyph(glyph), _selected(std::move(selected)) {
    setToolTip(tip);
    setFocusPolicy(Qt::NoFocus);  // pressing keeps the editor's focus
    setFixedSize(richToolbarStyle().button, richToolbarStyle().button);
    setCursor(Qt::PointingHandCursor);
  }
  bool isSelected() const { return _selected(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& style = richToolbarStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = _selected();
    if (selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(style.selectedFill);
      painter.drawRoundedRect(QRectF(rect()), 4, 4);
    } else if (underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette::hover);
      painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const double inset = (style.button - style.icon_size) / 2.0;
    paintIcon(painter, _glyph, QRectF(inset, inset, style.icon_size, style.icon_size),
              selected ? style.selectedIcon : style.icon);
  }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }

 private:
  char32_t _glyph;
  std::function<bool()> _selected;
};

class RichToolbarDivider : public QWidget {
 public:
  explicit RichToolbarDivider(QWidget* parent) : QWidget(parent) { setFixedSize(9, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(4, 0, 1, 16), richToolbarStyle().border);
  }
};

// A missing key gives false whatever `value` is, null included.
bool richAttributeIs(const base::Json& attributes, const char* key, const base::Json& value) {
  const auto found = attributes.find(key);
  return found != attributes.end() && *found == value;
}

}  // namespace

BrindleRichToolbar::BrindleRichToolbar(BrindleRichEditor& editor, bool withLink) : QWidget(nullptr), _editor(editor) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  const auto& style = richToolbarStyle();
  auto* row = new QHBoxLayout(this);
  // The 4 extra pixels at the bottom hold the shadow that paintEvent() draws there.
  row->setContentsMargins(style.padding, style.padding, style.padding, style.padding + 4);
  row->setSpacing(0);
  // The buttons keep copies of `at`, which holds only the toolbar pointer and so works after the
  // constructor returns; `add` refers to locals and is used only here.
  const auto at = [this] { return _editor.selectionAttributes(); };
  const auto add = [&](char32_t glyph, const QString& tip, std::function<bool()> selected,
                       std::function<void()> press) {
    auto* button = new RichToolButton(glyph, tip, std::move(selected), this);
    connect(button, &QAbstractButton::clicked, this, [press = std::move(press)] { press(); });
    row->addWidget(button);
  };
  add(
      icons::bold, tr("Bold (Ctrl+B)"), [at] { return richAttributeIs(at(), "bold", true); },
      [this] { _editor.toggleBold(); });
  add(
      icons::italic, tr("Italic (Ctrl+I)"), [at] { return richAttributeIs(at(), "italic", true); },
      [this] { _editor.toggleItalic(); });
  row->addWidget(new RichToolbarDivider(this));
  add(
      icons::heading, tr("Heading (Ctrl+2)"), [at] { return at().contains("header"); },
      [this] { _editor.toggleHeading(); });
  row->addWidget(new RichToolbarDivider(this));
  add(
      icons::bulletedList, tr("Bulleted list (Ctrl+Shift+L)"), [at] { return richAttributeIs(at(), "list", "bullet"); },
      [this] { _editor.toggleList("bullet"); });
  add(
      icons::numberedList, tr("Numbered list (Ctrl+Shift+O)"),
      [at] { return richAttributeIs(at(), "list", "ordered"); }, [this] { _editor.toggleList("ordered"); });
  if (withLink) {
    row->addWidget(new RichToolbarDivider(this));
    add(
        icons::linked,
        tr("Link to section (Ctrl+K)") + "\n" +
            tr("Link to another section or area. In play, clicking it opens that section in the Book tab."),
        [at] { return at().contains("link"); }, [this] { _editor.linkToSection(); });
  }
  adjustSize();
}

// The height to keep free above the anchor, from the same parts as the layout: 2 + 32 + 2 + 4 + 8
// = 48.
int BrindleRichToolbar::clearance() {
  const auto& style = richToolbarStyle();
  return style.padding + style.button + style.padding + 4 + style.gap;
}

QList<QWidget*> BrindleRichToolbar::buttons() const {
  QList<QWidget*> found;
  for (auto* child : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) found.append(child);
  return found;
}

void BrindleRichToolbar::refresh() {
  for (auto* button : buttons()) button->update();
}

void BrindleRichToolbar::paintEvent(QPaintEvent*) {
  const auto& style = richToolbarStyle();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-wide border on whole pixels; 4 more are left below for the
  // shadow.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -4.5);
  // A soft shadow 4 px down.
  for (int step = 4; step >= 1; --step) {
    QColor shade = style.shadow;
    // Each of the four copies has a quarter of the alpha. They overlap, so the row just below the
    // box gets all four and the fourth row only one.
    shade.setAlphaF(style.shadow.alphaF() / 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(box.translated(0, step), style.radius, style.radius);
  }
  painter.setPen(QPen(style.border, 1));
  painter.setBrush(style.background);
  painter.drawRoundedRect(box, style.radius, style.radius);
}

// Order matters here: the document is filled before contentsChange is connected, so loading
// reports no change, and the toolbar is made before the cursor signals that refresh it are
// connected.
BrindleRichEditor::BrindleRichEditor(const std::string& markdown, std::function<void(const std::string&)> onChanged,
                                     BrindleRichEditorOptions options, QWidget* parent)
    : QTextEdit(parent),
      _onChanged(std::move(onChanged)),
      _options(std::move(options)),
      _look(brindleRichStyles(_options.size, _options.italic)) {
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(true);
  setPlaceholderText(_options.hint);
  document()->setDocumentMargin(0);
  viewport()->setCursor(Qt::IBeamCursor);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Text, brindleRichSelection().caret);  // the caret takes the text colour
  colours.setColor(QPalette::Highlight, brindleRichSelection().selection);
  colours.setColor(QPalette::HighlightedText, _look.text);
  colours.setColor(QPalette::PlaceholderText, brindleRichColors().hint);
  setPalette(colours);
  platform::writeDelta(*document(), base::MarkdownDelta::toDelta(markdown), _look);
  // Without this, the first undo would take out the loaded text.
  document()->clearUndoRedoStacks();
  // The Markdown as read back, not as given: a mere difference in spelling between the two must
  // not count as the user's edit.
  _reported = base::MarkdownDelta::toMarkdown(platform::readDelta(*document()));
  connect(document(), &QTextDocument::contentsChange, this, &BrindleRichEditor::changed);
  _toolbar = new BrindleRichToolbar(*this, static_cast<bool>(_options.onLinkToSection));
  _toolbar->hide();
  connect(this, &QTextEdit::cursorPositionChanged, _toolbar, &BrindleRichToolbar::refresh);
  connect(this, &QTextEdit::selectionChanged, _toolbar, &BrindleRichToolbar::refresh);
}

BrindleRichEditor::~BrindleRichEditor() { delete _toolbar; }

// Only the changed stretch is tested for formats that are not kept, while the pass that removes
// them covers the whole document; `_dropQueued` lets several changes share one pass.
void BrindleRichEditor::changed(int position, int, int added) {
  // Formats that are not kept are removed after this change, as a change of their own.
  if (!_dropQueued && platform::hasUnkeptFormats(*document(), position, added, _look)) {
    _dropQueued = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before normalise(), whose own edits come back to changed() and may queue another
      // pass.
      _dropQueued = false;
      platform::normalise(*document(), 0, document()->characterCount(), _look);
    });
  }
  report();
}

void BrindleRichEditor::report() {
  std::string markdown = base::MarkdownDelta::toMarkdown(platform::readDelta(*document()));
  if (markdown == _reported) return;
  // Stored before the callback, so a change made from within it is compared with the newest text.
  _reported = std::move(markdown);
  if (_onChanged) _onChanged(_reported);
  if (_toolbar != nullptr) _toolbar->refresh();
}

base::Json BrindleRichEditor::selectionAttributes() const {
  const QTextCursor cursor = textCursor();
  return platform::attributesAt(*document(), cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
}

// A null value takes the format away. Bold and italic at a caret change no text, only the format
// of what is typed next; headings, lists and selected ranges go to formatRange(), whose edits come
// back through changed().
void BrindleRichEditor::formatSelection(const std::string& key, const base::Json& value) {
  const QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  const int length = cursor.selectionEnd() - start;
  if ((key == "bold" || key == "italic") && length == 0) {
    // With a caret, the format applies to what is typed next.
    QTextCharFormat next = cursor.charFormat();
    // The flag is kept apart from the font, and an invalid QVariant removes it. In an italic body
    // the font stays italic with the flag off, so the font alone could not tell the two apart.
    next.setProperty(key == "bold" ? QTextFormat::UserProperty + 41 : QTextFormat::UserProperty + 42,
                     value == true ? QVariant(true) : QVariant());
    QFont font = next.font();
    if (key == "bold")
      font.setWeight(value == true ? static_cast<QFont::Weight>(_look.boldWeight) : _look.body.weight());
    else
      font.setItalic(value == true || _look.body.italic());
    next.setFont(font, QTextCharFormat::FontPropertiesAll);
    setCurrentCharFormat(next);
  } else {
    platform::formatRange(*document(), start, length, key, value, _look);
  }
  _toolbar->refresh();
}

void BrindleRichEditor::toggleBold() {
  formatSelection("bold", richAttributeIs(selectionAttributes(), "bold", true) ? base::Json() : base::Json(true));
}

void BrindleRichEditor::toggleItalic() {
  formatSelection("italic", richAttributeIs(selectionAttributes(), "italic", true) ? base::Json() : base::Json(true));
}

// A heading of whatever level is taken off, so a pasted level 3 turns plain; a new one gets level
// 2.
void BrindleRichEditor::toggleHeading() {
  formatSelection("header", selectionAttributes().contains("header") ? base::Json() : base::Json(2));
}

// Only the same kind takes the list off: "ordered" on a bulleted line goes straight to a numbered
// one.
void BrindleRichEditor::toggleList(const std::string& kind) {
  formatSelection("list", richAttributeIs(selectionAttributes(), "list", kind) ? base::Json() : base::Json(kind));
}

void BrindleRichEditor::linkToSection() {
  if (!_options.onLinkToSection) return;
  platform::detach(runLinkToSection(), "Linking to a book section", platform::defaultFailureSink());
}

// The selection is remembered before waiting, since both it and the text can change while the user
// chooses. A cancelled choice still returns the focus to the editor. With a selection the link
// goes on the text as it stands; with a caret the label is inserted and linked.
QCoro::Task<> BrindleRichEditor::runLinkToSection() {
  QPointer<BrindleRichEditor> self(this);
  const QTextCursor remembered = textCursor();
  const int start = remembered.selectionStart();
  const int end = remembered.selectionEnd();
  const auto answer = co_await _options.onLinkToSection();
  if (!self) co_return;  // the editor went away while the user was choosing
  setFocus(Qt::OtherFocusReason);
  if (!answer) co_return;
  const auto& [label, link] = *answer;
  const base::Json href = link.href();
  // characterCount() includes the closing paragraph mark: "Hello" counts 6, so 5 is the last
  // position. Remembered ends of 3 and 9 would become 3 and 5.
  const int size = document()->characterCount() - 1;
  const int from = std::clamp(start, 0, size);
  const int to = std::clamp(end, from, size);
  if (from == to) {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.insertText(label);
    platform::formatRange(*document(), from, static_cast<int>(label.size()), "link", href, _look);
    cursor.setPosition(from + static_cast<int>(label.size()));
    setTextCursor(cursor);
  } else {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    platform::formatRange(*document(), from, to - from, "link", href, _look);
  }
  report();
}

// With `run` false it only says whether the key belongs to the editor; with `run` true it also
// acts. One list serves both passes, so they cannot disagree about a key.
bool BrindleRichEditor::handlesKey(const QKeyEvent* event, bool run) {
  // Other modifier bits, such as the keypad's, are dropped so that Ctrl+2 on the number pad still
  // matches exactly.
  const auto modifiers =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  const int key = event->key();
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    if (!_options.onEscape) return false;
    if (run) _options.onEscape();
    return true;
  }
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
  if (ctrl && key == Qt::Key_B) {
    if (run) toggleBold();
    return true;
  }
  if (ctrl && key == Qt::Key_I) {
    if (run) toggleItalic();
    return true;
  }
  if (ctrl && key == Qt::Key_2) {
    if (run) toggleHeading();
    return true;
  }
  if (ctrlShift && key == Qt::Key_L) {
    if (run) toggleList("bullet");
    return true;
  }
  if (ctrlShift && key == Qt::Key_O) {
    if (run) toggleList("ordered");
    return true;
  }
  if (ctrl && key == Qt::Key_K) {
    if (run) linkToSection();
    return true;
  }
  // Formats that are not kept have no keys here, and the keys do not reach the page either.
  const bool unkeptCtrl =
      ctrl && (key == Qt::Key_U || key == Qt::Key_QuoteLeft || key == Qt::Key_M || key == Qt::Key_4 ||
               key == Qt::Key_5 || key == Qt::Key_6 || key == Qt::Key_G || key == Qt::Key_F);
  const bool unkeptCtrlShift = ctrlShift && (key == Qt::Key_S || key == Qt::Key_AsciiTilde || key == Qt::Key_B ||
                                             key == Qt::Key_C || key == Qt::Key_M || key == Qt::Key_QuoteLeft);
  return unkeptCtrl || unkeptCtrlShift;
}

// Accepting ShortcutOverride makes Qt send the key as an ordinary press instead of firing a
// shortcut; keyPressEvent() then acts. Acting here too would toggle twice.
bool BrindleRichEditor::event(QEvent* event) {
  // The editor's keys come before any shortcut of the page.
  if (event->type() == QEvent::ShortcutOverride && handlesKey(static_cast<QKeyEvent*>(event), false)) {
    event->accept();
    return true;
  }
  return QTextEdit::event(event);
}

void BrindleRichEditor::keyPressEvent(QKeyEvent* event) {
  if (handlesKey(event, true)) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

// Puts the toolbar above the anchor with right edges aligned, or above the editor with left edges
// aligned, in the window's coordinates. Reparenting hides a widget, so focusInEvent() places it
// first and shows it after.
void BrindleRichEditor::placeToolbar() {
  QWidget* host = window();
  if (_toolbar->parentWidget() != host) {
    _toolbar->setParent(host);
    _toolbar->setFocusPolicy(Qt::NoFocus);
  }
  _toolbar->adjustSize();
  const int gap = richToolbarStyle().gap;
  QPoint bottomLeft;
  if (_options.toolbarAnchor) {
    const QPoint topRight = _options.toolbarAnchor->mapTo(host, _options.toolbarAnchor->rect().topRight());
    // The + 1 is there because QRect's right edge is the last pixel inside: an anchor over 100 to
    // 399 with a 150-wide toolbar gives 250, so both end at 399.
    bottomLeft = QPoint(topRight.x() - _toolbar->width() + 1, topRight.y() - gap);
  } else {
    bottomLeft = mapTo(host, QPoint(0, 0)) - QPoint(0, gap);
  }
  // Near the top of the window it stops at 0 and may overlap the editor rather than leave the
  // window.
  _toolbar->move(bottomLeft.x(), std::max(0, bottomLeft.y() - _toolbar->height()));
}

// A widget hears only of moves within its own parent, so each ancestor below the window is
// watched, for the editor and for the anchor. An ancestor shared by both is listed twice, but Qt
// keeps a single installation of the same filter, and one removal ends it.
void BrindleRichEditor::followPlace(bool follow) {
  std::vector<QWidget*> watched;
  for (QWidget* up = this; up && !up->isWindow(); up = up->parentWidget()) watched.push_back(up);
  for (QWidget* up = _options.toolbarAnchor; up && !up->isWindow(); up = up->parentWidget()) watched.push_back(up);
  for (QWidget* widget : watched) {
    if (follow) widget->installEventFilter(this);
    else widget->removeEventFilter(this);
  }
}

bool BrindleRichEditor::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && _toolbar->isVisible()) placeToolbar();
  return QTextEdit::eventFilter(watched, event);
}

void BrindleRichEditor::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  placeToolbar();
  _toolbar->show();
  _toolbar->raise();
  followPlace(true);
}

void BrindleRichEditor::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  followPlace(false);
  _toolbar->hide();
}

void BrindleRichEditor::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  // Only the first showing takes the focus; being shown again after hiding does not.
  if (_options.autofocus && !_autofocusDone) {
    _autofocusDone = true;
    setFocus(Qt::OtherFocusReason);
  }
}

void BrindleRichEditor::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  // Painted on the viewport, where the text is, and after the base class so that it lies on top.
  // The offset follows the scroll: scrolled down by 30, the document starts at y = -30.
  QPainter painter(viewport());
  paintBrindleListLeading(painter, *document(), QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()),
                          _look);
}

bool BrindleRichEditor::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText() || source->hasHtml();
}

// Works line by line: text goes in plain, then the kept formats are put back over it by
// formatRange(). The blocks are walked in one flat row, so the cells of a table come in as lines
// of their own.
void BrindleRichEditor::insertFromMimeData(const QMimeData* source) {
  // Pasted HTML is read in a scratch document (never laid out or drawn, so it loads nothing) and only its
  // kept formats come in; images, tables and styles stay behind.
  if (!source->hasHtml()) {
    if (source->hasText()) textCursor().insertText(source->text());
    return;
  }
  QTextDocument scratch;
  QTextCursor(&scratch).insertFragment(QTextDocumentFragment::fromHtml(source->html()));
  QTextCursor cursor = textCursor();
  // Removing the selection and all the inserts make one undo step.
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  bool firstBlock = true;
  for (QTextBlock block = scratch.firstBlock(); block.isValid(); block = block.next()) {
    if (!firstBlock) cursor.insertBlock();
    firstBlock = false;
    const int lineStart = cursor.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QString text = fragment.text();
      // U+FFFC is the character Qt keeps in the text for an image; a fragment of nothing else
      // becomes empty and is skipped below.
      text.remove(QChar(0xFFFC));
      const int from = cursor.position();
      cursor.insertText(text, cursor.block().charFormat());
      const QTextCharFormat format = fragment.charFormat();
      const int length = cursor.position() - from;
      if (length == 0) continue;
      if (format.fontWeight() >= QFont::Bold) platform::formatRange(*document(), from, length, "bold", true, _look);
      if (format.fontItalic()) platform::formatRange(*document(), from, length, "italic", true, _look);
      if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        platform::formatRange(*document(), from, length, "link", format.anchorHref().toStdString(), _look);
      }
    }
    // Levels 4 to 6 become ordinary lines. Heading and list belong to the whole line, so its start
    // with length 0 is enough.
    const int level = block.blockFormat().headingLevel();
    if (level >= 1 && level <= 3) platform::formatRange(*document(), lineStart, 0, "header", level, _look);
    if (const QTextList* list = block.textList()) {
      const auto style = list->format().style();
      const bool ordered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
                           style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
                           style == QTextListFormat::ListUpperRoman;
      platform::formatRange(*document(), lineStart, 0, "list", ordered ? "ordered" : "bullet", _look);
    }
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
}

}  // namespace app
