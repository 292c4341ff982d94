/*
 * Drives the number and text fields with real key events and checks what a page depends on: which
 * values reach `onChanged`, in what order, and which text survives a `setValue` or `setText`.
 * `ShownIntField` holds a field together with its reports and its count of Enter presses, so a
 * test types, compares `reports`, then plays the page by calling `setValue` itself. The later
 * tests cover the look of captions and hints, the uniqueness of the part keys, and how a part
 * context hands out objects stored in the draft.
 */
#include "vtt_app/content_editors/monster_editor/monster_fields.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/content_editors/monster_editor/monster_parts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_rules/monster_draft.h"

namespace app::content_editors {
namespace {

// A number field shown in a window, with every number it reports.
struct ShownIntField {
  // Replaces whatever `onChanged` and `onDone` the options carried. Both lambdas capture `this`,
  // so the struct has to stay where it was built: after a move they would still write into the old
  // object.
  explicit ShownIntField(MonsterIntFieldOptions options) {
    options.onChanged = [this](std::optional<int> number) { reports.push_back(number); };
    options.onDone = [this] { ++done; };
    field = std::make_unique<MonsterIntField>(std::move(options));
    field->show();
    field->lineEdit()->setFocus();
  }
  QString text() const { return field->lineEdit()->text(); }
  // Each character as a key press carrying it (QTest spells only ASCII keys).
  void type(const QString& keys) {
    // `sendEvent` delivers synchronously, so `text()` and `reports` are up to date when this
    // returns. The character travels in the event's text, not in its key code.
    for (const QChar c : keys) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field->lineEdit(), &press);
    }
  }

  std::unique_ptr<MonsterIntField> field;
  std::vector<std::optional<int>> reports;
  int done = 0;
};

TEST(MonsterIntField, ShowsNumbersSignedOnlyWhenAsked) {
  struct Case {
    std::optional<int> value;
    bool showSign;
    const char* shown;
  };
  // Zero counts as non-negative and gets its "+", while a negative number carries its own sign and
  // looks the same with or without the flag.
  for (const Case& c : {Case{0, true, "+0"}, Case{5, true, "+5"}, Case{-2, true, "-2"}, Case{5, false, "5"},
                        Case{-2, false, "-2"}, Case{std::nullopt, true, ""}}) {
    EXPECT_EQ(MonsterIntField::shown(c.value, c.showSign), c.shown);
    // The constructor has to put the same form into the line edit as the static function returns.
    EXPECT_EQ(MonsterIntField({.value = c.value, .showSign = c.showSign}).lineEdit()->text(), c.shown);
  }
}

TEST(MonsterIntField, ReadsSignsAndDigitsAsOneWholeNumber) {
  const int lowest = std::numeric_limits<int>::min();
  struct Case {
    const char* text;
    std::optional<int> number;
  };
  // Every plus is dropped wherever it stands, so "1+2" reads as 12, but a minus counts only in
  // front. The two ten-digit cases sit on the edges of a 32-bit `int`: the lowest value still
  // reads, one past the highest does not.
  for (const Case& c : {Case{"+03", 3}, Case{"1+2", 12}, Case{"\u22124", -4}, Case{"-0", 0}, Case{"", std::nullopt},
                        Case{"-", std::nullopt}, Case{"+", std::nullopt}, Case{"1-2", std::nullopt},
                        Case{"--3", std::nullopt}, Case{"-2147483648", lowest}, Case{"2147483648", std::nullopt},
                        Case{"99999999999999999999999", std::nullopt}}) {
    EXPECT_EQ(MonsterIntField::typed(QString::fromUtf8(c.text)), c.number) << c.text;
  }
}

TEST(MonsterIntField, ReportsEachNumberAsItIsTypedAndKeepsHalfTypedText) {
  ShownIntField minus({});
  minus.type(QString::fromUtf8("\u2212"));
  EXPECT_TRUE(minus.reports.empty()) << "a minus alone reads as nothing";
  minus.type("4");
  EXPECT_EQ(minus.text(), QString::fromUtf8("\u22124")) << "the minus sign stays as typed";
  EXPECT_EQ(minus.reports, (std::vector<std::optional<int>>{-4}));

  ShownIntField plus({});
  plus.type("+");
  EXPECT_EQ(plus.text(), "+");
  EXPECT_TRUE(plus.reports.empty());
  plus.type("3");
  EXPECT_EQ(plus.reports, (std::vector<std::optional<int>>{3}));

  ShownIntField tooBig({.value = 7});
  tooBig.field->lineEdit()->selectAll();
  tooBig.type("99999999999");
  EXPECT_EQ(tooBig.text(), "99999999999");
  // The first 9 replaces the selected 7, so the reports start at 9 and not at 79. Eleven keys give
  // nine reports: 999999999 still fits an `int`, while ten nines do not.
  EXPECT_EQ(tooBig.reports, (std::vector<std::optional<int>>{9, 99, 999, 9999, 99999, 999999, 9999999, 99999999,
                                                              999999999}))
      << "past the range of a whole number it reports nothing more";
}

TEST(MonsterIntField, LetsOnlySignsAndDigitsIn) {
  ShownIntField typed({});
  typed.type("a 1b2 ");
  EXPECT_EQ(typed.text(), "12");
  EXPECT_EQ(typed.reports, (std::vector<std::optional<int>>{1, 12})) << "a refused key reports nothing";

  ShownIntField pasted({.value = 5});
  pasted.field->lineEdit()->selectAll();
  // The letters, spaces and the full stop are dropped and the rest goes in as one edit, so there
  // is a single report of -10 and no -1 before it.
  pasted.field->lineEdit()->insert(QString::fromUtf8("x\u22121 0 ft."));  // as a paste inserts
  EXPECT_EQ(pasted.text(), QString::fromUtf8("\u221210"));
  EXPECT_EQ(pasted.reports, (std::vector<std::optional<int>>{-10}));
}

TEST(MonsterIntField, EmptiedReportsNoneOnlyWhenClearable) {
  ShownIntField kept({.value = 30});
  kept.field->lineEdit()->selectAll();
  QTest::keyClick(kept.field->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(kept.text(), "");
  EXPECT_TRUE(kept.reports.empty());
  // The empty text reads as none, which differs from 30, so the field takes the page's number
  // again.
  kept.field->setValue(30);
  EXPECT_EQ(kept.text(), "30") << "the page's number comes back at the next rebuild";

  ShownIntField cleared({.value = 30, .clearable = true});
  cleared.field->lineEdit()->selectAll();
  QTest::keyClick(cleared.field->lineEdit(), Qt::Key_Backspace);
  // With `clearable` the same key press is a real edit: one report holding no number, which the
  // page then hands back as none.
  EXPECT_EQ(cleared.reports, (std::vector<std::optional<int>>{std::nullopt}));
  cleared.field->setValue(std::nullopt);
  EXPECT_EQ(cleared.text(), "");
}

TEST(MonsterIntField, KeepsTheUsersTextThroughARebuildThatReadsTheSame) {
  for (const bool showSign : {false, true}) {
    ShownIntField field({.value = 3, .showSign = showSign});
    field.field->lineEdit()->selectAll();
    field.type("+03");
    // Only the last report is compared, because the text passes through "+0" on its way to "+03".
    ASSERT_EQ(field.reports.back(), 3);
    field.field->setValue(3);
    EXPECT_EQ(field.text(), "+03");
    // "+03" reads as 3 and not as 4, so the text is replaced, and only now does `showSign` decide
    // its form.
    field.field->setValue(4);  // worked out elsewhere
    EXPECT_EQ(field.text(), showSign ? "+4" : "4");
  }
}

TEST(MonsterIntField, EnterRunsDone) {
  ShownIntField field({.value = 1});
  QTest::keyClick(field.field->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(field.done, 1);
}

TEST(MonsterTextField, ReportsEveryChangeAndTakesOnlyADifferentText) {
  std::vector<QString> reports;
  int done = 0;
  MonsterTextField field({.text = "Wolf", .onChanged = [&](const QString& text) { reports.push_back(text); },
                          .label = QStringLiteral("Name"), .onDone = [&] { ++done; }});
  field.show();
  QLineEdit* line = field.lineEdit();
  line->setFocus();
  // The caret stands between "Wo" and "lf", so the typed letter gives "Woolf" with the caret at 3.
  // Setting a `QLineEdit`'s text moves its caret to the end, so a needless replacement would show
  // up below as 5.
  line->setCursorPosition(2);
  QTest::keyClicks(line, "o");
  EXPECT_EQ(reports, (std::vector<QString>{"Woolf"}));
  field.setText("Woolf");
  EXPECT_EQ(line->cursorPosition(), 3) << "the same text leaves the caret alone";
  field.setText("Dire wolf");
  EXPECT_EQ(line->text(), "Dire wolf");
  EXPECT_EQ(reports.size(), 1u) << "a text from the page is not reported back";
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(done, 1);
}

TEST(MonsterTextField, MultiLineStartsThreeLinesHighGrowsAndTakesEnterAsALine) {
  int done = 0;
  MonsterTextField notes({.text = "", .multiline = true, .onDone = [&] { ++done; }});
  notes.resize(300, 200);
  notes.show();
  QPlainTextEdit* box = notes.box();
  // The height of the empty box is the baseline for the growth checks below, so it is read before
  // anything is typed.
  const int empty = box->height();
  EXPECT_GE(empty, 3 * box->fontMetrics().lineSpacing());
  box->setFocus();
  QTest::keyClicks(box, "one");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(done, 0);
  QTest::keyClicks(box, "two");
  EXPECT_EQ(notes.text(), "one\ntwo");
  EXPECT_EQ(box->height(), empty) << "two lines fit the three";
  // Two lines are in the box already; three more make five, past the three it starts with.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "more");
  }
  EXPECT_GT(box->height(), empty);
}

TEST(MonsterLabeled, PutsAMutedCaptionFourAboveItsControlOrNothing) {
  MonsterLabeled labeled(QStringLiteral("Hit dice"), new QLineEdit);
  labeled.show();
  const QLabel* caption = labeled.caption();
  ASSERT_NE(caption, nullptr);
  const QLineEdit* edit = labeled.findChild<QLineEdit*>();
  // `QRect::bottom()` is the last row inside the caption, one less than its top plus its height,
  // hence the extra 1 in the gap.
  EXPECT_EQ(edit->y() - caption->geometry().bottom() - 1, 4);
  EXPECT_EQ(caption->palette().color(QPalette::WindowText), palette::secondary);
  EXPECT_EQ(MonsterLabeled(std::nullopt, new QLineEdit).caption(), nullptr);
  MonsterIntField bare({});
  EXPECT_TRUE(bare.findChildren<QLabel*>().isEmpty()) << "no caption without a label";

  const MonsterHint hint(QStringLiteral("Worked out from the dice."));
  EXPECT_EQ(hint.contentsMargins().top(), 4);
  EXPECT_EQ(hint.palette().color(QPalette::WindowText), palette::secondary);
  EXPECT_EQ(hint.textFormat(), Qt::PlainText);
  EXPECT_EQ(MonsterFieldLabel(QStringLiteral("Size")).palette().color(QPalette::WindowText), palette::secondary);
}

TEST(MonsterPartKeys, EqualForEqualPicksAndDistinctOtherwise) {
  EXPECT_EQ(monsterPartKey(MonsterPart::savingThrows), monsterPartKey(MonsterPart::savingThrows));
  EXPECT_EQ(monsterPartKey(MonsterEntryRef{1, rules::MonsterSection::actions}),
            monsterPartKey(MonsterEntryRef{1, rules::MonsterSection::actions}));
  QStringList keys;
  for (const auto& word : kMonsterPartWords) keys << monsterPartKey(word.value);
  for (const rules::MonsterSectionWords& section : rules::kMonsterSections) {
    keys << monsterPartKey(MonsterEntryRef{0, section.section}) << monsterPartKey(MonsterEntryRef{1, section.section});
  }
  keys.removeDuplicates();
  // A clash between any two keys would shorten the list. The 10 is five sections with two entries
  // each and the 13 is one key per part, so a new part or section changes this sum.
  EXPECT_EQ(keys.size(), 13 + 10);
  EXPECT_EQ(monsterPartTitle(MonsterPart::kind), "Size, type and alignment");
}

TEST(MonsterPartContext, ObjectStoresAnEmptyObjectOnlyWhenTheKeyHoldsNone) {
  rules::MonsterDraft draft(base::Json{{"speeds", {{"WALK", 30}}}, {"senses", nullptr}});
  MonsterPartContext context{.draft = &draft};
  // `object` returns a reference into the draft: the write lands there directly and the walking
  // speed beside it stays.
  context.object("speeds")["FLY"] = 60;
  EXPECT_EQ(draft.data()["speeds"], (base::Json{{"WALK", 30}, {"FLY", 60}})) << "the live object";
  // A null under the key counts as holding no object and is replaced by an empty one; a missing
  // key is created, as the last check shows.
  EXPECT_EQ(context.object("senses"), base::Json::object());
  EXPECT_EQ(context.object("languagesKnown"), base::Json::object());
  EXPECT_TRUE(draft.data().contains("languagesKnown"));
}

}  // namespace
}  // namespace app::content_editors
