/*
 * Drives a real column in a shown window and checks where its rows stand, how many were made or
 * measured, and in which order they are read. Each test hands a whole list of rows to `set`, which
 * runs one `begin`, `add`, `end` rebuild and then delivers the posted layout and deletion events
 * itself, as the tests run no event loop. Once `set` returns, places, child order and the focus
 * chain can be checked directly.
 */
#include "vtt_app/book_pages/journal_column.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {
namespace {

// A shown column of rows, each a wrapped label of its text in a box with a layout (as the Journal's rows
// are), and optionally a button Tab reaches.
struct JournalColumnOfLabels {
  QWidget window;
  JournalColumn* column = new JournalColumn(&window);

  JournalColumnOfLabels() {
    // No layout manages the column, so the 300 px width the rows are measured at comes from here
    // and stays until a test resizes it.
    column->setGeometry(0, 0, 300, 10);
    window.resize(300, 600);
    window.show();
  }

  // The value the column compares with `==`: a change of text or of `button` makes the row again,
  // an equal value keeps its widget.
  struct Shown {
    QString text;
    bool button = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  void set(const std::vector<std::pair<QString, Shown>>& rows) {
    column->begin();
    for (const auto& row : rows) {
      const QString key = row.first;
      const Shown shows = row.second;
      column->add(key, shows, [key, shows] {
        auto* box = new QWidget;
        // `childOrder` finds a child's key by this name, so it has to equal the key given to
        // `add`.
        box->setObjectName(key);
        auto* inside = new QVBoxLayout(box);
        inside->setContentsMargins(0, 4, 0, 4);
        auto* label = new QLabel(shows.text, box);
        label->setWordWrap(true);
        inside->addWidget(label);
        if (shows.button) {
          auto* button = new QPushButton(key, box);
          button->setObjectName(key + QStringLiteral("-button"));
          button->setFocusPolicy(Qt::StrongFocus);
          inside->addWidget(button);
        }
        return box;
      });
    }
    column->end();
    settle();
  }
  void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Widgets passed to `deleteLater` go only when this event type is asked for by name, so
    // without this line a removed row would still exist when a test looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QWidget* at(const QString& key) const { return column->row(key); }
  // The rows' keys in child order, as assistive technologies read them.
  QStringList childOrder() const {
    QStringList keys;
    for (QObject* child : column->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      // A child counts only if it is the current row for its name, which leaves out other children
      // and a replaced widget still waiting for deletion.
      if (widget && column->row(widget->objectName()) == widget) keys << widget->objectName();
    }
    return keys;
  }
  // Every row stands right below the one before it, full width, and the column is as tall as they are.
  void expectStacked(const QStringList& keys) const {
    int top = 0;
    for (const QString& key : keys) {
      QWidget* row = at(key);
      ASSERT_TRUE(row) << key.toStdString();
      // The row's layout is asked for its height anew here, so a kept height that has gone stale
      // fails the comparison.
      EXPECT_EQ(row->geometry(), QRect(0, top, column->width(), row->heightForWidth(column->width())))
          << key.toStdString();
      top += row->height();
    }
    EXPECT_EQ(column->sizeHint().height(), top);
  }
};

const QString journalColumnLong = QStringLiteral(
    "A much longer line of text that has to wrap over several lines at this width, and then some more.");

TEST(JournalColumn, AnInsertMeasuresOnlyTheNewRowMovesTheRowsBelowAndKeepsTheReadingOrder) {
  JournalColumnOfLabels list;
  list.set({{"a", {"One"}}, {"b", {journalColumnLong}}, {"c", {"Three"}}});
  list.expectStacked({"a", "b", "c"});
  // The count runs over the column's whole life, so the test takes the difference around one
  // rebuild.
  const int measured = list.column->measuredInAll();
  const QPointer<QWidget> b = list.at("b");
  const int cTop = list.at("c")->y();

  list.set({{"a", {"One"}}, {"new", {"Between"}}, {"b", {journalColumnLong}}, {"c", {"Three"}}});
  EXPECT_EQ(list.column->made(), 1);
  EXPECT_EQ(list.column->measuredInAll() - measured, 1) << "the kept rows keep their heights";
  EXPECT_EQ(list.at("b"), b.data());
  list.expectStacked({"a", "new", "b", "c"});
  EXPECT_EQ(list.at("c")->y(), cTop + list.at("new")->height());
  EXPECT_EQ(list.childOrder(), (QStringList{"a", "new", "b", "c"}));

  // Taken out: the rows below move up, its widget goes.
  list.set({{"a", {"One"}}, {"new", {"Between"}}, {"c", {"Three"}}});
  EXPECT_TRUE(b.isNull());
  list.expectStacked({"a", "new", "c"});

  // Given in another order: placed and read in that order.
  list.set({{"c", {"Three"}}, {"a", {"One"}}, {"new", {"Between"}}});
  EXPECT_EQ(list.column->made(), 0);
  list.expectStacked({"c", "a", "new"});
  EXPECT_EQ(list.childOrder(), (QStringList{"c", "a", "new"}));
}

TEST(JournalColumn, ARowThatGrowsOnItsOwnAndANewWidthAreMeasuredAgain) {
  JournalColumnOfLabels list;
  list.set({{"a", {"One"}}, {"b", {"Two"}}, {"c", {"Three"}}});
  const int bHeight = list.at("b")->height();

  // The row's own content changes, not what the column was given.
  list.at("b")->findChild<QLabel*>()->setText(journalColumnLong);
  list.settle();
  list.settle();
  EXPECT_GT(list.at("b")->height(), bHeight);
  list.expectStacked({"a", "b", "c"});

  const int tall = list.column->sizeHint().height();
  // Only the width changes, from 300 to 120, so the greater height checked below can come only
  // from wrapping.
  list.column->resize(120, list.column->height());
  list.settle();
  EXPECT_GT(list.column->sizeHint().height(), tall) << "narrower, the long row wraps onto more lines";
  list.expectStacked({"a", "b", "c"});
}

TEST(JournalColumn, TabReachesAMadeRowsControlsInTheOrderShown) {
  JournalColumnOfLabels list;
  list.set({{"a", {"One", true}}, {"b", {"Two"}}, {"c", {"Three", true}}});
  // Row b gets its button between two kept rows, and the next call puts a row in front of them
  // all, so new controls must join the chain in the middle and at its start.
  list.set({{"a", {"One", true}}, {"b", {"Two", true}}, {"c", {"Three", true}}});
  list.set({{"top", {"Zero", true}}, {"a", {"One", true}}, {"b", {"Two", true}}, {"c", {"Three", true}}});
  QStringList reached;
  QWidget* at = list.window.findChild<QWidget*>(QStringLiteral("top-button"));
  ASSERT_TRUE(at);
  for (int i = 0; i < 4 && at; ++i) {
    reached << at->objectName();
    // The focus chain is a ring that also holds boxes and labels. Widgets without Tab focus are
    // skipped, and the outer loop stops after four stops instead of going round again.
    at = at->nextInFocusChain();
    while (at && !(at->focusPolicy() & Qt::TabFocus)) at = at->nextInFocusChain();
  }
  EXPECT_EQ(reached, (QStringList{"top-button", "a-button", "b-button", "c-button"}));
}

}  // namespace
}  // namespace app
