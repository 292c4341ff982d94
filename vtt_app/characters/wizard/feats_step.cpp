/*
 * Shows a decision picker above a column of rows for the feats already on the sheet. Both the
 * constructor and `rebuild` store the new options and then run `refresh`, which hands the
 * decisions to the picker every time but remakes the feat rows only when the list of feats has
 * changed. The picker and the feat container are made once and reused, so the constructor has to
 * create both before its first `refresh`.
 */
#include "vtt_app/characters/wizard/feats_step.h"

#include <QVBoxLayout>

#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_rules/feat_data.h"

namespace app::characters {

FeatsStep::FeatsStep(FeatsStepOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("feats-step"));
  QWidget* body = nullptr;
  QVBoxLayout* column = stepBodyColumn(this, body);
  _pickers = new StepPickers(body);
  column->addWidget(_pickers);
  _feats = new QWidget(body);
  _feats->setObjectName(QStringLiteral("your-feats"));
  auto* rows = new QVBoxLayout(_feats);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  column->addWidget(_feats);
  column->addStretch(1);
  layout()->addWidget(new StepPage({body}, this));
  refresh();
}

void FeatsStep::rebuild(FeatsStepOptions options) {
  _options = std::move(options);
  refresh();
}

void FeatsStep::refresh() {
  _pickers->setDecisions({.decisions = _options.decisions,
                          .choose = _options.onChoose,
                          .createLabel = QStringLiteral("Create a custom feat…"),
                          .onCreate = _options.onCreate},
                         _options.sheet);
  const std::vector<rules::SheetFeat>& feats = _options.sheet.fields().feats;
  std::vector<std::string> ids;
  // The separator keeps id and name apart, so a renamed feat also counts as a change and gets a
  // new row.
  for (const rules::SheetFeat& feat : feats) ids.push_back(feat.entry.id() + '\x1f' + feat.entry.name());
  // The count check matters on the first call without feats: both lists are then empty and equal,
  // yet the empty section still has to be hidden below.
  if (ids == _shownFeats && _feats->layout()->count() > 0) return;
  _shownFeats = ids;
  clearLayoutWidgets(_feats);
  _feats->setHidden(feats.empty());
  if (feats.empty()) return;
  _feats->layout()->addWidget(new SectionHeading(QStringLiteral("Your feats"), nullptr, _feats));
  for (const rules::SheetFeat& feat : feats) {
    // An entry that does not parse as a feat still gets a row with its name, but with no
    // description the row cannot open.
    const auto* data = feat.entry.parsedAs<rules::FeatData>();
    auto* row = new FeatureRow({.name = QString::fromStdString(feat.entry.name()),
                                .description = data ? data->text(feat.entry.name()) : std::string()},
                               _feats);
    row->setObjectName(QStringLiteral("feat-") + QString::fromStdString(feat.entry.key()));
    _feats->layout()->addWidget(row);
  }
}

}  // namespace app::characters
