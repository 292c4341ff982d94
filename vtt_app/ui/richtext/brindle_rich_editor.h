#pragma once
// The one editor of formatted text: given stored markdown, it edits the document in place and reports the
// normalised markdown after each change that alters it. Only the kept formats can be made (bold, italic,
// heading, bulleted and numbered lists, book links); pasted text loses every other format at once. A small
// toolbar floats above the editor while it has the focus.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/rich_text/book_link.h"
#include "vtt_app/ui/richtext/rich_text_styles.h"

namespace app {

class BrindleRichToolbar;

struct BrindleRichEditorOptions {
  BrindleRichSize size = BrindleRichSize::large;
  bool italic = false;
  QString hint;
  bool autofocus = false;
  // Lets the user pick a book section or area: the label to insert and the link, or none when cancelled.
  // Enables the link button and Ctrl+K.
  std::function<QCoro::Task<std::optional<std::pair<QString, base::BookLink>>>()> onLinkToSection;
  // Run on Esc inside the editor; without it Esc goes on to the page.
  std::function<void()> onEscape;
  // An outside widget to place the toolbar against (its top-right corner) instead of the editor.
  QPointer<QWidget> toolbarAnchor;
};

class BrindleRichEditor : public QTextEdit {
  Q_OBJECT

 public:
  // `markdown` is read once; `onChanged` hears each new markdown.
  BrindleRichEditor(const std::string& markdown, std::function<void(const std::string&)> onChanged,
                    BrindleRichEditorOptions options = {}, QWidget* parent = nullptr);
  ~BrindleRichEditor() override;

  // The last reported markdown (at first the normalised form of what was given).
  const std::string& reportedMarkdown() const { return _reported; }
  BrindleRichToolbar* toolbar() const { return _toolbar; }

  // The toolbar's presses, also bound to the editor's keys.
  void toggleBold();
  void toggleItalic();
  void toggleHeading();
  void toggleList(const std::string& kind);
  void linkToSection();
  // The kept attributes at the selection.
  base::Json selectionAttributes() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void changed(int position, int removed, int added);
  void report();
  void formatSelection(const std::string& key, const base::Json& value);
  void placeToolbar();
  // The toolbar follows the editor and its anchor while shown: they move when their page is laid out again
  // or scrolled.
  void followPlace(bool follow);
  QCoro::Task<> runLinkToSection();
  // Whether the key is one of the editor's bindings; `run` carries it out.
  bool handlesKey(const QKeyEvent* event, bool run);

  std::function<void(const std::string&)> _onChanged;
  BrindleRichEditorOptions _options;
  platform::RichTextLook _look;
  std::string _reported;
  bool _dropQueued = false;
  bool _autofocusDone = false;
  BrindleRichToolbar* _toolbar = nullptr;
};

// The toolbar of an editor: bold, italic, heading, the two lists and, with a section picker, the book link.
class BrindleRichToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleRichToolbar(BrindleRichEditor& editor, bool withLink);
  // The room the toolbar takes above its anchor's top: its height and its gap.
  static int clearance();
  void refresh();
  // The buttons in order, for tests and tooltips.
  QList<QWidget*> buttons() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleRichEditor& _editor;
};

}  // namespace app
