/*
 * Builds the wizard page where a character's identity, languages, appearance, personality, story
 * and notes are edited. The page holds its own copy of the build; the fields, the alignment
 * select, the language chips and the decision pickers each derive a new build from it and pass
 * that to changed(), which stores it and tells the owner. Nothing is redrawn on that path: the
 * owner answers through rebuild(), which replaces build and sheet and runs refresh(). Refreshing
 * writes a value only where it differs from what is shown, so an edit that comes back leaves the
 * field being typed in alone.
 */
#include "vtt_app/characters/wizard/about_step.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

using AboutText = std::string rules::CharacterAbout::Fields::*;
using AboutChange = std::optional<std::string> rules::CharacterAbout::Changes::*;

// Build text is std::string and Qt text is QString; fromStdString reads the bytes as UTF-8,
// matching the toStdString() calls that write edits back.
QString aboutStepText(const std::string& value) { return QString::fromStdString(value); }

// A labelled form text field: one line, or a box `lines` high that grows to three times that and counts
// its characters against the limit (none: no limit, no counter).
class AboutTextField final : public QWidget {
 public:
  // `lines` picks the widget for good: 1 or less makes a QLineEdit, more makes a QPlainTextEdit,
  // and the other pointer stays null. `maxLines` matters only to the box.
  AboutTextField(const QString& label, const QString& text, int lines, int maxLines, int limit,
                 std::function<void(const QString&)> onEdited, QWidget* parent)
      : QWidget(parent), _lines(lines), _maxLines(maxLines), _limit(limit), _onEdited(std::move(onEdited)) {
    const TextTheme& theme = appTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(styledLabel(label, theme.bodySmall.withColor(palette::secondary), this));
    if (lines <= 1) {
      _line = new QLineEdit(text.left(limit > 0 ? limit : text.size()), this);
      if (limit > 0) _line->setMaxLength(limit);
      _line->setAccessibleName(label);
      applyTextStyle(*_line, theme.bodyMedium);
      // textEdited fires for user input only, not for setText(), so refreshing a single-line field
      // cannot report itself as an edit.
      connect(_line, &QLineEdit::textEdited, this, [this](const QString& typed) { edited(typed); });
      column->addWidget(_line);
      setFocusProxy(_line);
      return;
    }
    _box = new QPlainTextEdit(this);
    // Filled before textChanged is connected, so the initial text is not reported as an edit.
    _box->setPlainText(text);
    _box->setAccessibleName(label);
    // Tab moves on to the next field instead of putting a tab character in the text.
    _box->setTabChangesFocus(true);
    applyTextStyle(*_box, theme.bodyMedium);
    connect(_box, &QPlainTextEdit::textChanged, this, [this] { boxChanged(); });
    column->addWidget(_box);
    if (limit > 0) {
      _counter = styledLabel(QString(), theme.bodySmall.withColor(palette::secondary), this);
      _counter->setAlignment(Qt::AlignRight);
      column->addWidget(_counter);
    }
    setFocusProxy(_box);
    // Needed here because the first fill ran before the signal was connected. It comes after the
    // counter is created, so the count is right from the start.
    fit();
  }

  QString text() const { return _line ? _line->text() : _box->toPlainText(); }

  // The stored text, unless the field already reads it (so the caret stays where it is).
  void setText(const QString& text) {
    if (text == this->text()) return;
    // QPlainTextEdit emits textChanged for programmatic changes too; the flag keeps boxChanged()
    // from sending stored text back to the owner as if it had been typed.
    _quiet = true;
    if (_line) {
      _line->setText(text);
    } else {
      _box->setPlainText(text);
      fit();
    }
    _quiet = false;
  }

  QLineEdit* lineEdit() const { return _line; }
  QPlainTextEdit* box() const { return _box; }

 private:
  // Runs on each change of the box, typed or programmatic: cuts to the limit, refits the height,
  // then reports the text unless _quiet is set.
  void boxChanged() {
    QString typed = _box->toPlainText();
    if (_limit > 0 && typed.size() > _limit) {
      // Cut what was typed or pasted past the limit, keeping the caret where it can stay.
      const int caret = std::min(_box->textCursor().position(), _limit);
      typed.truncate(_limit);
      // setPlainText() re-enters boxChanged() before it returns; with the flag up, that inner run
      // only refits, and the outer run reports the cut text once. The previous value is restored
      // rather than false, so a cut made during setText() stays unreported.
      const bool quiet = _quiet;
      _quiet = true;
      _box->setPlainText(typed);
      QTextCursor cursor = _box->textCursor();
      cursor.setPosition(caret);
      _box->setTextCursor(cursor);
      _quiet = quiet;
    }
    fit();
    if (!_quiet) edited(typed);
  }

  // Fixes the box height to its line count, held between _lines and _maxLines, and updates the
  // counter. With 2 and 6, one line of text still shows 2 rows, four lines show 4, and nine show 6
  // with the rest reached by scrolling.
  void fit() {
    const double line = QFontMetricsF(_box->font()).lineSpacing();
    const int shown = std::clamp(static_cast<int>(_box->document()->lineCount()), _lines, _maxLines);
    // The document margin and the frame are counted twice, for top and bottom, so the last row
    // isn't clipped.
    const int frame = 2 * static_cast<int>(_box->document()->documentMargin()) + 2 * _box->frameWidth();
    _box->setFixedHeight(static_cast<int>(std::ceil(shown * line)) + frame);
    if (_counter) _counter->setText(QStringLiteral("%1 / %2").arg(_box->toPlainText().size()).arg(_limit));
  }

  void edited(const QString& typed) {
    // Calls a copy, so the callable outlives the call even if the owner's reaction destroys this
    // field.
    const auto onEdited = _onEdited;
    if (onEdited) onEdited(typed);
  }

  int _lines;
  int _maxLines;
  // Counted in QString units (UTF-16), so a character outside the basic plane, such as most emoji,
  // uses two. Zero or less means no limit.
  int _limit;
  std::function<void(const QString&)> _onEdited;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _box = nullptr;
  QLabel* _counter = nullptr;
  // True while code, not the user, is changing the box.
  bool _quiet = false;
};

// The add-a-language menu button: an add icon before its text.
class AddLanguageButton final : public BrindleMenuButton {
 public:
  AddLanguageButton(std::vector<BrindleMenuEntry> entries, QWidget* parent)
      : BrindleMenuButton(QStringLiteral("Add a language"), std::move(entries), parent) {}

  // Must agree with paintPress(): 6 before the icon, 18 for the icon, 6 between, then the text,
  // which leaves 10 at the right. A text 90 wide gives 90 + 18 + 6 + 16 = 130.
  QSize sizeHint() const override {
    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard();
    const QFontMetricsF metrics(style.label.font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Add a language")))) + 18 + 6 + 16, 28};
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard();
    const QColor colour = state.enabled ? style.text : style.disabled;
    // Centred vertically: at the hinted height of 28 the icon starts at (28 - 18) / 2 = 5. The
    // text then starts at 6 + 18 + 6 = 30.
    const QRectF glyph(6, (height() - 18) / 2.0, 18, 18);
    paintIcon(painter, icons::add, glyph, colour);
    painter.setFont(style.label.font());
    painter.setPen(colour);
    painter.drawText(QRectF(glyph.right() + 6, 0, width() - glyph.right() - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Add a language"));
    // Calls BrindlePressable directly, passing over any label painting of BrindleMenuButton, which
    // would draw the text a second time. It comes last, so whatever it paints lies over the icon
    // and text.
    BrindlePressable::paintPress(painter, state);
  }
};

// Equal stretch factors share the row's spare width evenly between the two widgets.
QHBoxLayout* aboutTwoColumns(QVBoxLayout* column, QWidget* left, QWidget* right) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addWidget(left, 1);
  row->addWidget(right, 1);
  column->addLayout(row);
  return row;
}

}  // namespace

// The names serve as both label and stored value. refresh() matches the build's alignment against
// them by exact text, so a respelled name makes builds holding the old one show it as an extra
// entry.
const QStringList& alignments() {
  static const QStringList names{QStringLiteral("Lawful Good"),    QStringLiteral("Neutral Good"),
                                 QStringLiteral("Chaotic Good"),   QStringLiteral("Lawful Neutral"),
                                 QStringLiteral("Neutral"),        QStringLiteral("Chaotic Neutral"),
                                 QStringLiteral("Lawful Evil"),    QStringLiteral("Neutral Evil"),
                                 QStringLiteral("Chaotic Evil")};
  return names;
}

// Stored in the build by this exact text, like the rare ones. Common is in neither list, since it
// is shown as a fixed chip and not kept among the choices.
const QStringList& standardLanguages() {
  static const QStringList names{QStringLiteral("Common Sign Language"), QStringLiteral("Draconic"),
                                 QStringLiteral("Dwarvish"), QStringLiteral("Elvish"), QStringLiteral("Giant"),
                                 QStringLiteral("Gnomish"), QStringLiteral("Goblin"), QStringLiteral("Halfling"),
                                 QStringLiteral("Orc")};
  return names;
}

const QStringList& rareLanguages() {
  static const QStringList names{QStringLiteral("Abyssal"), QStringLiteral("Celestial"), QStringLiteral("Deep Speech"),
                                 QStringLiteral("Druidic"), QStringLiteral("Infernal"), QStringLiteral("Primordial"),
                                 QStringLiteral("Sylvan"), QStringLiteral("Thieves' Cant"), QStringLiteral("Undercommon")};
  return names;
}

// `chosen` leaves Common out: 0 gives "(2 left)", 1 gives "(1 left)", and from 2 on only the plain
// title remains, so the number never goes negative.
QString languagesHint(int chosen) {
  if (chosen >= 2) return QStringLiteral("Languages");
  return QStringLiteral("Languages: you know Common and pick 2 more (%1 left).").arg(2 - chosen);
}

AboutStep::AboutStep(AboutStepOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("about-step"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Has to run before refresh(), which uses the select, language area and pickers created there.
  addFields(column);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new StepPage({body}, this));
  refresh();
}

// Creates each widget once, in page order. Whatever can change later is filled by refresh(),
// either through _refreshers or directly.
void AboutStep::addFields(QVBoxLayout* column) {
  // The column was constructed on the body widget, so this returns that widget, which becomes the
  // parent of the fields.
  QWidget* body = column->parentWidget();
  // Ties one field to a pair of member pointers: `text` reads the value from Fields, `change`
  // names the matching member of Changes. The two must name the same property, or typing in one
  // field would alter another.
  const auto field = [this, body](const QString& label, AboutText text, AboutChange change, int lines = 1,
                                  int max = fieldLimit) {
    auto* edit = new AboutTextField(label, aboutStepText(_options.build.about().fields().*text), lines, lines * 3, max,
                                    [this, change](const QString& typed) {
                                      rules::CharacterAbout::Changes changes;
                                      changes.*change = typed.toStdString();
                                      // Reads _options.build at the time of the edit, not when the
                                      // field was made, so earlier edits to other fields are kept.
                                      changed(_options.build.copyWith({.about = _options.build.about().copyWith(changes)}));
                                    },
                                    body);
    edit->setObjectName(QStringLiteral("about-") + label);
    // Holds a raw pointer to the field, so fields must live as long as the step does.
    _refreshers.push_back([this, edit, text] { edit->setText(aboutStepText(_options.build.about().fields().*text)); });
    return edit;
  };
  using F = rules::CharacterAbout::Fields;
  using C = rules::CharacterAbout::Changes;

  column->addWidget(new SectionHeading(QStringLiteral("Identity"), nullptr, body));
  for (QWidget* view : _options.identity) column->addWidget(view);
  // Adding the views to the layout gave them to the body as parent, so the list no longer needs to
  // hold them.
  _options.identity.clear();
  _alignment = new BrindleSelect({}, body);
  _alignment->setObjectName(QStringLiteral("alignment"));
  _alignment->setLook(BrindleSelectLook::filled);
  _alignment->setDecoration(BrindleFieldDecoration{QStringLiteral("Alignment")});
  _alignment->setOnChanged([this](const QVariant& value) {
    rules::CharacterAbout::Changes changes;
    // "None" carries an empty value, so picking it assigns an empty string here, which clears the
    // alignment instead of leaving the member unset.
    changes.alignment = value.toString().toStdString();
    changed(_options.build.copyWith({.about = _options.build.about().copyWith(changes)}));
  });
  aboutTwoColumns(column, _alignment, field(QStringLiteral("Faith"), &F::faith, &C::faith));
  _languages = new QWidget(body);
  _languages->setObjectName(QStringLiteral("languages"));
  auto* languageColumn = new QVBoxLayout(_languages);
  languageColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_languages);
  _pickers = new StepPickers(body);
  column->addWidget(_pickers);

  column->addWidget(new SectionHeading(QStringLiteral("Appearance"), nullptr, body));
  aboutTwoColumns(column, field(QStringLiteral("Age"), &F::age, &C::age), field(QStringLiteral("Gender"), &F::gender, &C::gender));
  aboutTwoColumns(column, field(QStringLiteral("Height"), &F::height, &C::height),
             field(QStringLiteral("Weight"), &F::weight, &C::weight));
  aboutTwoColumns(column, field(QStringLiteral("Eyes"), &F::eyes, &C::eyes), field(QStringLiteral("Hair"), &F::hair, &C::hair));
  column->addWidget(field(QStringLiteral("Skin"), &F::skin, &C::skin));

  column->addWidget(new SectionHeading(QStringLiteral("Personality"), nullptr, body));
  column->addWidget(field(QStringLiteral("Personality traits"), &F::traits, &C::traits, 2));
  column->addWidget(field(QStringLiteral("Ideals"), &F::ideals, &C::ideals, 2));
  column->addWidget(field(QStringLiteral("Bonds"), &F::bonds, &C::bonds, 2));
  column->addWidget(field(QStringLiteral("Flaws"), &F::flaws, &C::flaws, 2));

  column->addWidget(new SectionHeading(QStringLiteral("Story"), nullptr, body));
  column->addWidget(field(QStringLiteral("Backstory"), &F::backstory, &C::backstory, 5, backstoryLimit));
  column->addWidget(field(QStringLiteral("Organizations"), &F::organizations, &C::organizations, 2));
  column->addWidget(field(QStringLiteral("Allies"), &F::allies, &C::allies, 2));
  column->addWidget(field(QStringLiteral("Enemies"), &F::enemies, &C::enemies, 2));
  // Notes sit on the build itself and not among the about fields, so the `field` helper can't
  // serve them. The limit of 0 means no cutting and no counter; the box grows from 3 to 12 lines.
  auto* notes = new AboutTextField(QStringLiteral("Other notes"), aboutStepText(_options.build.notes()), 3, 12, 0,
                                   [this](const QString& typed) {
                                     changed(_options.build.copyWith({.notes = typed.toStdString()}));
                                   },
                                   body);
  notes->setObjectName(QStringLiteral("about-notes"));
  _refreshers.push_back([this, notes] { notes->setText(aboutStepText(_options.build.notes())); });
  column->addWidget(notes);
  column->addStretch(1);
}

// Every edit on the page ends here. It does not refresh, so language chips, for instance, change
// only once the owner calls rebuild().
void AboutStep::changed(rules::CharacterBuild build) {
  // Kept at once, so the next keystroke builds on this one even before the owner passes the build back.
  _options.build = build;
  // Copied for the same reason as in the text fields: the owner's reaction may replace or destroy
  // what holds the callback.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(std::move(build));
}

// Both parts are replaced before refreshing, because the texts come from the build and the open
// decisions from the sheet.
void AboutStep::rebuild(rules::CharacterBuild build, rules::CharacterSheet sheet) {
  _options.build = std::move(build);
  _options.sheet = std::move(sheet);
  refresh();
}

// Brings the widgets in line with _options. Safe to repeat, since text fields, select and language
// chips each skip the work when their value is already shown.
void AboutStep::refresh() {
  for (const auto& refreshOne : _refreshers) refreshOne();
  const QString stored = aboutStepText(_options.build.about().fields().alignment);
  // Set again only when it changed: the select lays the page out again on every set.
  if (_alignmentShown != stored) {
    _alignmentShown = stored;
    std::vector<BrindleMenuItem> items{{.value = QString(), .label = QStringLiteral("None")}};
    for (const QString& name : alignments()) items.push_back({.value = name, .label = name});
    // A stored alignment outside the nine gets its own entry, so it can be shown and isn't lost:
    // "Unaligned" would make 11 entries, with "None" first and itself last.
    if (!stored.isEmpty() && !alignments().contains(stored)) items.push_back({.value = stored, .label = stored});
    _alignment->setItems(std::move(items));
    _alignment->setValue(stored);
  }
  refreshLanguages();
  // Only language decisions belong on this page; decisions on other topics in the sheet are left
  // out.
  std::vector<rules::Decision> languages;
  for (const rules::Decision& decision : _options.sheet.fields().decisions) {
    if (decision.topic == rules::DecisionTopic::languages) languages.push_back(decision);
  }
  _pickers->setDecisions({.decisions = std::move(languages),
                          .choose =
                              [this](const std::string& key, std::vector<std::string> picks) {
                                changed(_options.build.choose(key, std::move(picks)));
                              }},
                         _options.sheet);
}

// Rebuilds the hint, chips and add button from the build's languages, replacing the whole content
// instead of patching single chips.
void AboutStep::refreshLanguages() {
  const std::vector<std::string>& chosen = _options.build.languages();
  QStringList names;
  for (const std::string& name : chosen) names << aboutStepText(name);
  // A missing property reads as an empty list, which equals a build with no languages. The check
  // for children makes the first run build the area even then.
  if (_languages->property("shown").toStringList() == names && !_languages->findChildren<QWidget*>().isEmpty()) return;
  _languages->setProperty("shown", names);
  // Direct children suffice, as the chips go with their container. Deletion is deferred because
  // this can run inside the callback of a chip or the add button, which must survive until it
  // returns; hiding takes the old content out of view and out of the layout at once.
  for (QWidget* old : _languages->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  auto* column = static_cast<QVBoxLayout*>(_languages->layout());
  QLabel* hint = styledLabel(languagesHint(static_cast<int>(names.size())),
                             appTheme().text.bodySmall.withColor(palette::secondary), _languages);
  hint->setObjectName(QStringLiteral("languages-hint"));
  column->addWidget(hint);
  auto* chips = new QWidget(_languages);
  auto* wrap = new WrapLayout(8, 8, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  // Common gets no delete callback and is not part of `names`, so it counts neither towards the
  // hint nor towards maxLanguages.
  auto* common = new BrindleChip(QStringLiteral("Common"), chips);
  common->setObjectName(QStringLiteral("language-common"));
  wrap->addWidget(common);
  for (const QString& name : names) {
    auto* chip = new BrindleChip(name, chips);
    chip->setObjectName(QStringLiteral("language-") + name);
    chip->setDeleteTooltip(QStringLiteral("Remove ") + name);
    // Captures the name by value, since `names` is gone by the time the chip is clicked.
    // std::erase drops every equal entry, so a name stored twice disappears with one click.
    chip->setOnDeleted([this, name] {
      std::vector<std::string> kept = _options.build.languages();
      std::erase(kept, name.toStdString());
      changed(_options.build.copyWith({.languages = std::move(kept)}));
    });
    wrap->addWidget(chip);
  }
  // At the maximum the add button is left out altogether; removing a language brings it back on
  // the next rebuild.
  if (names.size() < maxLanguages) {
    std::vector<BrindleMenuEntry> entries;
    const auto addGroup = [&](const QString& heading, const QStringList& group) {
      entries.emplace_back(BrindleMenuHeading{heading});
      for (const QString& name : group) {
        // Languages already chosen are kept out of the menu, which is what prevents duplicates:
        // the selection callback below appends without checking. A heading stays even when its
        // whole group is taken.
        if (!names.contains(name)) entries.emplace_back(BrindleMenuItem{.value = name, .label = name});
      }
    };
    addGroup(QStringLiteral("Standard"), standardLanguages());
    addGroup(QStringLiteral("Rare"), rareLanguages());
    auto* add = new AddLanguageButton(std::move(entries), chips);
    add->setObjectName(QStringLiteral("add-language"));
    add->setTooltip(QStringLiteral("Add a language"));
    add->setOnSelected([this](const QVariant& value) {
      std::vector<std::string> more = _options.build.languages();
      more.push_back(value.toString().toStdString());
      changed(_options.build.copyWith({.languages = std::move(more)}));
    });
    wrap->addWidget(add);
  }
  column->addWidget(chips);
}

}  // namespace app::characters
