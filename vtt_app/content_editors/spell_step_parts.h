#pragma once
// The small pieces the spell wizard's steps share: `SpellField`, a labelled one-line field whose text follows
// the data only while it has no focus (so a rebuild after every key never moves the caret); `ChipsOrOther`,
// preset chips with an "Other" chip that opens a free text; the muted note; `SummaryTitle`, the name atop a rail's summary; and
// `SpellSummary`, the spell as the reader will see it, shown beside the steps.
//
//   auto* name = new SpellField({.value = name, .onChanged = setName, .label = QStringLiteral("Name")});
//   name->setValue(controller.name());   // on every rebuild; kept while the user types
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_rules/enum_words.h"

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace rules {
class ContentLibrary;
}

namespace app {
class BrindleChip;
}

namespace app::content_editors {

// The spell's `level`; 1 when missing or not a whole number.
int storedSpellLevel(const base::Json& data);

// The theme's small body text in the muted colour.
TextStyle spellNoteStyle();
// A note in that style, set a little below what precedes it.
QLabel* spellNote(const QString& text, QWidget* parent = nullptr);
// A line of one pixel across, in the outline colour, between the rows of a review.
QWidget* thinRule(QWidget* parent = nullptr);
// Lays `box` out as a thin rule over a row, 6 below it, and gives the row, its parts `spacing` apart.
QHBoxLayout* rowUnderThinRule(QWidget* box, int spacing);
// A row holding `widget` at its fixed width on the left. A column asks a widget's height for the column's
// width, which for a narrower fixed-width widget with wrapping lines is too little and cuts them; in a row it
// is asked for its own.
QLayout* leftAlignedRow(QWidget* widget);
// A section heading with a muted trailing text ("Optional", "As written"); none without one.
QWidget* spellHeading(const QString& text, const QString& trailing = {}, QWidget* parent = nullptr);

struct SpellFieldOptions {
  QString value = {};
  std::function<void(const QString&)> onChanged = nullptr;
  QString label = {};
  QString hint = {};
  int width = 0;  // 0: as wide as its place
  bool digitsOnly = false;
  bool dense = false;  // compact, its text centred
  int maxLength = 0;   // UTF-16 units; 0: no limit
};

class SpellField : public QWidget {
  Q_OBJECT

 public:
  explicit SpellField(SpellFieldOptions options, QWidget* parent = nullptr);

  // The data's value: replaces the text only while the field has no focus.
  void setValue(const QString& value);
  QLineEdit* lineEdit() const { return _edit; }

 private:
  SpellFieldOptions _options;
  QLineEdit* _edit;
};

struct SpellTextBoxOptions {
  QString value = {};
  std::function<void(const QString&)> onChanged = nullptr;
  QString label = {};  // none: no label
  QString help = {};   // a muted line under the label
  QString hint = {};
  int lines = 2;  // at least this high, growing with its text
};

// A multi-line text field that grows with its text; like `SpellField`, it takes the data's text only while
// it has no focus.
class SpellTextBox : public QWidget {
  Q_OBJECT

 public:
  explicit SpellTextBox(SpellTextBoxOptions options, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QPlainTextEdit* box() const { return _box; }

 private:
  void fit();

  SpellTextBoxOptions _options;
  QPlainTextEdit* _box;
  bool _quiet = false;
};

struct ChipsOrOtherOptions {
  QString prefix;
  std::vector<QString> presets;
  std::map<QString, QString> labels = {};  // by preset, where the chip reads otherwise
  QString hint = {};
  std::function<void(const QString&)> onChanged = nullptr;
};

class ChipsOrOther : public QWidget {
  Q_OBJECT

 public:
  // `selected`: the preset to show chosen, empty for none.
  ChipsOrOther(ChipsOrOtherOptions options, const QString& current, const QString& selected,
               QWidget* parent = nullptr);

  void refresh(const QString& current, const QString& selected);
  bool isOther() const { return _other; }
  // Keys the chips and the text under another prefix.
  void setPrefix(const QString& prefix);

 private:
  void chosen(const QString& preset);

  ChipsOrOtherOptions _options;
  // Whether the free text is chosen; set once when the view is made, then by the chips.
  bool _other;
  QString _current, _selected;
  std::vector<BrindleChip*> _chips;
  BrindleChip* _otherChip;
  SpellField* _text;
};

// The title of a wizard rail's summary: the trimmed name, at most two lines with an ellipsis (cut again
// whenever its width changes), or `unnamed` in the muted colour while the name is blank.
class SummaryTitle : public QLabel {
  Q_OBJECT

 public:
  SummaryTitle(const TextStyle& style, QString unnamed, QWidget* parent = nullptr);

  void setName(const QString& name);

  // The cut text is as wide as the label was when it was cut: asking for that width would hold the rail
  // open to whatever width came first, so the label takes the width its column gives.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void cut();

  TextStyle _style;
  QString _unnamed;
  QString _full;
};

class SpellSummary : public QWidget {
  Q_OBJECT

 public:
  explicit SpellSummary(QWidget* parent = nullptr);

  // `library` may be null: class keys then show as they are.
  void refresh(const QString& name, const base::Json& data, const rules::ContentLibrary* library);

 private:
  SummaryTitle* _title;
  QLabel* _school;
  QLabel* _roll;
  QLabel* _classes;
};

// The frame of a card in the editors: a rounded panel with a thin outline, filling the widget.
void paintEditorPanel(QWidget& widget, double radius = 8);

// One thing a review page lists as missing; a tap goes to its step.
struct ReviewGap {
  QString stepLabel;
  QString text;
  std::function<void()> onTap;
};
// "Still missing", then one row per gap ("review-gap-<text>": the step's label, the gap, an arrow) and a
// rule; nothing without gaps. The step labels take at least `labelWidth`.
void addReviewGaps(QVBoxLayout* column, const std::vector<ReviewGap>& gaps, QWidget* parent, int labelWidth = 56);

// The rows of an editor's gaps (each a `step` and a `text`): the step's label, the gap, and a tap that calls
// `goTo` with the step, when it is set. `GoTo` is a `std::function` taken as it stands, or a pointer to the
// page's own, read at the tap.
template <class Gap, class GoTo>
std::vector<ReviewGap> reviewGapRows(const std::vector<Gap>& gaps, GoTo goTo) {
  std::vector<ReviewGap> rows;
  for (const Gap& gap : gaps) {
    const std::string_view label = rules::label(gap.step);
    rows.push_back({.stepLabel = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                    .text = QString::fromStdString(gap.text),
                    .onTap = [goTo, step = gap.step] {
                      if constexpr (std::is_pointer_v<GoTo>) {
                        const auto now = *goTo;  // a copy: the call may replace the page
                        if (now) now(step);
                      } else if (goTo) {
                        goTo(step);
                      }
                    }});
  }
  return rows;
}

}  // namespace app::content_editors
