#include "vtt_app/content_editors/spell_review_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/content/content_card.h"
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

// A bordered box of fixed width.
class SampleBox final : public QWidget {
 public:
  explicit SampleBox(QWidget* parent) : QWidget(parent) { setFixedWidth(kSampleWidth); }

 protected:
  void paintEvent(QPaintEvent*) override { paintEditorPanel(*this, 6); }
};

// One worked-out extra effect under a thin rule: its number, name and summary.
QWidget* sampleEffect(const rules::SheetSpellEffect& effect, std::optional<std::size_t> face, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(thinRule(box));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (face) row->addWidget(faceNumber(*face, box));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(reviewLabel(reviewText(effect.name), appTheme().text.titleSmall, box));
  const std::string summary = effect.summary();
  if (!summary.empty()) lines->addWidget(reviewLabel(reviewText(summary), spellNoteStyle(), box));
  row->addLayout(lines, 1);
  column->addLayout(row);
  return box;
}

QWidget* sampleRoll(const rules::SpellSample& sample, QWidget* parent) {
  const rules::SheetSpellRoll& roll = sample.roll;
  auto* box = new SampleBox(parent);
  box->setObjectName(QStringLiteral("sample-roll-%1").arg(sample.level));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(6);
  column->addWidget(reviewLabel(reviewText(sample.label), spellNoteStyle(), box));
  const bool picking = roll.effectDie && !roll.effects.empty();
  if (picking) {
    QLabel* die = reviewLabel(QStringLiteral("Roll %1 to pick an effect").arg(reviewText(rules::spacedDice(*roll.effectDie))),
                              appTheme().text.bodyMedium, box);
    die->setObjectName(QStringLiteral("sample-effect-die"));
    column->addWidget(die);
  }
  auto* main = new QHBoxLayout;
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(8);
  if (picking) main->addWidget(faceNumber(1, box));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  if (const auto check = roll.check()) lines->addWidget(reviewLabel(reviewText(*check), appTheme().text.titleSmall, box));
  if (const auto effect = roll.effect()) lines->addWidget(reviewLabel(reviewText(*effect), appTheme().text.bodyMedium, box));
  main->addLayout(lines, 1);
  column->addLayout(main);
  for (std::size_t i = 0; i < roll.effects.size(); ++i) {
    QWidget* row = sampleEffect(roll.effects[i], picking ? std::optional<std::size_t>(i + 2) : std::nullopt, box);
    row->setObjectName(QStringLiteral("sample-effect-%1").arg(i));
    column->addWidget(row);
  }
  return box;
}

// The "Rolled" part: nothing for a spell without a roll.
QWidget* samplesOf(const rules::ContentEntry& entry, QWidget* parent) {
  const auto* spell = entry.parsedAs<rules::SpellData>();
  if (!spell || !spell->roll()) return nullptr;
  auto* part = new QWidget(parent);
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(spellHeading(QStringLiteral("Rolled"), {}, part));
  auto* boxes = new QWidget(part);
  auto* wrap = new WrapLayout(12, 12, boxes);
  for (const rules::SpellSample& sample : rules::spellSamples(entry)) wrap->addWidget(sampleRoll(sample, boxes));
  column->addWidget(boxes);
  column->addWidget(spellNote(QStringLiteral("For a caster with +5 to hit, a save DC of 13 and +3."), part));
  return part;
}

}  // namespace

SpellReviewStep::SpellReviewStep(std::function<void(rules::SpellStep)> goTo, QWidget* parent)
    : QWidget(parent), _goTo(std::move(goTo)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
}

void SpellReviewStep::show(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    _body->hide();
    _body->deleteLater();
  }
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  std::vector<ReviewGap> missing;
  for (const rules::SpellGap& gap : gaps) {
    const std::string_view step = rules::label(gap.step);
    missing.push_back({.stepLabel = QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size())),
                       .text = reviewText(gap.text),
                       .onTap = [this, step = gap.step] {
                         const auto goTo = _goTo;
                         if (goTo) goTo(step);
                       }});
  }
  addReviewGaps(column, missing, _body);
  if (!preview) {
    column->addWidget(reviewLabel(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."),
                                  spellNoteStyle(), _body));
  } else if (const auto* spell = preview->parsedAs<rules::SpellData>()) {
    QLabel* name = reviewLabel(reviewText(preview->name()), appTheme().text.headlineSmall, _body);
    name->setObjectName(QStringLiteral("review-name"));
    column->addWidget(name);
    column->addWidget(new SpellText(*spell, std::nullopt, _body));
    column->addWidget(spellHeading(QStringLiteral("In the chat"), {}, _body));
    auto* card = new ContentCard(*preview, {}, _body);
    card->setFixedWidth(kCardWidth);
    column->addLayout(leftAlignedRow(card));
    if (QWidget* samples = samplesOf(*preview, _body)) column->addWidget(samples);
  }
  column->addStretch();
  _column->addWidget(_body);
}

}  // namespace app::content_editors
