#pragma once
// A short hint a user can close once read ("Got it"). Which notes were closed is kept by the guide notes
// store (vtt_app/app/guide_notes_store.h): a closed note disappears wherever it is shown, and the note takes
// no space while the store is still loading, so no closed note flashes up at start.
//
//   auto* hint = new GuideNote(container, {.area = "packs", .note = "what-a-pack-is", .title = "What a pack is",
//                                          .body = "A pack bundles ..."});
// Keys: "guide-note-<area>-<note>", and its button "guide-note-<area>-<note>-dismiss".
#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include "platform/state/state.h"
#include "vtt_app/ui/text_style.h"

namespace app {

class BrindleButton;

struct GuideNoteText {
  QString area;
  QString note;
  QString title;
  QString body;
  QMargins padding = {};  // around the note
};

struct GuideNoteStyle {
  QColor line;  // on the start side
  int lineWidth = 2;
  QMargins inner = {10, 8, 4, 2};  // inside the line
  TextStyle title, body;
  int gap = 4;  // between title and body
  int buttonHeight = 28;

  static const GuideNoteStyle& standard();
};

class GuideNote : public QWidget {
  Q_OBJECT

 public:
  // `container` must outlive the note.
  GuideNote(platform::ProviderContainer& container, GuideNoteText text, QWidget* parent = nullptr,
            const GuideNoteStyle& style = GuideNoteStyle::standard());

  const QString& area() const { return _text.area; }
  const QString& note() const { return _text.note; }
  // False while the store loads and once the note was closed.
  bool showsNote() const { return _shows; }
  BrindleButton* dismissButton() const { return _dismiss; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void refresh();
  void applyVisibility();

  platform::ProviderContainer& _container;
  GuideNoteText _text;
  GuideNoteStyle _style;
  QWidget* _box = nullptr;
  BrindleButton* _dismiss = nullptr;
  bool _shows = false;
  platform::Subscription _notes;
};

}  // namespace app
