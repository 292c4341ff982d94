// The condition editor's review: the gaps, the condition's page and a sample token marked with it.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <initializer_list>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/condition_wizard/condition_pages.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/enum_words.h"

namespace app::content_editors {

namespace {

// Base speed in feet for the sample token: it goes into effects.speed() and is printed in brackets
// after the result, so a condition that brings it to 15 reads "15 ft. (30)".
constexpr int kSampleSpeed = 30;

// Keeps the order of the list; an empty list gives an empty string.
QString joinedSources(const std::vector<std::string>& sources) {
  QStringList all;
  for (const std::string& source : sources) all << QString::fromStdString(source);
  return all.join(QStringLiteral(", "));
}

// The dark circle under the sample's badge.
class ConditionSampleDisc : public QWidget {
 public:
  explicit ConditionSampleDisc(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::surfaceContainerLowest);
    painter.drawEllipse(QRectF(rect()));
  }
};

// The panel of the sample's lines.
class ConditionSamplePanel : public QWidget {
 public:
  explicit ConditionSamplePanel(QWidget* parent) : QWidget(parent) {}

 protected:
  // The editors' panel: the page's own surface colour would leave it unseen.
  void paintEvent(QPaintEvent* /*event*/) override { paintEditorPanel(*this, 4); }
};

// Looks through the effects of each applied condition and stops at the first speed effect. It asks
// whether such an effect exists, not whether the number changes, so a speed effect that still
// leaves 30 feet keeps its line.
bool someSpeedEffect(const rules::ConditionEffects& effects) {
  for (const rules::AppliedCondition& applied : effects.applied()) {
    for (const rules::ConditionEffect& effect : applied.data().effects()) {
      if (effect.as<rules::ConditionSpeed>()) return true;
    }
  }
  return false;
}

}  // namespace

// Puts one roll into words. An automatic failure returns at once, because advantage, penalties and
// bonuses no longer matter to a roll that fails. Otherwise the line opens with the edge, then adds
// the penalty and each bonus: an advantage from A with penalty text P and bonus text B gives
// "Advantage: A · P · B".
QString conditionRollLine(const rules::ConditionRoll& roll) {
  if (!roll.failSaveSources().empty()) return QStringLiteral("Fails: ") + joinedSources(roll.failSaveSources());
  QStringList parts;
  // An empty edge equals neither value in the comparisons below, so it ends in "Rolled as usual".
  const std::optional<rules::RollEdge> edge = roll.edge();
  if (edge == rules::RollEdge::advantage) parts << QStringLiteral("Advantage: ") + joinedSources(roll.advantageSources());
  else if (edge == rules::RollEdge::disadvantage) {
    parts << QStringLiteral("Disadvantage: ") + joinedSources(roll.disadvantageSources());
  } else parts << QStringLiteral("Rolled as usual");
  // Added whatever the edge is, so a roll with a penalty and no edge still begins with "Rolled as
  // usual".
  if (const std::optional<std::string> penalty = roll.penaltyText()) parts << QString::fromStdString(*penalty);
  for (const std::string& bonus : roll.bonusTexts()) parts << QString::fromStdString(bonus);
  return parts.join(QStringLiteral(" · "));
}

// -- overview --------------------------------------------------------------------------------------------

ConditionOverview::ConditionOverview(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  // Builds the parts that stay for the widget's whole life. The levels row and the effect lines
  // depend on the condition, so refresh() makes them and puts them between these parts.
  setObjectName(QStringLiteral("condition-overview"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(12);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(4);
  // The overview heading without a subtitle is its title alone; kept so that a new name only sets its text.
  _title = styledLabel(QString(), characters::WizardPartsStyle::standard().overviewTitle, this);
  _title->setTextFormat(Qt::PlainText);
  heading->addWidget(_title);
  // Written by others: the rich view loads nothing the text names.
  _description = new BrindleRichView(std::string(), BrindleRichSize::medium, this);
  _description->setObjectName(QStringLiteral("condition-page-description"));
  _description->hide();
  heading->addWidget(_description);
  // The heading takes index 0 of the column. refresh() relies on this when it inserts the levels
  // row at index 1, above "What it does".
  _column->addLayout(heading);
  _column->addWidget(new characters::SectionHeading(QStringLiteral("What it does"), nullptr, this));
  _lines = new QVBoxLayout;
  _lines->setSpacing(2);
  _nothing = spellNote(QStringLiteral("Nothing the app applies."), this);
  // The note is the last item of this layout. refresh() inserts effect lines at the indexes before
  // it, so anything added ahead of it here would shift them.
  _lines->addWidget(_nothing);
  _column->addLayout(_lines);
}

// Brings the page in line with the entry, reusing the widgets it has. The entry must parse as
// condition data, since the result is dereferenced straight away; ConditionReviewStep::show()
// tests that before calling.
void ConditionOverview::refresh(const rules::ContentEntry& entry, const rules::ConditionNames& names) {
  const rules::ConditionData& condition = *entry.parsedAs<rules::ConditionData>();
  const QString name = QString::fromStdString(entry.name());
  if (_title->text() != name) _title->setText(name);
  _description->setMarkdown(condition.description());
  _description->setVisible(!condition.description().empty());

  // The row is rebuilt when the number of levels differs from the one shown: from none to 6 makes
  // "1 to 6", from 6 to none removes it, and 6 again keeps it. The second test builds the row when
  // levels are set but no row exists, even if the remembered value already matches.
  if (condition.levels() != _levelsShown || (condition.levels() && !_levels)) {
    // Deleting the widget also takes it out of the column, which frees index 1 for the new row.
    delete _levels;
    _levels = nullptr;
    if (condition.levels()) {
      _levels = new characters::FactsRow({{QStringLiteral("Levels"), QStringLiteral("1 to %1").arg(*condition.levels())}},
                                         this);
      _column->insertWidget(1, _levels);
      // A child created after its parent is on screen starts hidden, so it is shown by hand; the
      // same goes for the effect lines below.
      _levels->show();
    }
    _levelsShown = condition.levels();
  }

  const std::vector<rules::ConditionEffect>& effects = condition.effects();
  // The labels are matched to the effects by count and then reused: three labels for one effect
  // drops the last two, one label for three effects adds two.
  while (_effects.size() > effects.size()) {
    delete _effects.back();
    _effects.pop_back();
  }
  while (_effects.size() < effects.size()) {
    QLabel* line = styledLabel(QString(), appTheme().text.bodyMedium, this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // The size before the push is the index of the new line: with two lines present, the third
    // goes in at 2 and the "nothing" note moves to 3.
    _lines->insertWidget(static_cast<int>(_effects.size()), line);
    line->show();
    _effects.push_back(line);
  }
  // Both loops above have made the two lists equally long, so the same index fits both.
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const QString text = QStringLiteral("• ") + QString::fromStdString(rules::describeConditionEffect(effects[i], names));
    if (_effects[i]->text() != text) _effects[i]->setText(text);
  }
  _nothing->setVisible(effects.empty());
}

// -- marked token ----------------------------------------------------------------------------------------

ConditionMarkedToken::ConditionMarkedToken(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("condition-sample"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  _token = new QWidget(this);
  _token->setFixedSize(44, 44);
  // Created before any badge, so it lies beneath the badge that refresh() adds later as its
  // sibling. The token widget owns it, and no pointer is kept.
  new ConditionSampleDisc(_token);
  row->addWidget(_token, 0, Qt::AlignVCenter);
  _title = styledLabel(QString(), appTheme().text.titleSmall, this);
  _title->setTextFormat(Qt::PlainText);
  _title->setObjectName(QStringLiteral("condition-sample-title"));
  row->addWidget(_title, 1, Qt::AlignVCenter);
  column->addLayout(row);
  column->addSpacing(12);

  auto* panel = new ConditionSamplePanel(this);
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(12, 12, 12, 12);
  lines->setSpacing(6);
  // The order of these labels is a rule: refresh() fills the values by index and treats index 3 as
  // the speed line.
  for (const QString& label : {QStringLiteral("Attack roll"), QStringLiteral("Ability check"),
                               QStringLiteral("Dexterity save"), QStringLiteral("Speed")}) {
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    QLabel* left = styledLabel(label, spellNoteStyle(), panel);
    // One width for the four labels makes the values start at the same x position.
    left->setFixedWidth(120);
    line->addWidget(left, 0, Qt::AlignTop);
    QLabel* right = styledLabel(QString(), appTheme().text.bodyMedium, panel);
    right->setTextFormat(Qt::PlainText);
    right->setWordWrap(true);
    right->setObjectName(QStringLiteral("sample-") + label);
    // The smaller label sits on the value's first baseline.
    left->setContentsMargins(0, std::max(0, QFontMetrics(right->font()).ascent() - QFontMetrics(left->font()).ascent()), 0, 0);
    line->addWidget(right, 1);
    lines->addLayout(line);
    _lines.push_back({left, right});
  }
  column->addWidget(panel);
  column->addSpacing(8);
  // Starts without effects; refresh() hands it the real ones.
  _reminders = new ConditionReminders(rules::ConditionEffects::none(), QMargins(), this);
  column->addWidget(_reminders);
}

// Shows the condition as it would look on a token at level 1. Like the overview, it needs an entry
// that parses as condition data. The effects come from the caller and are not derived from the
// entry here.
void ConditionMarkedToken::refresh(const rules::ContentEntry& entry, const rules::ConditionEffects& effects) {
  const rules::ConditionData& condition = *entry.parsedAs<rules::ConditionData>();
  const bool levels = condition.levels().has_value();
  // What the badge draws: the picked icon, else the key's own, else the key's letters.
  const QString letters = ConditionBadges::lettersFor(entry.key());
  const std::optional<char32_t> keyIcon = ConditionBadges::iconFor(entry.key());
  // The badge is replaced when something it draws has changed, otherwise kept. It depends on
  // whether there are levels, not on how many: going from 3 to 5 changes the title below but
  // leaves the badge.
  if (!_badge || _badgeLetters != letters || _badgeKeyIcon != keyIcon || _badgeIcon != condition.icon() ||
      _badgeLevels != levels) {
    // The token has no layout, so a new badge in it leaves the page's layout alone.
    delete _badge;
    QWidget* mark = ConditionBadges::mark(entry.key(), condition.icon(), 28, _token);
    _badge = new BrindleBadge(mark, _token);
    _badge->setObjectName(QStringLiteral("condition-sample-level"));
    _badge->setColor(argb(0xFFB3382F));
    _badge->setLabel(QStringLiteral("1"));
    // The "1" is a level count, so it is turned off for a condition without levels.
    _badge->setShow(levels);
    // Placed by hand in the 44 pixel token: 8 + 28 + 8 = 44 centres it on the disc.
    _badge->setGeometry(8, 8, 28, 28);
    _badge->show();
    _badgeLetters = letters;
    _badgeKeyIcon = keyIcon;
    _badgeIcon = condition.icon();
    _badgeLevels = levels;
  }
  const QString name = QString::fromStdString(entry.name());
  // The arg() call applies to the literal, not to the joined text, so a "%1" inside the
  // condition's name stays as written. A name with 6 levels reads "Name 1 (up to 6)".
  const QString title = levels ? name + QStringLiteral(" 1 (up to %1)").arg(*condition.levels()) : name;
  if (_title->text() != title) _title->setText(title);

  const bool speed = someSpeedEffect(effects);
  // In the order of the labels made in the constructor. The check is sampled with Strength and the
  // save with Dexterity; the attack is asked for without an ability.
  const std::array<QString, 4> values{
      conditionRollLine(effects.roll(rules::D20Test::attack)),
      conditionRollLine(effects.roll(rules::D20Test::check, rules::Ability::strength)),
      conditionRollLine(effects.roll(rules::D20Test::save, rules::Ability::dexterity)),
      speed ? QStringLiteral("%1 ft. (%2)").arg(effects.speed(kSampleSpeed).speed).arg(kSampleSpeed) : QString()};
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    if (_lines[i].value->text() != values[i]) _lines[i].value->setText(values[i]);
  }
  // Without a speed effect there is no "Speed" line at all.
  _lines[3].label->setVisible(speed);
  _lines[3].value->setVisible(speed);

  _reminders->refresh(effects);
}

// -- review ----------------------------------------------------------------------------------------------

ConditionReviewStep::ConditionReviewStep(std::function<void(ConditionStep)> onGo, QWidget* parent)
    : QWidget(parent), _onGo(std::move(onGo)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(12);
  _unread = spellNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), this);
  _unread->setObjectName(QStringLiteral("review-unread"));
  _column->addWidget(_unread);
  _overview = new ConditionOverview(this);
  _column->addWidget(_overview);
  _onToken = new characters::SectionHeading(QStringLiteral("On a token"), nullptr, this);
  _column->addWidget(_onToken);
  _token = new ConditionMarkedToken(this);
  _column->addWidget(_token);
  _column->addStretch();
  // Nothing shows until show() knows whether the entry can be read.
  for (QWidget* part : std::initializer_list<QWidget*>{_unread, _overview, _onToken, _token}) part->hide();
}

// Updates the step for the current draft. The gaps are listed whether or not the entry can be
// read, while the overview and the token need a readable one.
void ConditionReviewStep::show(const std::optional<rules::ContentEntry>& entry, const rules::ConditionEffects& effects,
                               const rules::ConditionNames& names, const std::vector<ConditionGap>& gaps) {
  // Steps and texts are copied so that the next call can compare them by value.
  std::vector<std::pair<ConditionStep, std::string>> shown;
  for (const ConditionGap& gap : gaps) shown.emplace_back(gap.step, gap.text);
  // The first call makes the panel even without gaps: both lists are then empty and equal, and the
  // missing pointer is what triggers the build.
  if (!_gaps || shown != _gapsShown) {
    // A gap row's own tap may be what is running: the old rows go once it has returned.
    if (_gaps) {
      // Deletion waits for the event loop, so without hiding, the old rows would stay visible
      // beside the new ones until then.
      _gaps->hide();
      _gaps->deleteLater();
    }
    _gaps = new QWidget(this);
    auto* rows = new QVBoxLayout(_gaps);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    const std::vector<ReviewGap> missing = reviewGapRows(gaps, &_onGo);
    addReviewGaps(rows, missing, _gaps, 110);
    // Index 0 keeps the gaps above the unread note and the overview.
    _column->insertWidget(0, _gaps);
    _gaps->setVisible(!missing.empty());
    _gapsShown = std::move(shown);
  }

  // False when there is no entry and when its data does not parse. Both refresh() calls below
  // dereference the parsed data, so they must stay behind this test.
  const bool readable = entry && entry->parsedAs<rules::ConditionData>();
  if (readable) {
    _overview->refresh(*entry, names);
    _token->refresh(*entry, effects);
  }
  _unread->setVisible(!readable);
  for (QWidget* part : std::initializer_list<QWidget*>{_overview, _onToken, _token}) part->setVisible(readable);
}

}  // namespace app::content_editors
