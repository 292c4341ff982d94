/*
 * Builds the fields, chips, summary and gap rows that the spell wizard's steps share. Data comes
 * in through `setValue` and `refresh`, which a host may call after every change, and what the user
 * enters goes out through `onChanged` callbacks. Two rules keep this loop stable: text set by the
 * program is not reported back as typing, and a callback runs last and from a local copy, because
 * the host may destroy the widget during the call. The summary reads the JSON anew at each refresh
 * and hides its lines when the data is no spell.
 */
#include "vtt_app/content_editors/spell_step_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")
#include "vtt_rules/spell_data.h"
#include "vtt_rules/spell_edit.h"

namespace app::content_editors {

using base::Json;

// For anything but an object both iterators are `end()`, so the test fails before `it` is read. A
// stored 0, a cantrip, is kept as 0, while "three" or 2.0 gives 1.
int storedSpellLevel(const Json& data) {
  const auto it = data.is_object() ? data.find("level") : data.end();
  return it != data.end() && it->is_number_integer() ? it->get<int>() : 1;
}

TextStyle spellNoteStyle() { return appTheme().text.bodySmall.withColor(palette::secondary); }

QLabel* spellNote(const QString& text, QWidget* parent) {
  auto* note = styledLabel(text, spellNoteStyle(), parent);
  note->setWordWrap(true);
  // Names and rules text may hold `<` or `&`; as plain text they show as written instead of being
  // read as markup.
  note->setTextFormat(Qt::PlainText);
  note->setContentsMargins(0, 4, 0, 0);
  return note;
}

QWidget* thinRule(QWidget* parent) {
  auto* rule = new QWidget(parent);
  rule->setFixedHeight(1);
  // A bare QWidget paints no background of its own; without this the palette colour below would
  // not show.
  rule->setAutoFillBackground(true);
  QPalette colours = rule->palette();
  colours.setColor(QPalette::Window, palette::outlineVariant);
  rule->setPalette(colours);
  return rule;
}

// `box` must not have a layout yet, since a widget takes just one. The row comes back empty for
// the caller to fill.
QHBoxLayout* rowUnderThinRule(QWidget* box, int spacing) {
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(thinRule(box));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  column->addLayout(row);
  return row;
}

// The row has no parent, so the caller must add it to a layout, which then owns it. The stretch
// takes up the spare width on the right.
QLayout* leftAlignedRow(QWidget* widget) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(widget);
  row->addStretch();
  return row;
}

QWidget* spellHeading(const QString& text, const QString& trailing, QWidget* parent) {
  QLabel* muted = nullptr;
  if (!trailing.isEmpty()) muted = styledLabel(trailing, spellNoteStyle());
  return new characters::SectionHeading(text, muted, parent);
}

SpellField::SpellField(SpellFieldOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!_options.label.isEmpty()) column->addWidget(styledLabel(_options.label, text.bodySmall, this));
  _edit = new QLineEdit(_options.value, this);
  _edit->setPlaceholderText(_options.hint);
  applyTextStyle(*_edit, _options.dense ? text.bodySmall : text.bodyMedium);
  if (_options.digitsOnly) {
    // The pattern also matches an empty text, so the field can be cleared. The hint below merely
    // asks for a number keyboard; the validator is what turns letters away.
    _edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _edit));
    _edit->setInputMethodHints(Qt::ImhDigitsOnly);
  }
  // Comes after the value is set, and Qt cuts a text that is already too long: with a limit of 3,
  // "12345" shows as "123".
  if (_options.maxLength > 0) _edit->setMaxLength(_options.maxLength);
  if (_options.dense) {
    _edit->setAlignment(Qt::AlignCenter);
    _edit->setTextMargins(0, 0, 0, 0);
  }
  column->addWidget(_edit);
  if (_options.width > 0) setFixedWidth(_options.width);
  setFocusProxy(_edit);
  // `textEdited` fires for the user's edits but not for `setText`, so `setValue` can't echo the
  // data back to the host.
  connect(_edit, &QLineEdit::textEdited, this, [this](const QString& typed) {
    // Last: the host may rebuild the page while it takes the text.
    const auto onChanged = _options.onChanged;
    // Calls the copy: if the host deletes this field during the call, the function in `_options`
    // goes with it while the copy lives on.
    if (onChanged) onChanged(typed);
  });
}

void SpellField::setValue(const QString& value) {
  _options.value = value;
  // Setting an equal text would still move the caret to the end. A value skipped because of focus
  // is not applied later by itself; it takes the next `setValue` after the focus has left.
  if (!_edit->hasFocus() && _edit->text() != value) _edit->setText(value);
}

SpellTextBox::SpellTextBox(SpellTextBoxOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!_options.label.isEmpty()) column->addWidget(styledLabel(_options.label, text.bodySmall, this));
  if (!_options.help.isEmpty()) {
    QLabel* help = styledLabel(_options.help, spellNoteStyle(), this);
    help->setWordWrap(true);
    column->addWidget(help);
  }
  _box = new QPlainTextEdit(this);
  // Set before the signals are connected, so the starting text is not reported as a change.
  _box->setPlainText(_options.value);
  _box->setPlaceholderText(_options.hint);
  // Tab moves on to the next field instead of typing a tab character.
  _box->setTabChangesFocus(true);
  // No scroll bar is needed, as `fit` makes the box as high as its text.
  _box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (!_options.label.isEmpty()) _box->setAccessibleName(_options.label);
  applyTextStyle(*_box, text.bodyMedium);
  column->addWidget(_box);
  setFocusProxy(_box);
  // Unlike `textEdited`, this signal also fires when the program sets the text, hence `_quiet`.
  // `fit` comes before that check so the height follows either kind of change.
  connect(_box, &QPlainTextEdit::textChanged, this, [this] {
    fit();
    if (_quiet) return;
    const auto onChanged = _options.onChanged;
    if (onChanged) onChanged(_box->toPlainText());
  });
  // Wrapped lines count only once the box has its width.
  connect(_box->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fit(); });
  fit();
}

void SpellTextBox::setValue(const QString& value) {
  _options.value = value;
  if (_box->hasFocus() || _box->toPlainText() == value) return;
  // The signal fires inside `setPlainText`, so the flag needs to be up for just that call.
  _quiet = true;
  _box->setPlainText(value);
  _quiet = false;
}

// A plain text edit's document gives its height in lines, not pixels, so it is multiplied by the
// line spacing. With 5 wrapped lines at 16.5, a margin of 4 and a frame of 1, the box gets 83 + 8
// + 2 = 93 pixels. `_options.lines` sets the least height.
void SpellTextBox::fit() {
  const double line = QFontMetricsF(_box->font()).lineSpacing();
  const double shown = std::max<double>(_options.lines, _box->document()->size().height());
  const int frame = 2 * static_cast<int>(_box->document()->documentMargin()) + 2 * _box->frameWidth();
  const int height = static_cast<int>(std::ceil(shown * line)) + frame;
  // Setting the height can lay the document out again and lead back here; an unchanged height ends
  // that.
  if (_box->height() != height) _box->setFixedHeight(height);
}

// A text that matches no preset opens the free text at once, while an empty one leaves every chip
// unlit and the text hidden. After this, `_other` changes by taps alone, so a host's refresh can't
// close the free text while someone writes in it.
ChipsOrOther::ChipsOrOther(ChipsOrOtherOptions options, const QString& current, const QString& selected,
                           QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _other(selected.isEmpty() && !current.isEmpty()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* chipRow = new QWidget(this);
  auto* chips = new WrapLayout(8, 8, chipRow);
  for (const QString& preset : _options.presets) {
    const auto label = _options.labels.find(preset);
    auto* chip = new BrindleChip(label != _options.labels.end() ? label->second : preset, chipRow);
    chip->setObjectName(_options.prefix + QLatin1Char('-') + preset);
    // Ignores the new state, so a tap on the chip that is already lit chooses it again instead of
    // clearing it.
    chip->setOnSelected([this, preset](bool) { chosen(preset); });
    chips->addWidget(chip);
    _chips.push_back(chip);
  }
  _otherChip = new BrindleChip(QStringLiteral("Other"), chipRow);
  _otherChip->setObjectName(_options.prefix + QStringLiteral("-other"));
  // Opens the free text without calling `onChanged`: the data keeps its old value until something
  // is typed.
  _otherChip->setOnSelected([this](bool) {
    _other = true;
    refresh(_current, _selected);
  });
  chips->addWidget(_otherChip);
  column->addWidget(chipRow);
  _text = new SpellField({.value = {},
                          .onChanged = [this](const QString& typed) {
                            const auto onChanged = _options.onChanged;
                            if (onChanged) onChanged(typed);
                          },
                          .label = QStringLiteral("As written"),
                          .hint = _options.hint},
                         this);
  _text->setObjectName(_options.prefix + QStringLiteral("-other-text"));
  column->addWidget(_text);
  // Has to come last, as it touches the chips, the "Other" chip and the text field made above.
  refresh(current, selected);
}

void ChipsOrOther::setPrefix(const QString& prefix) {
  if (prefix == _options.prefix) return;
  _options.prefix = prefix;
  // `_chips` and `_options.presets` run in step, one chip per preset, so an index fits both.
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setObjectName(prefix + QLatin1Char('-') + _options.presets[i]);
  _otherChip->setObjectName(prefix + QStringLiteral("-other"));
  _text->setObjectName(prefix + QStringLiteral("-other-text"));
}

// `_other` is cleared first because `refresh` reads it. That call still uses the old selection;
// the tapped chip lights up when the host answers with a `refresh` that carries the new one.
void ChipsOrOther::chosen(const QString& preset) {
  _other = false;
  refresh(_current, _selected);
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(preset);
}

void ChipsOrOther::refresh(const QString& current, const QString& selected) {
  _current = current;
  _selected = selected;
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setSelected(!_other && _options.presets[i] == selected);
  _otherChip->setSelected(_other);
  _text->setVisible(_other);
  // A preset is not copied into the free text: with "Action" selected, a tap on "Other" opens an
  // empty field. A text that matches no preset is shown as it is.
  _text->setValue(selected.isEmpty() ? current : QString());
}

SpellSummary::SpellSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("spell-summary"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  _title = new SummaryTitle(appTheme().text.titleMedium, QStringLiteral("Unnamed spell"), this);
  column->addWidget(_title);
  // Goes over the members' addresses, because the labels are created and stored here.
  for (QLabel** line : {&_school, &_roll, &_classes}) {
    *line = styledLabel({}, spellNoteStyle(), this);
    (*line)->setTextFormat(Qt::PlainText);
    (*line)->setWordWrap(true);
    column->addWidget(*line);
  }
}

namespace {

// `text` as two lines of `width` at most, the second cut with an ellipsis when more would follow.
QString twoLines(const QString& text, const QFont& font, int width) {
  // Before the first layout there is no width to cut to, so the whole text is returned.
  if (width <= 0) return text;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int second = -1;
  bool more = false;
  // Lays out up to three lines, and a third one is proof that the text doesn't fit in two. If
  // "Greater Blast of Flame" breaks at 8 and 17, `second` is 8, and the result is "Greater", a
  // line break, and "Blast of Flame" cut with an ellipsis.
  for (int index = 0; index < 3; ++index) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (index == 1) second = line.textStart();
    more = index == 2;
  }
  layout.endLayout();
  if (!more) return text;
  return text.left(second).trimmed() + QLatin1Char('\n') +
         QFontMetrics(font).elidedText(text.mid(second), Qt::ElideRight, width);
}

// Cleans a copy, so the caller's data stays as it was. The copying stands inside the `try` too, so
// a failure there also counts as unreadable.
std::optional<rules::SpellData> readSpell(const Json& data) {
  try {
    Json copy = Json::parse(data.dump());
    rules::cleanSpell(copy);
    return rules::SpellData::fromJson(copy);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

SummaryTitle::SummaryTitle(const TextStyle& style, QString unnamed, QWidget* parent)
    : QLabel(parent), _style(style), _unnamed(std::move(unnamed)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setName({});
}

void SummaryTitle::setName(const QString& name) {
  _full = name.trimmed();
  // The style goes on before `cut`, which measures with the label's current font.
  applyTextStyle(*this, _full.isEmpty() ? _style.withColor(palette::secondary) : _style);
  cut();
}

QSize SummaryTitle::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// The height is the one needed at the present width; the 1 keeps a width of zero out of the
// calculation.
QSize SummaryTitle::sizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void SummaryTitle::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  cut();
}

// Starts from the full name each time, not from the text on show, so words come back when the rail
// gets wider. Setting the text only when it differs keeps a resize from causing further layout for
// nothing.
void SummaryTitle::cut() {
  const QString shown = _full.isEmpty() ? _unnamed : twoLines(_full, font(), contentsRect().width());
  if (shown != text()) setText(shown);
}

// The name shows even when the data can't be read as a spell; the three lines under it are then
// hidden and keep their old text.
void SpellSummary::refresh(const QString& name, const Json& data, const rules::ContentLibrary* library) {
  _title->setName(name);
  const std::optional<rules::SpellData> spell = readSpell(data);
  _school->setVisible(spell.has_value());
  _roll->setVisible(spell.has_value());
  _classes->setVisible(spell && !spell->classes().empty());
  if (!spell) return;
  _school->setText(spellSummary(*spell));
  _roll->setText(spell->roll() ? QString::fromStdString(spell->roll()->summary()) : QStringLiteral("No roll"));
  QStringList classes;
  for (const std::string& key : spell->classes()) {
    // The key itself stands in when there is no library or no class has it. Where several entries
    // share a key, the first one gives the name.
    QString shown = QString::fromStdString(key);
    if (library) {
      for (const rules::ContentEntry* entry : library->ofKind(rules::ContentKind::characterClass)) {
        if (entry->key() == key) {
          shown = QString::fromStdString(entry->name());
          break;
        }
      }
    }
    classes << shown;
  }
  _classes->setText(classes.join(QStringLiteral(", ")));
}

// Opens its own painter on the widget, so call it from the widget's paint event and while no other
// painter is active there.
void paintEditorPanel(QWidget& widget, double radius) {
  QPainter painter(&widget);
  paintCard(painter, QRectF(widget.rect()),
            CardStyle{.color = palette::surfaceContainerLow, .radius = radius, .border = palette::outlineVariant});
}

namespace {

// One row of what is missing: the step's label, the gap and an arrow; a tap goes to the step.
class ReviewGapRow final : public BrindlePress {
 public:
  ReviewGapRow(const ReviewGap& gap, int labelWidth, QWidget* parent) : BrindlePress(parent) {
    setOnTap(gap.onTap);
    setObjectName(QStringLiteral("review-gap-") + gap.text);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    QLabel* label = styledLabel(gap.stepLabel, appTheme().text.labelSmall.withColor(palette::secondary), this);
    // A shared least width lines up the gap texts of all rows whose labels fit within it.
    label->setMinimumWidth(labelWidth);
    row->addWidget(label);
    QLabel* text = styledLabel(gap.text, appTheme().text.bodyMedium, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // Keeps the text clear of the painted arrow, which is no widget and so takes no room in the
    // layout. In a row 300 wide the text ends by 268 and the arrow fills 272 to 292.
    row->addSpacing(24);
  }

 protected:
  // Painted beneath the labels, since child widgets draw over their parent.
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, state.wash());
    paintIcon(painter, icons::chevronRight, QRectF(width() - 28, (height() - 20) / 2.0, 20, 20), palette::secondary);
  }
};

}  // namespace

void addReviewGaps(QVBoxLayout* column, const std::vector<ReviewGap>& gaps, QWidget* parent, int labelWidth) {
  if (gaps.empty()) return;
  QLabel* heading = styledLabel(QStringLiteral("Still missing"), appTheme().text.labelLarge, parent);
  heading->setTextFormat(Qt::PlainText);
  column->addWidget(heading);
  // The rows get a layout of their own so that they touch, whatever spacing `column` has. Nothing
  // here removes rows from an earlier call, so the caller starts with a fresh column.
  auto* rows = new QVBoxLayout;
  rows->setSpacing(0);
  for (const ReviewGap& gap : gaps) rows->addWidget(new ReviewGapRow(gap, labelWidth, parent));
  column->addLayout(rows);
  column->addWidget(thinRule(parent));
}

}  // namespace app::content_editors
