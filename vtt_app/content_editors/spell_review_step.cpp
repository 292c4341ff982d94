/*
 * Shows a spell as its readers will see it: rows for the gaps still to fill, the name, the spell's
 * text, its chat card and worked-out sample rolls. `show` is the way in and picks one of two
 * paths. `refreshSpell` updates the view in place when the gaps are unchanged and both the last
 * and the new preview read as spells; otherwise `rebuild` makes a new body. In place, string keys
 * tell whether the text and the card must be replaced, while sample boxes compare shapes and
 * change just their label texts. Replaced widgets are hidden at once and deleted later through the
 * event loop.
 */
#include "vtt_app/content_editors/spell_review_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include "vtt_app/content/content_card.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content/spell_text.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/spell_data.h"
#include "vtt_rules/spell_lists.h"

namespace app::content_editors {

namespace {

constexpr int kSampleWidth = 260;
constexpr int kCardWidth = 340;

QString reviewText(const std::string& text) { return QString::fromStdString(text); }

// Plain text format keeps markup characters in a spell's own texts from being read as rich text.
QLabel* reviewLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A number in the figures' column beside a sample's lines.
QLabel* faceNumber(std::size_t face, QWidget* parent) {
  QLabel* number = styledLabel(QString::number(face), appTheme().text.titleSmall, parent);
  number->setFixedWidth(20);
  number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return number;
}

// Sets a kept label's text; an unchanged one is left alone, so its layout stays as it is.
void setKeptText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Needs a roll that has an effect die, since the die is dereferenced unchecked; the callers test
// for it or rely on a matching shape.
QString effectDieText(const rules::SheetSpellRoll& roll) {
  return QStringLiteral("Roll %1 to pick an effect").arg(reviewText(rules::spacedDice(*roll.effectDie)));
}

// Which labels a sample's box holds: its texts can change in place while this stays the same.
std::vector<int> sampleShape(const rules::SpellSample& sample) {
  const rules::SheetSpellRoll& roll = sample.roll;
  // The first four slots are fixed and one follows per extra effect, so the length also tells how
  // many effects there are. A level 3 sample with an effect die, a check, no main effect and two
  // extra effects, of which just the second has a summary, gives {3, 1, 1, 0, 0, 1}. The level is
  // included because it is part of the box's object name, set once on construction.
  std::vector<int> shape{sample.level, roll.effectDie && !roll.effects.empty() ? 1 : 0, roll.check() ? 1 : 0,
                         roll.effect() ? 1 : 0};
  for (const rules::SheetSpellEffect& effect : roll.effects) shape.push_back(effect.summary().empty() ? 0 : 1);
  return shape;
}

// One worked-out extra effect under a thin rule: its number, name and summary.
QWidget* sampleEffect(const rules::SheetSpellEffect& effect, std::optional<std::size_t> face, QWidget* parent,
                      QLabel*& name, QLabel*& summaryLabel) {
  // `name` and `summaryLabel` are handed back through references for later text changes. An empty
  // summary gets no label and leaves `summaryLabel` as it was, null for a fresh slot.
  auto* box = new QWidget(parent);
  QHBoxLayout* row = rowUnderThinRule(box, 8);
  if (face) row->addWidget(faceNumber(*face, box));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  name = reviewLabel(reviewText(effect.name), appTheme().text.titleSmall, box);
  lines->addWidget(name);
  const std::string summary = effect.summary();
  if (!summary.empty()) {
    summaryLabel = reviewLabel(reviewText(summary), spellNoteStyle(), box);
    lines->addWidget(summaryLabel);
  }
  row->addLayout(lines, 1);
  return box;
}

// What the chat card shows of an entry: a card is kept while this is the same.
QStringList cardKey(const rules::ContentEntry& entry) {
  // Facts and body lines are each joined into one string, so every part keeps its fixed position
  // in the key. The zero character between lines keeps "ab", "c" distinct from "a", "bc". Whatever
  // else the card comes to show must be added here, or a kept card would go stale.
  QStringList key{contentText(entry.id()), contentText(entry.name()), entrySummary(entry)};
  key << ContentCard::facts(entry).join(QChar(0));
  const auto* spell = entry.parsedAs<rules::SpellData>();
  key << (spell && spell->roll() ? contentText(spell->roll()->summary()) : QString());
  key << ContentCard::body(entry).join(QChar(0));
  return key;
}

// What the spell's text shows.
QStringList textKey(const rules::SpellData& spell) {
  // Must cover what `SpellText` draws, with the same `std::nullopt` argument as the widget is made
  // with; a part left out would not cause a new widget when it changes.
  QStringList key{spellSummary(spell), contentText(spell.description()), contentText(spell.higherLevels())};
  for (const auto& [label, value] : SpellText::lines(spell, std::nullopt)) key << label << value;
  return key;
}

}  // namespace

// A sample's bordered box of fixed width, keeping its labels to be told new texts.
class ReviewSampleBox final : public QWidget {
 public:
  ReviewSampleBox(const rules::SpellSample& sample, QWidget* parent) : QWidget(parent), _shape(sampleShape(sample)) {
    setFixedWidth(kSampleWidth);
    const rules::SheetSpellRoll& roll = sample.roll;
    setObjectName(QStringLiteral("sample-roll-%1").arg(sample.level));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    _label = reviewLabel(reviewText(sample.label), spellNoteStyle(), this);
    column->addWidget(_label);
    // The same test as the second slot of `sampleShape`; the two must stay alike, or `fits` would
    // accept a sample whose die line this box lacks.
    const bool picking = roll.effectDie && !roll.effects.empty();
    if (picking) {
      _die = reviewLabel(effectDieText(roll), appTheme().text.bodyMedium, this);
      _die->setObjectName(QStringLiteral("sample-effect-die"));
      column->addWidget(_die);
    }
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(8);
    // The roll itself takes face 1 of the effect die, so the extra effects below start at 2.
    if (picking) main->addWidget(faceNumber(1, this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // `_check` and `_effect` stay null when the roll has none, and `refresh` skips null labels.
    if (const auto check = roll.check()) {
      _check = reviewLabel(reviewText(*check), appTheme().text.titleSmall, this);
      lines->addWidget(_check);
    }
    if (const auto effect = roll.effect()) {
      _effect = reviewLabel(reviewText(*effect), appTheme().text.bodyMedium, this);
      lines->addWidget(_effect);
    }
    main->addLayout(lines, 1);
    column->addLayout(main);
    // The slots exist before the loop, as `sampleEffect` writes its labels straight into them.
    _effects.resize(roll.effects.size());
    for (std::size_t i = 0; i < roll.effects.size(); ++i) {
      // Index 0 shows face 2, index 1 face 3, and so on; without a die to pick by, no number is
      // shown.
      QWidget* row =
          sampleEffect(roll.effects[i], picking ? std::optional<std::size_t>(i + 2) : std::nullopt, this,
                       _effects[i].name, _effects[i].summary);
      row->setObjectName(QStringLiteral("sample-effect-%1").arg(i));
      column->addWidget(row);
    }
  }

  // Whether the sample shows in the labels this box holds.
  bool fits(const rules::SpellSample& sample) const { return sampleShape(sample) == _shape; }
  // For a sample that fits.
  void refresh(const rules::SpellSample& sample) {
    // The equal shape is what makes this sound: a label that exists means its optional value is
    // present, and `_effects` has as many slots as the roll has effects.
    const rules::SheetSpellRoll& roll = sample.roll;
    setKeptText(_label, reviewText(sample.label));
    if (_die) setKeptText(_die, effectDieText(roll));
    if (_check) setKeptText(_check, reviewText(*roll.check()));
    if (_effect) setKeptText(_effect, reviewText(*roll.effect()));
    for (std::size_t i = 0; i < roll.effects.size(); ++i) {
      setKeptText(_effects[i].name, reviewText(roll.effects[i].name));
      if (_effects[i].summary) setKeptText(_effects[i].summary, reviewText(roll.effects[i].summary()));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintEditorPanel(*this, 6); }

 private:
  // Taken from the first sample and kept for the box's life, since later samples must match it.
  std::vector<int> _shape;
  QLabel* _label = nullptr;
  QLabel* _die = nullptr;
  QLabel* _check = nullptr;
  QLabel* _effect = nullptr;
  struct EffectLabels {
    QLabel* name = nullptr;
    QLabel* summary = nullptr;
  };
  std::vector<EffectLabels> _effects;
};

// The "Rolled" part: its boxes are kept and told new texts while the samples keep their shape.
class ReviewSamples final : public QWidget {
 public:
  ReviewSamples(const std::vector<rules::SpellSample>& samples, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(spellHeading(QStringLiteral("Rolled"), {}, this));
    auto* boxes = new QWidget(this);
    auto* wrap = new WrapLayout(12, 12, boxes);
    for (const rules::SpellSample& sample : samples) {
      _boxes.push_back(new ReviewSampleBox(sample, boxes));
      wrap->addWidget(_boxes.back());
    }
    column->addWidget(boxes);
    // Fixed text: it does not follow a change in the numbers the samples are worked out with.
    column->addWidget(spellNote(QStringLiteral("For a caster with +5 to hit, a save DC of 13 and +3."), this));
  }

  // False when the samples need other boxes.
  bool refresh(const std::vector<rules::SpellSample>& samples) {
    // Every sample is checked before the first label changes, so a false result leaves the boxes
    // as they were. Two boxes given three samples fail here at once.
    if (samples.size() != _boxes.size()) return false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (!_boxes[i]->fits(samples[i])) return false;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) _boxes[i]->refresh(samples[i]);
    return true;
  }

 private:
  // In sample order; the widgets belong to their Qt parent, not to this list.
  std::vector<ReviewSampleBox*> _boxes;
};

namespace {

// Nothing for a spell without a roll.
ReviewSamples* samplesOf(const rules::ContentEntry& entry, QWidget* parent) {
  const auto* spell = entry.parsedAs<rules::SpellData>();
  if (!spell || !spell->roll()) return nullptr;
  return new ReviewSamples(rules::spellSamples(entry), parent);
}

}  // namespace

// Sets up just the empty column; the first `show` fills it.
SpellReviewStep::SpellReviewStep(std::function<void(rules::SpellStep)> goTo, QWidget* parent)
    : QWidget(parent), _goTo(std::move(goTo)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
}

void SpellReviewStep::show(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps) {
  const bool readable = preview && preview->parsedAs<rules::SpellData>();
  // The order matters: `refreshSpell` dereferences the preview and the kept widgets, so it may run
  // only once both are known to be there. Changed gaps always mean a rebuild, because their rows
  // are not updated in place.
  if (_body && readable && _readable && gaps == _gaps && refreshSpell(*preview)) return;
  rebuild(preview, gaps);
}

// Returns false before touching anything, so the caller can rebuild from an unchanged view. Past
// that check each part is handled alone: a new description, say, replaces the text but leaves the
// sample boxes standing.
bool SpellReviewStep::refreshSpell(const rules::ContentEntry& preview) {
  const auto& spell = *preview.parsedAs<rules::SpellData>();
  const std::vector<rules::SpellSample> samples =
      spell.roll() ? rules::spellSamples(preview) : std::vector<rules::SpellSample>{};
  // A roll that came or went needs the "Rolled" part made or dropped: the whole view is made again.
  if (spell.roll().has_value() != (_samples != nullptr)) return false;
  if (_samples && !_samples->refresh(samples)) {
    ReviewSamples* made = new ReviewSamples(samples, _body);
    // `replaceWidget` hands back the old layout item, which the caller must delete; the old widget
    // is not deleted with it and stays a child of `_body` until its `deleteLater` runs. Putting
    // the new one in the same place keeps the order of the parts.
    delete _body->layout()->replaceWidget(_samples, made);
    _samples->hide();
    _samples->deleteLater();
    _samples = made;
  }
  setKeptText(_name, reviewText(preview.name()));
  if (QStringList key = textKey(spell); key != _textKey) {
    auto* made = new SpellText(spell, std::nullopt, _body);
    delete _body->layout()->replaceWidget(_text, made);
    _text->hide();
    _text->deleteLater();
    _text = made;
    _textKey = std::move(key);
  }
  if (QStringList key = cardKey(preview); key != _cardKey) {
    auto* made = new ContentCard(preview, {}, _body);
    made->setFixedWidth(kCardWidth);
    // The card sits in a nested row rather than directly in the body's column; `replaceWidget`
    // searches nested layouts by default and so finds it.
    delete _body->layout()->replaceWidget(_card, made);
    _card->hide();
    _card->deleteLater();
    _card = made;
    _cardKey = std::move(key);
  }
  return true;
}

void SpellReviewStep::rebuild(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    _body->hide();
    _body->deleteLater();
  }
  _gaps = gaps;
  // These point into the old body, which is about to go. They stay null when no spell is shown,
  // and a null `_samples` is how `refreshSpell` knows that the last spell had no roll.
  _name = nullptr;
  _text = nullptr;
  _card = nullptr;
  _samples = nullptr;
  _textKey.clear();
  _cardKey.clear();
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const std::vector<ReviewGap> missing = reviewGapRows(gaps, &_goTo);
  addReviewGaps(column, missing, _body);
  const rules::SpellData* spell = preview ? preview->parsedAs<rules::SpellData>() : nullptr;
  _readable = spell != nullptr;
  // Three cases: no preview gives the note, a spell gives the full view, and an entry that does
  // not read as a spell gets neither, leaving just the gap rows.
  if (!preview) {
    column->addWidget(reviewLabel(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."),
                                  spellNoteStyle(), _body));
  } else if (spell) {
    _name = reviewLabel(reviewText(preview->name()), appTheme().text.headlineSmall, _body);
    _name->setObjectName(QStringLiteral("review-name"));
    column->addWidget(_name);
    _text = new SpellText(*spell, std::nullopt, _body);
    _textKey = textKey(*spell);
    column->addWidget(_text);
    column->addWidget(spellHeading(QStringLiteral("In the chat"), {}, _body));
    _card = new ContentCard(*preview, {}, _body);
    _card->setFixedWidth(kCardWidth);
    _cardKey = cardKey(*preview);
    column->addLayout(leftAlignedRow(_card));
    _samples = samplesOf(*preview, _body);
    if (_samples) column->addWidget(_samples);
  }
  // Takes up the spare height so that the parts stay together at the top.
  column->addStretch();
  _column->addWidget(_body);
}

}  // namespace app::content_editors
