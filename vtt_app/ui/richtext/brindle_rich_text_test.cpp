/*
 * Drives the editor and the read-only view as live widgets, with synthetic clicks, keys and a
 * clipboard paste, and checks what comes out: reported markdown, block formats, callbacks and
 * accepted events. Callbacks push into local vectors or counters, so a test sees how often
 * something was reported as well as its last value. The editor tests that type or paste show the
 * widget and give it the focus first. Where the editor may finish its work later, the test runs
 * the event loop before it checks.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "base/rich_text/markdown_delta.h"
#include "platform/richtext/rich_text_document.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace {

using app::BrindleRichEditor;
using app::BrindleRichEditorOptions;
using app::BrindleRichSize;
using app::BrindleRichView;

// The cursor rectangle is in viewport coordinates, so clicks must go to `viewport()` and not to
// the widget. The rectangle sits on the boundary before the character at `position`; two pixels to
// the right lands on that character itself.
QPoint richAnchorPoint(QTextEdit& edit, int position) {
  QTextCursor cursor(edit.document());
  cursor.setPosition(position);
  return edit.cursorRect(cursor).center() + QPoint(2, 0);
}

TEST(BrindleRichViewTest, ReportsOnlyBookLinkClicks) {
  BrindleRichView view("Go [[area:crypt]] or [web](https://x.org)", BrindleRichSize::medium);
  std::vector<std::string> opened;
  view.setOnLink([&](const base::BookLink& link) { opened.push_back(link.target()); });
  view.resize(400, 100);
  view.show();
  // "Go " fills positions 0 to 2, so position 4 lies inside the book link's label.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, richAnchorPoint(view, 4));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, richAnchorPoint(view, 13));
  EXPECT_EQ(opened, std::vector<std::string>{"area:crypt"});
}

TEST(BrindleRichViewTest, RestylesWithoutRebuildingAndReplacesOnNewMarkdown) {
  BrindleRichView view("# Head\n\ntext", BrindleRichSize::large);
  // Held across every setter below, including `setMarkdown`, so the view must keep one document
  // object and change its contents.
  QTextDocument* document = view.document();
  const QTextBlock first = document->firstBlock();
  view.setSize(BrindleRichSize::small);
  // Blocks compare by identity within their document, not by text, so equality here means the
  // heading's block survived the size change.
  EXPECT_EQ(document->firstBlock(), first);
  EXPECT_EQ(document->firstBlock().next().begin().fragment().charFormat().font().pixelSize(), 12);
  view.setParagraphGap(8);
  EXPECT_EQ(document->firstBlock().next().blockFormat().bottomMargin(), 8);
  EXPECT_EQ(document->firstBlock().blockFormat().topMargin(), 6);  // headings keep the size's spacing
  EXPECT_EQ(document->firstBlock().blockFormat().bottomMargin(), 2);
  view.setMarkdown("other");
  EXPECT_EQ(document->toPlainText(), "other");
  BrindleRichView empty("", BrindleRichSize::small);
  // An empty document still holds one empty block, which keeps a line's height.
  EXPECT_GT(empty.heightForWidth(200), 0);
}

TEST(BrindleRichEditorTest, ReportsNormalisedMarkdownOncePerChange) {
  std::vector<std::string> reports;
  // Neither the quote mark nor a level-four heading is kept, so both paragraphs become plain. This
  // first normalising shows in `reportedMarkdown` but does not call the callback.
  BrindleRichEditor editor("> quoted\n\n#### four", [&](const std::string& m) { reports.push_back(m); });
  editor.resize(400, 200);
  editor.show();
  editor.setFocus();
  EXPECT_EQ(editor.reportedMarkdown(), "quoted\n\nfour");
  QTextCursor caret(editor.document());
  caret.setPosition(2);
  editor.setTextCursor(caret);  // moving the caret reports nothing
  EXPECT_TRUE(reports.empty());
  // From position 2 the caret goes to the end of the first line, so the mark lands after "quoted"
  // and not at the end of the document.
  QTest::keyClick(&editor, Qt::Key_End);
  QTest::keyClicks(&editor, "!");
  ASSERT_EQ(reports, std::vector<std::string>{"quoted!\n\nfour"});
  // the kept keys format, the others do nothing
  QTest::keyClick(&editor, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClick(&editor, Qt::Key_U, Qt::ControlModifier);
  QTest::keyClick(&editor, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  // Ctrl+U leaves no trace, and the list applies to the whole block while the bold covers the
  // selected text.
  EXPECT_EQ(editor.reportedMarkdown(), "- **quoted!**\n\nfour");
  QTest::keyClick(&editor, Qt::Key_2, Qt::ControlModifier);
  // The heading replaces the list mark but leaves the bold alone. A single newline follows a
  // heading, where paragraphs are parted by an empty line.
  EXPECT_EQ(editor.reportedMarkdown(), "## **quoted!**\nfour");
}

TEST(BrindleRichEditorTest, PasteKeepsOnlyKeptFormats) {
  std::vector<std::string> reports;
  BrindleRichEditor editor("", [&](const std::string& m) { reports.push_back(m); });
  editor.show();
  editor.setFocus();
  auto* mime = new QMimeData;
  mime->setHtml("<p><u>under</u> <b>bold</b> <img src=\"nothing.png\"></p>");
  mime->setText("under bold");
  // The clipboard takes ownership of `mime`, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime);
  editor.paste();
  QCoreApplication::processEvents();
  // The paste and the dropping of its other formats must together make one report, not one each.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.back(), "under **bold**");
  // Underline cannot show in the markdown, so the document's own formats are checked over its
  // whole length.
  EXPECT_FALSE(platform::hasUnkeptFormats(*editor.document(), 0, editor.document()->characterCount(),
                                          app::brindleRichStyles(BrindleRichSize::large, false)));
}

TEST(BrindleRichEditorTest, LinksToASectionAtTheCaretOrOverTheSelection) {
  std::vector<std::string> reports;
  BrindleRichEditorOptions options;
  // Captures nothing, so the coroutine refers to no state that could be gone when it runs.
  options.onLinkToSection = []() -> QCoro::Task<std::optional<std::pair<QString, base::BookLink>>> {
    co_return std::pair{QString("the crypt"), base::BookLink("area:crypt")};
  };
  BrindleRichEditor editor(
      "see ", [&](const std::string& m) { reports.push_back(m); }, options);
  editor.show();
  editor.setFocus();
  QTest::keyClick(&editor, Qt::Key_End);
  QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.reportedMarkdown(), "see[[area:crypt|the crypt]]");  // the stored text was trimmed
  // The caret ends after the label: 3 characters of "see" and 9 of "the crypt" make 12. The
  // document holds the label, not the link's markdown.
  EXPECT_EQ(editor.textCursor().position(), 12);
  // Bold, italic, heading, two lists and the link; the editor without a picker below has five.
  ASSERT_EQ(editor.toolbar()->buttons().size(), 6);
  EXPECT_EQ(editor.toolbar()->buttons()[0]->toolTip(), "Bold (Ctrl+B)");
  EXPECT_TRUE(editor.toolbar()->isVisible());

  BrindleRichEditor plain("words here", [](const std::string&) {});
  plain.show();
  plain.setFocus();
  QTest::keyClick(&plain, Qt::Key_K, Qt::ControlModifier);  // no section picker: nothing happens
  EXPECT_EQ(plain.reportedMarkdown(), "words here");
  EXPECT_EQ(plain.toolbar()->buttons().size(), 5);
}

TEST(BrindleRichEditorTest, EscapeRunsTheHandlerOnlyWhenGiven) {
  int escapes = 0;
  BrindleRichEditorOptions options;
  options.onEscape = [&] { ++escapes; };
  BrindleRichEditor editor(
      "x", [](const std::string&) {}, options);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &press);
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(press.isAccepted());
  BrindleRichEditor without("x", [](const std::string&) {});
  // Qt sends this event before it tries shortcuts, and a widget that accepts it claims the key.
  // Left unaccepted, Esc stays free for the page.
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
  // Events start out accepted, so without this the check below would fail even if the editor left
  // the event alone.
  other.ignore();
  QCoreApplication::sendEvent(&without, &other);
  EXPECT_FALSE(other.isAccepted());
}

}  // namespace
