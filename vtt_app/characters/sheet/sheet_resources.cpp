/*
 * Turns a sheet's resources into a column of rows and carries a pip's press back out as a new set
 * of uses. `setInputs` stores the sheet, the uses and the callback, then offers a key and the
 * shown values of each resource to the keyed rows, which call `resourceRow` when a row has to be
 * built. The pips lead to `spend`, which reads the stored members instead of values captured when
 * the row was built. A kept row therefore works on current data, provided the members are assigned
 * before the rows are walked.
 */
#include "vtt_app/characters/sheet/sheet_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <tuple>

#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_use_pips.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/rests.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString resourceText(const std::string& text) { return QString::fromStdString(text); }

// The recharge text, cut with an ellipsis to the room it gets.
class RechargeText : public QLabel {
 public:
  RechargeText(QString text, QWidget* parent) : QLabel(parent), _text(std::move(text)) {
    setObjectName(QStringLiteral("resource-recharge"));
    applyTextStyle(*this, appTheme().text.bodySmall);
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets the layout alone decide the width, so neither a long text nor
    // one already cut can push the row wider or narrower.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(_text);
    setText(_text);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cuts from the full `_text`, not from the label's current text, so words come back when the
    // row widens.
    setText(fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
};

// The 1 px line under a resource row.
class ResourceRowFrame : public QWidget {
 public:
  explicit ResourceRowFrame(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette::outlineVariant);
  }
};

// What a resource row shows; one that stays is kept across rebuilds.
struct ResourceRowShows {
  rules::SheetResource resource;
  int used = 0;
  QString mark;
  bool spends = false;
  // Decides whether a row is kept, so a resource field that the row displays has to be in this
  // tie; otherwise its change would leave the old row on screen. The tie holds references, so
  // comparing copies no strings.
  friend bool operator==(const ResourceRowShows& a, const ResourceRowShows& b) {
    const auto shown = [](const ResourceRowShows& row) {
      const rules::SheetResource& r = row.resource;
      return std::tie(r.key, r.name, r.max, r.workedMax, r.recharge, r.custom, r.shortRestRegain, r.source,
                      r.description, row.used, row.mark, row.spends);
    };
    return shown(a) == shown(b);
  }
};

}  // namespace

QString resourceRecharge(const rules::SheetResource& resource) {
  QString text;
  if (resource.recharge == rules::Rest::shortRest) {
    text = QStringLiteral("short rest");
  } else if (resource.recharge == rules::Rest::longRest) {
    text = QStringLiteral("long rest");
  } else if (resource.custom) {
    text = QStringLiteral("by hand");
  } else {
    text = resourceText(resource.source).toLower();
  }
  // Both an unset value and a zero add nothing. A long rest resource with 1 to regain reads "long
  // rest, 1 on a short rest".
  if (resource.shortRestRegain && *resource.shortRestRegain > 0)
    text += QStringLiteral(", %1 on a short rest").arg(*resource.shortRestRegain);
  return text;
}

UseRow::UseRow(const rules::CharacterSheet& sheet, const rules::SheetResource& resource, int used,
               std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent) {
  const QString key = resourceText(resource.key);
  setObjectName(QStringLiteral("resource-") + key);
  setMinimumHeight(36);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QLabel* name = styledLabel(resourceText(resource.name), appTheme().text.bodyMedium.withColor(palette::onSurface), this);
  name->setObjectName(QStringLiteral("resource-name"));
  name->setTextFormat(Qt::PlainText);
  row->addWidget(name);
  row->addWidget(new SheetAdjustedMark(sheet, {rules::AdjustmentTarget::resourceMax(resource.key)}, this), 0, Qt::AlignVCenter);
  row->addSpacing(8);
  // The stretch of 1 gives this text the width that the name, mark and pips leave over.
  row->addWidget(new RechargeText(resourceRecharge(resource), this), 1);
  row->addSpacing(8);
  row->addWidget(new UsePips(resource.max, used, QStringLiteral("resource-") + key, std::move(onChanged), this), 0,
                 Qt::AlignVCenter);
}

// `_rows` is built from `*_column`, so `_column` has to stay declared before it in the class.
SheetResources::SheetResources(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)), _rows(*_column) {
  setObjectName(QStringLiteral("sheet-resources"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

// An unknown key and a custom resource both give an empty list, so the result can't tell them
// apart.
std::vector<rules::AdjustmentTarget> SheetResources::targetsOf(const QString& key) const {
  for (const auto& [kept, targets] : _targets) {
    if (kept == key) return targets;
  }
  return {};
}

void SheetResources::setInputs(const rules::CharacterSheet& sheet, const rules::CharacterUses& uses,
                               std::function<void(const rules::CharacterUses&)> onUses) {
  _sheet = sheet;
  _uses = uses;
  _onUses = std::move(onUses);
  _targets.clear();
  // Rows that go are deleted later: a pip's own press may be what rebuilt the list.
  _rows.begin();
  const std::vector<rules::SheetResource>& resources = _sheet->fields().resources;
  if (resources.empty()) {
    // The shown value is the constant 0, so this line counts as unchanged from one empty list to
    // the next.
    _rows.add(QStringLiteral("resources-none"), 0,
              [this] { return sheetMutedLine(QStringLiteral("None yet."), QStringLiteral("resources-none"), this); });
  }
  for (const rules::SheetResource& resource : resources) {
    // A custom resource's maximum is its own; only worked-out ones take hand changes.
    std::vector<rules::AdjustmentTarget> targets;
    if (!resource.custom) targets.push_back(rules::AdjustmentTarget::resourceMax(resource.key));
    // `spends` records just whether a callback exists. Swapping one callback for another needs no
    // new row, because `spend` reads `_onUses` at the time of the press.
    const ResourceRowShows shows{.resource = resource,
                                 .used = _uses.resource(resource.key),
                                 .mark = SheetAdjustedMark::shownText(*_sheet, {rules::AdjustmentTarget::resourceMax(resource.key)}),
                                 .spends = static_cast<bool>(_onUses)};
    const QString key = QStringLiteral("described-resource-") + resourceText(resource.key);
    // The builder captures loop locals by reference, so it has to run within this `add` call and
    // must not be stored.
    _rows.add(key, shows, [&] { return resourceRow(resource, shows.used, shows.spends); });
    _targets.emplace_back(key, std::move(targets));
  }
  _rows.end();
}

// Hands the new uses to the callback without assigning `_uses`; the stored uses change when the
// owner answers with `setInputs`.
void SheetResources::spend(const std::string& key, int used) {
  if (!_sheet || !_onUses) return;
  // Copied first: saving may rebuild the list.
  const auto run = _onUses;
  run(rules::withResourceSpent(*_sheet, _uses, key, used));
}

QWidget* SheetResources::resourceRow(const rules::SheetResource& resource, int used, bool spends) {
  const QString key = resourceText(resource.key);
  std::function<void(int)> onChanged;
  // The key is copied because the row can outlive the `resource` reference. Without a callback,
  // `onChanged` stays empty.
  if (spends) onChanged = [this, id = resource.key](int spent) { spend(id, spent); };
  auto* frame = new ResourceRowFrame;
  auto* lines = new QVBoxLayout(frame);
  // The 1 px bottom margin keeps the `UseRow` off the line that the frame paints there.
  lines->setContentsMargins(0, 0, 0, 1);
  lines->addWidget(new UseRow(*_sheet, resource, used, std::move(onChanged), frame));
  std::optional<SheetRowRef> ref;
  if (resource.custom) ref = SheetRowRef{.editKind = SheetEditKind::resource, .rowId = key, .name = resourceText(resource.name)};
  auto* row = new DescribedRow({.id = QStringLiteral("resource-") + key,
                                .description = SheetDescription::text(resourceText(resource.name),
                                                                      resourceText(resource.source),
                                                                      resourceText(resource.description)),
                                .row = frame,
                                .ref = ref,
                                .endSpace = true});
  QWidget* shown = row;
  if (resource.custom) shown = new SheetRowFlash(key, row);
  // Named last, so the key sits on the outermost widget, whether that is the row or the flash
  // around it.
  shown->setObjectName(QStringLiteral("described-resource-") + key);
  if (!resource.custom) {
    // The menu's getter may run after this widget is gone, and the `QPointer` then makes it return
    // null. Otherwise it returns the sheet stored at that moment.
    const QPointer<const SheetResources> self = this;
    SheetValueMenu::attach(
        *shown, [self]() -> const rules::CharacterSheet* { return self && self->_sheet ? &*self->_sheet : nullptr; },
        {{.target = rules::AdjustmentTarget::resourceMax(resource.key)}});
  }
  return shown;
}

}  // namespace app::characters
