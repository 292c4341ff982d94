#include "vtt_app/tabletop/tabletop_screen/note_field.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

namespace {

// The painted note's text is six times its width in world units.
constexpr double noteTextPerWidth = 6;
constexpr int noteInsetX = 6;
constexpr int noteInsetY = 4;
constexpr double noteFallbackCell = 70;

}  // namespace

NoteEditor::NoteEditor(const QString& text, double fontSize, QColor colour,
                       std::function<void(std::optional<QString>)> onDone, QWidget* parent)
    : QPlainTextEdit(parent), _fontSize(fontSize), _onDone(std::move(onDone)) {
  setObjectName(QStringLiteral("note-field"));
  setPlaceholderText(QStringLiteral("Note"));
  setContextMenuPolicy(Qt::NoContextMenu);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
  document()->setDocumentMargin(0);
  setViewportMargins(noteInsetX, noteInsetY, noteInsetX, noteInsetY);
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(20, 18, 17, 230); border: 1px solid #C9AA71;"
                               " border-radius: 4px; color: %1; }")
                    .arg(colour.name(QColor::HexArgb)));
  setFontSize(fontSize);
  setPlainText(cutToCodeUnits(text, TabletopGame::noteMaxLength));
  moveCursor(QTextCursor::End);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    keepWithinLimit();
    fitToText();
  });
  fitToText();
}

void NoteEditor::setFontSize(double size) {
  _fontSize = size;
  QFont font = this->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  setFont(font);
  fitToText();
}

void NoteEditor::keepWithinLimit() {
  const QString text = toPlainText();
  if (text.size() <= TabletopGame::noteMaxLength) return;
  // Typing or pasting past the limit keeps what fits, never half a character.
  const QSignalBlocker quiet(this);
  setPlainText(cutToCodeUnits(text, TabletopGame::noteMaxLength));
  moveCursor(QTextCursor::End);
}

void NoteEditor::fitToText() {
  const QFontMetricsF metrics(font());
  double widest = metrics.horizontalAdvance(placeholderText());
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    widest = std::max(widest, metrics.horizontalAdvance(block.text()));
    ++lines;
  }
  const int width = std::clamp(static_cast<int>(std::ceil(widest)) + 2 * noteInsetX + 8, minimumWidth, maximumWidth);
  const int height = static_cast<int>(std::ceil(std::max(1, lines) * metrics.lineSpacing())) + 2 * noteInsetY + 4;
  resize(width, height);
}

void NoteEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    finish(std::nullopt);
    return;
  }
  // Only the main Enter key finishes; numpad Enter and Shift+Enter add a line.
  if (event->key() == Qt::Key_Return) {
    event->accept();
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
      insertPlainText(QStringLiteral("\n"));
    } else {
      finish(toPlainText());
    }
    return;
  }
  if (event->key() == Qt::Key_Enter) {
    event->accept();
    insertPlainText(QStringLiteral("\n"));
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void NoteEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  finish(toPlainText());
}

void NoteEditor::finish(std::optional<QString> text) {
  if (_done) return;
  _done = true;
  if (_onDone) _onDone(std::move(text));
}

NoteField::NoteField(TabletopGame& game, std::function<void()> refocus, QWidget* parent)
    : QWidget(parent), _game(game), _refocus(std::move(refocus)) {
  setObjectName(QStringLiteral("note-field-layer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  _drafts = game.noteDraft.listen([this](const std::optional<NoteDraft>& draft) { draftChanged(draft); });
  _camera = game.tabletopCamera().listen([this] { place(); });
  draftChanged(game.noteDraft.value());
}

double NoteField::fontSizeFor(double width, double zoom) {
  return std::clamp(width * noteTextPerWidth * zoom, smallestFont, largestFont);
}

void NoteField::draftChanged(const std::optional<NoteDraft>& draft) {
  if (draft == _draft && (_editor != nullptr) == draft.has_value()) return;
  _draft = draft;
  if (_editor != nullptr) {
    // Hidden first: its loss of focus then finds the editor already done or gone.
    NoteEditor* old = _editor;
    _editor = nullptr;
    old->hide();
    old->deleteLater();
  }
  if (!draft || parentWidget() == nullptr) return;
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  const double cell = scene ? scene->grid().cellSize() : noteFallbackCell;
  _baseWidth = draft->existing ? draft->existing->width() : _game.drawTool().penWidth.value() * cell;
  const QColor colour = QColor::fromRgba(draft->existing ? draft->existing->color() : _game.drawTool().color.value());
  const QString text =
      draft->existing && draft->existing->text() ? QString::fromStdString(*draft->existing->text()) : QString();
  const NoteDraft opened = *draft;
  auto* editor = new NoteEditor(
      text, fontSizeFor(_baseWidth, _game.tabletopCamera().state().zoom()), colour,
      [this, opened](std::optional<QString> typed) {
        // A cancel keeps nothing: an empty text changes no note.
        _game.closeNote(typed.value_or(QString()), opened);
        if (_refocus) _refocus();
      },
      parentWidget());
  _editor = editor;
  place();
  editor->show();
  editor->raise();
  editor->setFocus(Qt::OtherFocusReason);
}

void NoteField::place() {
  if (_editor == nullptr || !_draft) return;
  const tabletop::CameraState& state = _game.tabletopCamera().state();
  const tabletop::ScreenPoint at = state.worldToScreen(_draft->anchor);
  const double size = fontSizeFor(_baseWidth, state.zoom());
  if (size != _editor->fontSize()) _editor->setFontSize(size);
  _editor->move(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
}

}  // namespace app
