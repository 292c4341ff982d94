/*
 * Shows one decision of a character as a card: a header with status, name and count, and a body in
 * one of several forms, from text fields to described option rows. The picker keeps no picks of
 * its own. A control works out a new pick list from the current decision and hands it to
 * onChanged; the owner then calls rebuild() with the new decision. The body's controls are made
 * once per shape, and `_refreshForm` brings them up to date afterwards. Free functions hold the
 * pick rules and the splitting of descriptions.
 */
#include "vtt_app/characters/decision_picker.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/rich_text/line_breaks.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace app::characters {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Counts in texts take the minus sign U+2212.
QString pickCount(long long n) {
  return n < 0 ? QStringLiteral("\u2212") + QString::number(-n) : QString::number(n);
}

// Matches "Prerequisite:" or "Prerequisites:" between single markers at the start of a text:
// "*Prerequisite: Level 4*" captures "Level 4". The closing marker must be on the same line with
// nothing but spaces or tabs after it; a doubled marker such as "**" does not match.
const QRegularExpression& prerequisitePattern() {
  // The first line in asterisks or underscores; `$` ends the text only, as a single-line pattern does.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^\s*[*_]Prerequisites?:\s*([^\n*_]+)[*_][ \t]*(?:\n|$))"));
  return pattern;
}

// Takes out the latest pick of the option and leaves earlier ones: {a, b, a} without a becomes {a,
// b}. A reverse iterator's base() lies one element further on, hence the std::next. An option that
// is not picked changes nothing.
void removeLast(std::vector<std::string>& picks, const std::string& option) {
  const auto last = std::find(picks.rbegin(), picks.rend(), option);
  if (last != picks.rend()) picks.erase(std::next(last).base());
}

int occurrences(const std::vector<std::string>& picks, const std::string& option) {
  return static_cast<int>(std::count(picks.begin(), picks.end(), option));
}

// Tries the key as an ability code first and as a name second. A key that is neither gives none,
// and mayAddPoint() then applies no score limit to it.
std::optional<rules::Ability> abilityNamed(std::string_view key) {
  if (const auto code = rules::tryParseAbility(key)) return code;
  return rules::findName<rules::Ability>(key);
}

// A text cut to some lines, the last one ending in an ellipsis when more would follow.
class ClampedText final : public QWidget {
 public:
  ClampedText(QString text, TextStyle style, int lines, QWidget* parent)
      : QWidget(parent), _text(std::move(text)), _style(std::move(style)), _lines(lines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of lines depends on the width, so the layout has to ask for a height at the width
    // it really gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Screen readers get the full text even where the painted one is cut.
    setAccessibleName(_text);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The top margin plus the number of lines times the line height, rounded up. It counts the
    // lines with the same layOut() that paintEvent() draws from, so the height and the drawing
    // agree.
    return contentsMargins().top() +
           static_cast<int>(std::ceil(layOut(std::max(width, 1)).size() * QFontMetricsF(_style.font()).height()));
  }
  QSize sizeHint() const override { return {200, heightForWidth(std::max(width(), 200))}; }
  // A minimum width of 0 lets the card become narrower than the text, which then wraps or is cut.
  QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 200))}; }

  const QString& text() const { return _text; }
  void setText(QString text) {
    _text = std::move(text);
    setAccessibleName(_text);
    updateGeometry();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    const double line = QFontMetricsF(_style.font()).height();
    double y = contentsMargins().top();
    for (const QString& shown : layOut(width())) {
      painter.drawText(QRectF(0, y, width(), line), Qt::AlignLeft | Qt::AlignVCenter, shown);
      y += line;
    }
  }

 private:
  // Breaks the text at the given width and returns the lines to draw, no more than `_lines` of
  // them.
  QStringList layOut(int width) const {
    QStringList shown;
    const QFontMetricsF metrics(_style.font());
    QTextLayout layout(_text, _style.font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Setting the width is what lays the line out; its length can be read only after that.
      line.setLineWidth(width);
      // With a limit of 3 this is reached when two lines are stored. The third takes the whole
      // remaining text, with its white space collapsed, and is cut with an ellipsis only if that
      // does not fit.
      if (shown.size() == _lines - 1) {
        const QString rest = _text.mid(line.textStart()).simplified();
        shown << metrics.elidedText(rest, Qt::ElideRight, width);
        break;
      }
      shown << _text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
  }

  QString _text;
  TextStyle _style;
  // At least 1, as the cut in layOut() happens at `_lines - 1`. The picker passes 3.
  int _lines;
};

// The header's mark: a filled check once complete, else an empty circle.
class DecisionStatusMark final : public QWidget {
 public:
  DecisionStatusMark(const DecisionPickerStyle& style, QWidget* parent) : QWidget(parent), _style(style) {
    setFixedSize(style.statusSize, style.statusSize);
  }

  void setComplete(bool complete) {
    _complete = complete;
    // Says the state in words, since it is otherwise shown by icon and colour alone. The
    // constructor sets no name; the picker's refreshHeader() calls this before the card is first
    // shown.
    setAccessibleName(complete ? QStringLiteral("Complete") : QStringLiteral("Open"));
    update();
  }
  bool isComplete() const { return _complete; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (!_complete) {
      paintIcon(painter, icons::notChosen, box, _style.incomplete);
      return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(_style.complete);
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    paintIcon(painter, icons::check, box.adjusted(3, 3, -3, -3), _style.onComplete);
  }

 private:
  DecisionPickerStyle _style;
  bool _complete = false;
};

// The part of an option row that takes Right (open) and Left (close) from whatever holds the focus inside
// it; it takes no focus itself, and a key counts as handled only when it changed the row.
class OptionKeys final : public QWidget {
 public:
  OptionKeys(std::function<bool(bool)> setOpen, QWidget* parent) : QWidget(parent), _setOpen(std::move(setOpen)) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  // Qt hands a key press that the focused child ignored on to its parent, which is how keys from
  // the row's content arrive here. Right on a row that is already open changes nothing, so it is
  // ignored and travels on outwards.
  void keyPressEvent(QKeyEvent* event) override {
    const bool right = event->key() == Qt::Key_Right;
    if ((right || event->key() == Qt::Key_Left) && _setOpen(right)) {
      event->accept();
      return;
    }
    event->ignore();
  }

 private:
  std::function<bool(bool)> _setOpen;
};

// What one option row shows and calls. The picker fills it with designated initializers, so the
// members must keep this order, and a new one goes where the initializers can follow it.
struct OptionRowFields {
  std::string decisionKey;
  rules::DecisionOption option;
  int takes = 0;
  // Whether the decision has picks left; it decides if the stepper may go up.
  bool room = false;
  // Set for repeatable options only. Without it the row has neither a stepper nor a taken note.
  std::function<void(int)> onTakes = nullptr;
  std::optional<rules::Decision> followUp = std::nullopt;
  // True when the decision asks for exactly one pick: the control is then drawn as a radio and a
  // tap cannot clear it.
  bool single = false;
  bool picked = false;
  std::function<void(bool)> onPick = nullptr;
  bool last = false;
};

// The taken note of a repeatable option picked more than once.
QString takenNote(const OptionRowFields& row) {
  if (!row.onTakes || row.takes <= 1) return {};
  const QString count = row.takes == 2 ? QStringLiteral("twice") : QStringLiteral("%1 times").arg(row.takes);
  QString kind;
  if (row.followUp) {
    const QString name = fromUtf8(row.followUp->name);
    // The kind of pick is read from the end of the follow-up decision's name. Two takes with a
    // name ending in ": spells" give "Taken twice: pick a spell for each."; three takes with no
    // such ending give "Taken 3 times."
    if (name.endsWith(QStringLiteral(": cantrips"))) kind = QStringLiteral("cantrip");
    if (name.endsWith(QStringLiteral(": spells"))) kind = QStringLiteral("spell");
  }
  if (kind.isEmpty()) return QStringLiteral("Taken %1.").arg(count);
  return QStringLiteral("Taken %1: pick a %2 for each.").arg(count, kind);
}

// One option of the list: the pick control, the name with its subtitle and taken note, the repeat stepper,
// the chevron, and the description's body below while open.
class OptionRow final : public QWidget {
 public:
  // Builds the widgets once with empty texts; set() then fills them and is called again for later
  // changes, so a row keeps its focus and open state. `open` is the state the picker remembered
  // for this option.
  OptionRow(OptionRowFields fields, bool open, std::function<void(bool)> onOpen, const DecisionPickerStyle& style,
            QWidget* parent)
      : QWidget(parent), _style(style), _open(open), _onOpen(std::move(onOpen)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 8, 4);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    _pickBox = new BrindlePress(this);
    _pickBox->setFixedSize(style.pickBox, style.pickBox);
    line->addWidget(_pickBox, 0, Qt::AlignTop);
    // Holds the content and the stepper but not the pick box, so Left and Right open and close the
    // row from the former two and not from the pick box.
    _keys = new OptionKeys([this](bool value) { return setOpen(value); }, this);
    auto* keysLayout = new QHBoxLayout(_keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    _content = new BrindlePress(_keys);
    keysLayout->addWidget(_content);
    auto* contentLine = new QHBoxLayout(_content);
    contentLine->setContentsMargins(0, 4, 0, 4);
    contentLine->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    _name = styledLabel(QString(), style.optionName, _content);
    _subtitle = styledLabel(QString(), style.muted, _content);
    _subtitle->setWordWrap(true);
    _taken = styledLabel(QString(), style.muted, _content);
    texts->addWidget(_name);
    texts->addWidget(_subtitle);
    texts->addWidget(_taken);
    contentLine->addLayout(texts, 1);
    _stepper = new NumberStepper({}, _content);
    contentLine->addWidget(_stepper, 0, Qt::AlignVCenter);
    _chevron = new QWidget(_content);
    _chevron->setFixedSize(20, 20);
    // Clicks on the chevron go through to the content behind it, which does the opening and
    // closing.
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    _chevron->installEventFilter(this);
    contentLine->addWidget(_chevron, 0, Qt::AlignVCenter);
    line->addWidget(_keys, 1);
    column->addLayout(line);
    _bodyView = new BrindleRichView(std::string(), BrindleRichSize::medium, this);
    _bodyView->setContentsMargins(0, 0, 0, 0);
    auto* bodyLine = new QHBoxLayout;
    bodyLine->setContentsMargins(style.bodyIndent, 0, 0, 8);
    bodyLine->addWidget(_bodyView);
    column->addLayout(bodyLine);
    setMinimumHeight(style.rowMinHeight);
    set(std::move(fields));
  }

  // Brings the whole row up to the given fields. The picker calls it on each refresh, so the
  // costlier splitting of the description runs only when the text differs from before.
  void set(OptionRowFields fields) {
    // `_described` makes the first call split the text even when the description equals that of
    // the still empty fields. The comparison has to come before `_fields` is replaced.
    if (!_described || fields.option.description != _fields.option.description) {
      _text = optionText(fields.option.description);
      _described = true;
    }
    _fields = std::move(fields);
    const OptionRowFields& f = _fields;
    setObjectName(QStringLiteral("option-%1-%2").arg(fromUtf8(f.decisionKey), fromUtf8(f.option.key)));
    const QString name = fromUtf8(f.option.name);
    // The pick control: a radio that cannot be cleared, or a checkbox.
    _pickBox->setObjectName(QStringLiteral("pick-%1-%2").arg(fromUtf8(f.decisionKey), fromUtf8(f.option.key)));
    _pickBox->setSemantics(BrindleSemantics{.label = name, .checked = f.picked});
    const bool single = f.single;
    const bool picked = f.picked;
    const DecisionPickerStyle style = _style;
    // The painter holds copies of `single`, `picked` and the style, so a changed pick shows only
    // because the builder is set anew here.
    _pickBox->setBuilder([single, picked, style](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      fillRounded(painter, box, 6, state.wash());
      if (single) {
        const double mark = style.markSize;
        const QRectF area(box.center().x() - mark / 2, box.center().y() - mark / 2, mark, mark);
        paintIcon(painter, picked ? icons::chosen : icons::notChosen, area, picked ? style.complete : style.chevron);
      } else {
        paintBrindleCheckboxBox(painter, box, picked, true);
      }
    });
    _pickBox->setOnTap([this] {
      if (_fields.single && _fields.picked) return;  // a radio is not cleared
      // The function is copied before the call: storing a pick can rebuild the picker, which runs
      // set() and replaces `_fields` while the function is still running.
      if (const auto onPick = _fields.onPick) onPick(!_fields.picked);
    });
    _name->setText(name);
    // A picked option's name is drawn in a heavier weight.
    _name->setFont(f.picked ? _style.optionName.withWeight(600).font() : _style.optionName.font());
    // A prerequisite goes before a summary, though optionText() does not give both at once.
    const std::optional<std::string>& subtitle = _text.prerequisite ? _text.prerequisite : _text.summary;
    _subtitle->setText(subtitle ? fromUtf8(*subtitle) : QString());
    _subtitle->setVisible(subtitle.has_value());
    _taken->setObjectName(QStringLiteral("taken-%1-%2").arg(fromUtf8(f.decisionKey), fromUtf8(f.option.key)));
    const QString note = takenNote(f);
    _taken->setText(note);
    _taken->setVisible(!note.isEmpty());
    // The first take comes from the pick box, so the stepper appears only once the option is
    // picked.
    const bool repeat = f.onTakes && f.picked;
    _stepper->setVisible(repeat);
    if (repeat) {
      _stepper->setObjectName(QStringLiteral("repeat-%1-%2").arg(fromUtf8(f.decisionKey), fromUtf8(f.option.key)));
      _stepper->setAccessibleName(QStringLiteral("%1, taken %2 %3")
                                      .arg(name)
                                      .arg(f.takes)
                                      .arg(f.takes == 1 ? QStringLiteral("time") : QStringLiteral("times")));
      // Stepping down to 0 removes the option's last pick. The 99 is just the stepper's own end:
      // `room` stops it going up when the decision is full, and withTakes() holds the total to the
      // decision's count.
      _stepper->setOptions({.value = f.takes,
                            .min = 0,
                            .max = 99,
                            .label = name,
                            .onChanged = [this](int n) {
                              if (const auto onTakes = _fields.onTakes) onTakes(n);
                            },
                            .compact = true,
                            .canRaise = f.room,
                            .hint = QStringLiteral("No picks left")});
    }
    _bodyView->setMarkdown(_text.body);
    // Has to follow the lines above, as it reads the new body, the option's name and the
    // subtitle's text.
    refreshOpen();
    update();
  }

  bool hasBody() const { return !_text.body.empty(); }
  bool isOpen() const { return _open; }
  const OptionRowFields& fields() const { return _fields; }

  // Returns whether the row really changed, which OptionKeys uses to accept or pass on a key. A
  // row without a body cannot be opened. `_onOpen` tells the picker, so a row made later for the
  // same option starts in the same state.
  bool setOpen(bool value) {
    if (!hasBody() || value == _open) return false;
    _open = value;
    refreshOpen();
    if (_onOpen) _onOpen(value);
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Draws the chevron in place of the plain widget's own painting; returning true ends the
    // handling of that event.
    if (watched == _chevron && event->type() == QEvent::Paint) {
      QPainter painter(_chevron);
      paintIcon(painter, _open ? icons::chevronUp : icons::chevronDown, QRectF(_chevron->rect()), _style.chevron);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (_fields.picked) painter.fillRect(rect(), _style.pickedFill);
    // A one-pixel line at the bottom edge parts the row from the next; the last row has none.
    if (!_fields.last) painter.fillRect(QRect(0, height() - 1, width(), 1), _style.rowLine);
  }

 private:
  // Matches the chevron, the body and the accessibility data to `_open`. Without a body the
  // content is no button and has no tap handler. `_open` is left alone in that case, so a body
  // that comes back later shows as it was.
  void refreshOpen() {
    const bool body = hasBody();
    _chevron->setVisible(body);
    _chevron->update();
    _bodyView->setVisible(body && _open);
    const QString name = fromUtf8(_fields.option.name);
    const QString subtitle = _subtitle->text();
    const QString label = subtitle.isEmpty() ? name : name + QStringLiteral(", ") + subtitle;
    if (body) {
      _content->setSemantics(BrindleSemantics{.label = label, .expanded = _open});
      _content->setOnTap([this] { setOpen(!_open); });
    } else {
      _content->setOnTap(nullptr);
      _content->setSemantics(BrindleSemantics{.label = label, .button = false});
    }
  }

  DecisionPickerStyle _style;
  OptionRowFields _fields;
  OptionText _text;
  bool _described = false;
  bool _open;
  std::function<void(bool)> _onOpen;
  BrindlePress* _pickBox;
  OptionKeys* _keys;
  BrindlePress* _content;
  QLabel* _name;
  QLabel* _subtitle;
  QLabel* _taken;
  NumberStepper* _stepper;
  QWidget* _chevron;
  BrindleRichView* _bodyView;
};

// The create entry under the option rows: a plus mark and the label.
BrindlePress* createRow(const QString& label, std::function<void()> onCreate, const DecisionPickerStyle& style,
                        QWidget* parent) {
  auto* row = new BrindlePress(parent);
  row->setMinimumHeight(style.rowMinHeight);
  row->setSemantics(BrindleSemantics{.label = label});
  row->setOnTap(std::move(onCreate));
  row->setBuilder([label, style](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.fillRect(box, state.wash());
    const double icon = style.createIcon;
    // Centres the plus in the width of a pick box, so it lines up with the pick controls of the
    // rows above.
    const QRectF mark(style.pickBox / 2.0 - icon / 2, box.center().y() - icon / 2, icon, icon);
    paintIcon(painter, icons::add, mark, style.muted.color);
    painter.setFont(style.muted.withSize(appTheme().text.bodyMedium.size).font());
    painter.setPen(style.muted.color);
    const double start = style.pickBox + 10;
    painter.drawText(QRectF(start, 0, box.width() - start, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  });
  return row;
}

}  // namespace

// Finds, per option, the decision that picking it brought along, by its key: for decision "feat"
// and option "a", the key "feat/a/spells" belongs to "a". The closing slash keeps "feat/ab/spells"
// from counting as well. If several decisions match one option, the last in the list wins.
std::map<std::string, rules::Decision> followUps(const rules::Decision& decision,
                                                 const std::vector<rules::Decision>& decisions) {
  std::map<std::string, rules::Decision> found;
  for (const rules::DecisionOption& option : decision.options) {
    const std::string prefix = decision.key + "/" + option.key + "/";
    for (const rules::Decision& other : decisions) {
      if (other.key.starts_with(prefix)) found.insert_or_assign(option.key, other);
    }
  }
  return found;
}

// "*Prerequisite: Level 4*" followed by a line "You gain a skill." gives "Level 4" and "You gain a
// skill.", both trimmed. A text without such a first line comes back unchanged and untrimmed as
// the rest.
PrerequisiteSplit splitPrerequisite(std::string_view text) {
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QRegularExpressionMatch match = prerequisitePattern().match(whole);
  if (!match.hasMatch()) return {std::nullopt, std::string(text)};
  return {match.captured(1).trimmed().toStdString(), whole.mid(match.capturedEnd(0)).trimmed().toStdString()};
}

// Decides how a description appears in a row. One line of up to 80 units without a prerequisite
// becomes the summary under the name and leaves the body empty, so the row cannot be opened; at 81
// units, or with a line break, the text becomes the body. A prerequisite takes the summary's place
// and the remaining text is the body.
OptionText optionText(std::string_view description) {
  PrerequisiteSplit split = splitPrerequisite(description);
  const QString rest = QString::fromStdString(split.rest);
  // Counted in UTF-16 code units, as the app counts characters.
  if (!split.prerequisite && !rest.isEmpty() && !rest.contains(u'\n') && rest.size() <= 80) {
    return {std::nullopt, std::string(), split.rest};
  }
  return {std::move(split.prerequisite), base::keepLineBreaks(split.rest), std::nullopt};
}

// The pick list after switching one option on or off, or none when nothing may change. Switching
// off removes every take of the option, not just the latest.
std::optional<std::vector<std::string>> pickedWith(const rules::Decision& decision, const std::string& option,
                                                   bool on) {
  std::vector<std::string> picks = decision.picks;
  if (!on) {
    std::erase(picks, option);
    return picks;
  }
  // A decision that asks for no pick keeps none.
  if (decision.count <= 0) return std::nullopt;
  // Room is made by dropping the oldest picks. With a count of 2 and picks {a, b}, picking c keeps
  // 1 and gives {b, c}; with a count of 1 the new pick simply replaces the old one.
  const auto keep = static_cast<std::size_t>(decision.count - 1);
  if (picks.size() > keep) picks.erase(picks.begin(), picks.end() - static_cast<std::ptrdiff_t>(keep));
  picks.push_back(option);
  return picks;
}

// Changes how often one option is picked without touching the other picks. With a count of 3 and
// picks {a, b}, asking for a five times gives {a, b, a} and stops there, since the decision is
// full. An `n` of 0 removes the option.
std::vector<std::string> withTakes(const rules::Decision& decision, const std::string& option, int n) {
  std::vector<std::string> picks = decision.picks;
  while (occurrences(picks, option) > n) removeLast(picks, option);
  while (occurrences(picks, option) < n && static_cast<long long>(picks.size()) < decision.count) {
    picks.push_back(option);
  }
  return picks;
}

// Blank fields are left out, so the picks close up: {"", "b"} gives {"b"}, and the second field's
// text is the first pick. A text that is kept is stored as typed, spaces at its ends included.
std::vector<std::string> picksFromTexts(const std::vector<QString>& texts) {
  std::vector<std::string> picks;
  for (const QString& text : texts) {
    if (!text.trimmed().isEmpty()) picks.push_back(text.toStdString());
  }
  return picks;
}

// Three limits apply: the points of the decision, the points on one ability, where a maximum of 0
// means no such limit, and the score. With a limit of 20 a score of 19 may still rise and one of
// 20 may not. An option with no known ability or score passes the last check.
bool mayAddPoint(const rules::Decision& decision, const rules::DecisionOption& option,
                 const std::map<rules::Ability, int>& scores) {
  if (static_cast<long long>(decision.picks.size()) >= decision.count) return false;
  if (decision.maxPerAbility > 0 && decision.takes(option.key) >= decision.maxPerAbility) return false;
  if (const auto ability = abilityNamed(option.key)) {
    const auto score = scores.find(*ability);
    if (score != scores.end() && score->second >= decision.limit) return false;
  }
  return true;
}

// Made from the theme on the first call and kept for the rest of the run, so the reference stays
// valid and later theme changes do not reach it.
const DecisionPickerStyle& DecisionPickerStyle::standard() {
  static const DecisionPickerStyle style = [] {
    const TextTheme& text = appTheme().text;
    DecisionPickerStyle s;
    s.card = palette::surfaceContainer;
    s.complete = palette::primary;
    s.incomplete = palette::error;
    s.onComplete = palette::onPrimary;
    s.name = text.titleSmall;
    s.small = text.bodySmall.withColor(palette::onSurface);
    s.muted = text.bodySmall;
    s.optionName = text.bodyMedium;
    s.pickedFill = palette::primaryContainer;
    s.rowLine = palette::outlineVariant;
    s.chevron = palette::secondary;
    return s;
  }();
  return style;
}

DecisionPicker::DecisionPicker(DecisionPickerOptions options, QWidget* parent, const DecisionPickerStyle& style)
    : QWidget(parent), _style(style), _options(std::move(options)) {
  setObjectName(fromUtf8(_options.decision.key));
  setContentsMargins(0, 0, 0, style.below);  // the gap below the card
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  auto* status = new DecisionStatusMark(style, this);
  _status = status;
  header->addWidget(status);
  _name = styledLabel(QString(), style.name, this);
  header->addWidget(_name, 1);
  _count = styledLabel(QString(), style.small, this);
  header->addWidget(_count);
  column->addLayout(header);
  // Up to three lines of the description are shown; the layout gives it the height it needs at the
  // card's width.
  _description = new ClampedText(QString(), style.small, 3, this);
  _description->setContentsMargins(0, 4, 0, 0);
  _description->hide();
  column->addWidget(_description);
  _bodyColumn = new QVBoxLayout;
  _bodyColumn->setContentsMargins(0, 0, 0, 0);
  _bodyColumn->setSpacing(0);
  column->addLayout(_bodyColumn);
  refreshHeader();
  refreshBody();
}

// Takes in a new decision without making a new card. The controls' handlers look at `_options`
// when they run, so those set up earlier work on the new decision too.
void DecisionPicker::rebuild(DecisionPickerOptions options) {
  _options = std::move(options);
  refreshHeader();
  refreshBody();
}

QString DecisionPicker::countText() const { return _count->text(); }

void DecisionPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves out the bottom strip that the constructor reserved as a margin, so the gap stays part
  // of the widget but not of the painted card.
  fillRounded(painter, QRectF(rect()).adjusted(0, 0, 0, -_style.below), _style.cardRadius, _style.card);
}

void DecisionPicker::refreshHeader() {
  const rules::Decision& d = _options.decision;
  static_cast<DecisionStatusMark*>(_status)->setComplete(d.isComplete());
  _name->setText(fromUtf8(d.name));
  // One pick of two reads "1 of 2"; for ability points the same numbers read "1 of 2 points".
  const QString count = pickCount(static_cast<long long>(d.picks.size())) + QStringLiteral(" of ") + pickCount(d.count);
  _count->setText(d.kind == rules::DecisionKind::abilityPoints ? count + QStringLiteral(" points") : count);
  const QString description = fromUtf8(d.description);
  auto* shown = static_cast<ClampedText*>(_description);
  if (shown->text() != description) shown->setText(description);
  shown->setVisible(!description.isEmpty());
}

// The order of the checks matters: text and point decisions are known by their kind, even with no
// options. After that, one description or repeatable option is enough for rows. Plain options
// become a select when one of more than 8 is wanted, so 9 options give a select and 8 give chips.
DecisionPicker::Form DecisionPicker::formOf() const {
  const rules::Decision& d = _options.decision;
  if (d.kind == rules::DecisionKind::text) return Form::text;
  if (d.kind == rules::DecisionKind::abilityPoints) return Form::points;
  if (d.options.empty()) return Form::empty;
  const bool rows = std::any_of(d.options.begin(), d.options.end(), [](const rules::DecisionOption& option) {
    return !option.description.empty() || option.repeatable;
  });
  if (rows) return Form::rows;
  if (d.count == 1 && d.options.size() > 8) return Form::select;
  return Form::chips;
}

void DecisionPicker::refreshBody() {
  // The body is made again only when its shape changes; otherwise its controls follow the new decision in
  // place, so the focus and an option's open description stay where they are.
  const rules::Decision& d = _options.decision;
  // The shape holds the form, whether there is a create entry, the number of text fields and the
  // option keys in order. For form number N with a create entry and options a and b it is
  // "N|c||a|b". Picks and names are not in it, since the refresh updates them in place.
  std::string shape = std::to_string(static_cast<int>(formOf())) + "|" + (_options.onCreate ? "c" : "") + "|" +
                      (formOf() == Form::text ? std::to_string(d.count) : std::string());
  for (const rules::DecisionOption& option : d.options) shape += "|" + option.key;
  if (_builtFor == shape && _refreshForm) {
    _refreshForm();
    return;
  }
  _builtFor = shape;
  buildBody();
}

void DecisionPicker::changed(std::vector<std::string> picks) {
  // Last: the owner may rebuild this picker while it stores the picks.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(std::move(picks));
}

// Where pickedWith() gives none, as for a decision that asks for no pick, the owner is not told
// anything.
void DecisionPicker::pick(const std::string& option, bool on) {
  if (auto picks = pickedWith(_options.decision, option, on)) changed(std::move(*picks));
}

// The label becomes a child of `_body`, so the body has to exist before this is called.
QLabel* DecisionPicker::mutedText(const QString& text, const QString& key) {
  QLabel* label = styledLabel(text, _style.muted, _body);
  label->setWordWrap(true);
  label->setObjectName(key);
  return label;
}

QWidget* DecisionPicker::createChip() {
  const QString key = fromUtf8(_options.decision.key);
  auto* chip = new BrindleChip(_options.createLabel.value_or(QStringLiteral("Create…")), _body);
  chip->setObjectName(QStringLiteral("create-") + key);
  chip->setLeadingIcon(icons::add);
  chip->setOnPressed([this] {
    if (const auto onCreate = _options.onCreate) onCreate();
  });
  return chip;
}

// Replaces the body with one for the current form. Each branch creates its controls and sets
// `_refreshForm`, which fills them; the call at the end gives them their first values, so first
// build and later updates share one path.
void DecisionPicker::buildBody() {
  std::vector<QString> texts;
  // Read before the old body goes, as the fields are its children; a longer or shorter set of
  // fields then keeps what was typed.
  for (QLineEdit* field : _fields) texts.push_back(field->text());
  _fields.clear();
  if (_body) {
    _body->hide();
    _body->setParent(nullptr);
    // Deleted later rather than at once: this can run from inside a handler of a control in the
    // old body, which must still exist when that handler returns.
    _body->deleteLater();
  }
  // The old function refers to the controls of the body just removed.
  _refreshForm = nullptr;
  _body = new QWidget(this);
  _bodyColumn->addWidget(_body);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);
  const rules::Decision& d = _options.decision;
  const QString key = fromUtf8(d.key);
  const QString createLabel = _options.createLabel.value_or(QStringLiteral("Create…"));
  // True when a spell decision has fewer options than it asks for, such as 2 spells for 3 picks.
  // The rows and chips then open with the decision's note about it.
  const bool shortNote = d.shortNote && d.spellPick && static_cast<long long>(d.options.size()) < d.count;
  const auto addShortNote = [&] {
    if (!shortNote) return;
    column->addWidget(mutedText(fromUtf8(*d.shortNote), QStringLiteral("short-") + key));
    column->addSpacing(4);
  };

  switch (formOf()) {
    case Form::text: {
      // A negative count gives no fields.
      for (int i = 0; i < std::max(d.count, 0); ++i) {
        auto* field = new QLineEdit(_body);
        field->setObjectName(QStringLiteral("%1/%2").arg(key).arg(i));
        field->setPlaceholderText(QStringLiteral("Choice %1").arg(i + 1));
        field->setAccessibleName(QStringLiteral("Choice %1").arg(i + 1));
        const auto index = static_cast<std::size_t>(i);
        // A field keeps its text from before; a new one starts with its stored pick.
        field->setText(index < texts.size()                  ? texts[index]
                       : index < d.picks.size() ? fromUtf8(d.picks[index])
                                                : QString());
        // textEdited comes from the user's typing and not from setText(), so filling the fields
        // above reports nothing. Any edit sends the texts of all fields, as the picks are stored
        // as one list.
        connect(field, &QLineEdit::textEdited, this, [this] {
          std::vector<QString> now;
          for (QLineEdit* each : _fields) now.push_back(each->text());
          changed(picksFromTexts(now));
        });
        column->addWidget(field);
        if (i + 1 < d.count) column->addSpacing(8);
        _fields.push_back(field);
      }
      _refreshForm = [] {};  // the fields keep what the user typed
      break;
    }
    case Form::points: {
      auto* holder = new QWidget(_body);
      auto* wrap = new WrapLayout(16, 4, holder);
      struct PointControls {
        QLabel* label;
        BrindleIconButton* less;
        BrindleIconButton* more;
      };
      // Shared with the refresh function, which outlives this call and must be copyable to fit a
      // std::function.
      auto controls = std::make_shared<std::vector<PointControls>>();
      for (const rules::DecisionOption& option : d.options) {
        auto* group = new QWidget(holder);
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        QLabel* label = styledLabel(QString(), _style.optionName, group);
        auto* less = new BrindleIconButton(icons::remove, group);
        auto* more = new BrindleIconButton(icons::add, group);
        for (BrindleIconButton* button : {less, more}) {
          button->setBoxSize(28);
          button->setIconSize(18);
        }
        const QString name = fromUtf8(option.name);
        less->setTooltip(QStringLiteral("Less ") + name);
        more->setTooltip(QStringLiteral("More ") + name);
        line->addWidget(label);
        line->addWidget(less);
        line->addWidget(more);
        wrap->addWidget(group);
        controls->push_back({label, less, more});
      }
      column->addWidget(holder);
      _refreshForm = [this, controls] {
        const rules::Decision& now = _options.decision;
        // The shape check has made sure that the options still have the same keys in the same
        // order, so control i belongs to option i.
        for (std::size_t i = 0; i < controls->size() && i < now.options.size(); ++i) {
          const rules::DecisionOption& option = now.options[i];
          const PointControls& c = (*controls)[i];
          const int takes = now.takes(option.key);
          c.label->setText(QStringLiteral("%1 +%2").arg(fromUtf8(option.name)).arg(takes));
          const std::string optionKey = option.key;
          // With no point on the ability there is nothing to take back and the button gets no
          // handler. Otherwise a press removes the latest such point from the picks as they stand
          // at that moment.
          c.less->setOnPressed(takes > 0 ? std::function<void()>([this, optionKey] {
            std::vector<std::string> picks = _options.decision.picks;
            removeLast(picks, optionKey);
            changed(std::move(picks));
          })
                                         : std::function<void()>());
          // Offered only while mayAddPoint() agrees, so a press does not have to check the limits
          // again.
          c.more->setOnPressed(mayAddPoint(now, option, _options.scores) ? std::function<void()>([this, optionKey] {
            std::vector<std::string> picks = _options.decision.picks;
            picks.push_back(optionKey);
            changed(std::move(picks));
          })
                                                                         : std::function<void()>());
        }
      };
      break;
    }
    case Form::empty: {
      // A way to create an option takes the place of the note that there is nothing to pick.
      if (_options.onCreate) {
        column->addWidget(createChip(), 0, Qt::AlignLeft);
      } else {
        column->addWidget(mutedText(d.shortNote ? fromUtf8(*d.shortNote) : QStringLiteral("Nothing to pick from yet."),
                                    QStringLiteral("empty-") + key));
      }
      _refreshForm = [] {};
      break;
    }
    case Form::rows: {
      addShortNote();
      auto rows = std::make_shared<std::vector<OptionRow*>>();
      for (const rules::DecisionOption& option : d.options) {
        const std::string optionKey = option.key;
        // The row starts with just its key and option; takes, handlers and the rest come from the
        // refresh below. `_open` belongs to the picker, so an opened description is open again
        // after the body is rebuilt; an option not seen before starts closed.
        auto* row = new OptionRow({.decisionKey = d.key, .option = option}, _open[optionKey],
                                  [this, optionKey](bool open) { _open[optionKey] = open; }, _style, _body);
        column->addWidget(row);
        rows->push_back(row);
      }
      if (_options.onCreate) {
        BrindlePress* create = createRow(createLabel, [this] {
          if (const auto onCreate = _options.onCreate) onCreate();
        }, _style, _body);
        create->setObjectName(QStringLiteral("create-") + key);
        column->addWidget(create);
      }
      _refreshForm = [this, rows] {
        const rules::Decision& now = _options.decision;
        // With 2 of 3 picks made, 1 is left and the steppers may go up; at 3 of 3 none may.
        const bool room = now.count - static_cast<long long>(now.picks.size()) > 0;
        for (std::size_t i = 0; i < rows->size() && i < now.options.size(); ++i) {
          const rules::DecisionOption& option = now.options[i];
          const std::string optionKey = option.key;
          // Found only for options that brought a further decision; it gives the taken note its
          // "cantrip" or "spell".
          const auto followUp = _options.followUps.find(optionKey);
          (*rows)[i]->set({.decisionKey = now.key,
                           .option = option,
                           .takes = now.takes(optionKey),
                           .room = room,
                           .onTakes = option.repeatable ? std::function<void(int)>([this, optionKey](int n) {
                             changed(withTakes(_options.decision, optionKey, n));
                           })
                                                        : std::function<void(int)>(),
                           .followUp = followUp == _options.followUps.end() ? std::nullopt
                                                                            : std::optional(followUp->second),
                           .single = now.count == 1,
                           .picked = now.takes(optionKey) > 0,
                           .onPick = [this, optionKey](bool on) { pick(optionKey, on); },
                           .last = i + 1 == now.options.size() && !_options.onCreate});
        }
      };
      break;
    }
    case Form::select: {
      auto* select = new BrindleSelect({}, _body);
      select->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Pick one")});
      select->setLook(BrindleSelectLook::filled);
      select->setOnChanged([this](const QVariant& value) {
        const QString chosen = value.toString();
        // The create entry shares the value space with the option keys, so no option may use this
        // key. Choosing it asks for a new option and reports no pick.
        if (chosen == QStringLiteral(":create")) {
          if (const auto onCreate = _options.onCreate) onCreate();
          return;
        }
        // This form appears only for a count of 1, so the chosen key is the whole new pick list.
        changed({chosen.toStdString()});
      });
      column->addWidget(select);
      _refreshForm = [this, select, createLabel] {
        const rules::Decision& now = _options.decision;
        std::vector<BrindleMenuItem> items;
        for (const rules::DecisionOption& option : now.options) {
          items.push_back({.value = fromUtf8(option.key), .label = fromUtf8(option.name)});
        }
        if (_options.onCreate) items.push_back({.value = QStringLiteral(":create"), .label = createLabel});
        // The items go in before the value, which refers to one of them.
        select->setItems(std::move(items));
        select->setValue(now.picks.empty() ? QVariant() : QVariant(fromUtf8(now.picks.front())));
      };
      break;
    }
    case Form::chips: {
      addShortNote();
      auto* holder = new QWidget(_body);
      auto* wrap = new WrapLayout(8, 4, holder);
      auto chips = std::make_shared<std::vector<BrindleChip*>>();
      for (const rules::DecisionOption& option : d.options) {
        auto* chip = new BrindleChip(fromUtf8(option.name), holder);
        const std::string optionKey = option.key;
        // Goes through the same rule as the rows: once the decision is full, a newly selected chip
        // pushes out the oldest pick.
        chip->setOnSelected([this, optionKey](bool on) { pick(optionKey, on); });
        wrap->addWidget(chip);
        chips->push_back(chip);
      }
      if (_options.onCreate) {
        QWidget* create = createChip();
        // createChip() makes the chip a child of the body; here it moves into the wrapping holder
        // to flow along with the option chips.
        create->setParent(holder);
        wrap->addWidget(create);
      }
      column->addWidget(holder);
      _refreshForm = [this, chips] {
        const rules::Decision& now = _options.decision;
        for (std::size_t i = 0; i < chips->size() && i < now.options.size(); ++i) {
          (*chips)[i]->setLabel(fromUtf8(now.options[i].name));
          (*chips)[i]->setSelected(now.takes(now.options[i].key) > 0);
        }
      };
      break;
    }
  }
  if (_refreshForm) _refreshForm();
  // A child made while its parent is already visible starts out hidden, so a body replaced on
  // screen is shown here.
  _body->show();
}

// Makes one picker per decision, in the given order. The pickers have no parent yet, so the caller
// takes them over, for instance by adding them to a layout.
std::vector<DecisionPicker*> decisionPickers(
    const std::vector<rules::Decision>& decisions, const rules::CharacterSheet& sheet,
    std::function<void(const std::string& key, std::vector<std::string> picks)> choose,
    std::optional<QString> createLabel, std::function<void(const rules::Decision&)> onCreate) {
  std::vector<DecisionPicker*> pickers;
  // Follow-ups are looked up among all decisions of the sheet, as one may be missing from the list
  // to be shown.
  const std::vector<rules::Decision>& all = sheet.fields().decisions;
  for (const rules::Decision& decision : decisions) {
    const std::string key = decision.key;
    std::function<void()> create;
    // The decision is copied into the function, which can run long after `decisions` is gone.
    // Without `onCreate` the function stays empty and the picker shows no create entry.
    if (onCreate) create = [onCreate, decision] { onCreate(decision); };
    pickers.push_back(new DecisionPicker({.decision = decision,
                                          .onChanged = [choose, key](std::vector<std::string> picks) {
                                            if (choose) choose(key, std::move(picks));
                                          },
                                          .followUps = followUps(decision, all),
                                          .createLabel = createLabel,
                                          .onCreate = std::move(create),
                                          .scores = sheet.fields().scores}));
  }
  return pickers;
}

}  // namespace app::characters
