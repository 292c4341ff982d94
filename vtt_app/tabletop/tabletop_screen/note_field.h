#pragma once
// The in-place editor of the GM note the game has open (`TabletopGame::noteDraft`): a plain-text field at
// the note's anchor that follows the camera, its font the note's text size at the current zoom. Enter or a
// loss of focus keeps the text, Esc drops it, Shift+Enter adds a line; either way the game's `closeNote`
// is called once and the keyboard goes back to the table.
//
//   auto* field = new NoteField(game, [controls] { controls->setFocus(); }, map);
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/state/subscription.h"
#include "vtt_app/tabletop/edit/note_draft.h"

namespace app {

class TabletopGame;

// One editor per draft; it calls `onDone` with the text, or with none when cancelled, exactly once.
class NoteEditor final : public QPlainTextEdit {
 public:
  static constexpr int minimumWidth = 120;
  static constexpr int maximumWidth = 480;

  NoteEditor(const QString& text, double fontSize, QColor colour, std::function<void(std::optional<QString>)> onDone,
             QWidget* parent);

  double fontSize() const { return _fontSize; }
  void setFontSize(double size);
  // Fits the field to its text, between the smallest and the largest width.
  void fitToText();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void finish(std::optional<QString> text);
  void keepWithinLimit();

  double _fontSize;
  std::function<void(std::optional<QString>)> _onDone;
  bool _done = false;
};

class NoteField final : public QWidget {
 public:
  // The smallest and largest font of the field, in logical pixels.
  static constexpr double smallestFont = 12;
  static constexpr double largestFont = 48;

  NoteField(TabletopGame& game, std::function<void()> refocus, QWidget* parent);

  // The open editor, or null.
  NoteEditor* editor() const { return _editor; }
  // The field's font for a note of base width `width` (world units) at `zoom`.
  static double fontSizeFor(double width, double zoom);

 private:
  void draftChanged(const std::optional<NoteDraft>& draft);
  void place();

  TabletopGame& _game;
  std::function<void()> _refocus;
  QPointer<NoteEditor> _editor;
  std::optional<NoteDraft> _draft;
  double _baseWidth = 0;
  platform::Subscription _drafts;
  platform::Subscription _camera;
};

}  // namespace app
