/*
 * Builds the gear part of a character sheet: what is worn, the gold, and the carried items grouped
 * by category. `setInputs` describes the whole column anew on each call, between `_rows.begin` and
 * `_rows.end`, giving each row a key, a value that stands for what it shows, and a function that
 * builds its widget. A row whose value is unchanged keeps its widget. The free functions turn item
 * and sheet data into text, and `itemRow` builds an item's widget from an `ItemRowShows` alone.
 */
#include "vtt_app/characters/sheet/sheet_gear.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString gearText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The order of the groups on the sheet. `setInputs` makes groups only for the categories listed
// here, so an item of an unlisted category would appear nowhere, not even under "Missing".
constexpr std::array<rules::ItemCategory, 12> kGearOrder{
    rules::ItemCategory::weapon, rules::ItemCategory::ammunition, rules::ItemCategory::armor,
    rules::ItemCategory::shield, rules::ItemCategory::ring,       rules::ItemCategory::wand,
    rules::ItemCategory::wondrous, rules::ItemCategory::potion,   rules::ItemCategory::scroll,
    rules::ItemCategory::consumable, rules::ItemCategory::gear,   rules::ItemCategory::tool};

char32_t categoryIcon(rules::ItemCategory category) {
  using enum rules::ItemCategory;
  // There is no default case, so a compiler can warn when a new category has no icon. The return
  // after the switch covers only values outside the enumeration.
  switch (category) {
    case weapon:
      return icons::weapon;
    case ammunition:
      return icons::ammunition;
    case armor:
      return icons::armor;
    case shield:
      return icons::shield;
    case ring:
      return icons::ring;
    case wand:
      return icons::wand;
    case wondrous:
      return icons::wondrous;
    case potion:
    case consumable:
      return icons::consumable;
    case scroll:
      return icons::scroll;
    case gear:
      return icons::gear;
    case tool:
      return icons::tool;
  }
  return icons::gear;
}

// Null when the item has no entry behind it. The callers take null as "no longer in the campaign"
// and put the item in the "Missing" group.
const rules::ItemData* itemDataOf(const rules::SheetItem& item) {
  return item.entry ? item.entry->parsedAs<rules::ItemData>() : nullptr;
}

// A row's least height and the 1 px line under it.
class GearRowFrame : public QWidget {
 public:
  explicit GearRowFrame(QWidget* parent = nullptr) : QWidget(parent) { setMinimumHeight(40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Painted inside the widget's last pixel row, so a row 40 px high has its line at y 39. The
    // layout's bottom margin of 6 keeps the text clear of it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette::outlineVariant);
  }
};

}  // namespace

QString itemSummaryText(const rules::ItemData& item, bool properties) {
  const QString summary = gearText(item.summary());
  // The weapon is looked at first, so an item with both weapon and armor data reads as a weapon.
  // Damage "1d8" of a type labelled "Slashing" adds "1d8 slashing", and the properties follow only
  // when asked for and present.
  if (const std::optional<rules::Weapon>& weapon = item.weapon()) {
    QStringList parts{summary, gearText(weapon->damage()) + QLatin1Char(' ') + gearText(rules::label(weapon->damageType())).toLower()};
    if (properties && !weapon->properties().empty()) {
      QStringList labels;
      for (rules::WeaponProperty property : weapon->properties()) labels << gearText(rules::label(property));
      parts << labels.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" · "));
  }
  if (const std::optional<rules::ItemArmor>& armor = item.armor()) {
    return summary + QStringLiteral(" · AC ") + gearText(armor->armorClassLabel());
  }
  return summary;
}

QString gearItemSubtitle(const rules::SheetItem& item) {
  const rules::ItemData* data = itemDataOf(item);
  if (!data) return QStringLiteral("No longer in the campaign");
  QString subtitle = itemSummaryText(*data, true);
  // Attunement wins over being equipped: an item that needs it and has it reads "attuned" only. An
  // attuned mark on an item that does not require attunement is ignored, and the item falls
  // through to "worn" or "equipped".
  if (data->attunement() && data->attunement()->required() && item.carried.attuned()) {
    subtitle += QStringLiteral(" · attuned");
  } else if (item.carried.equipped()) {
    subtitle += data->armor() ? QStringLiteral(" · worn") : QStringLiteral(" · equipped");
  }
  return subtitle;
}

std::optional<QString> gearWearing(const rules::CharacterSheet& sheet) {
  QStringList worn;
  if (sheet.fields().armorName) worn << gearText(*sheet.fields().armorName);
  if (sheet.fields().shieldName) worn << gearText(*sheet.fields().shieldName);
  // None rather than empty text, so that the caller can show its "No armor" line instead.
  if (worn.isEmpty()) return std::nullopt;
  return worn.join(QStringLiteral(", "));
}

// `_rows` is built from `*_column`, so `_column` has to stay declared before `_rows` in the class,
// as members are initialised in order of declaration.
SheetGear::SheetGear(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)), _rows(*_column) {
  setObjectName(QStringLiteral("sheet-gear"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

// What an item row shows; one that stays is kept across rebuilds.
struct SheetGear::ItemRowShows {
  QString name;
  QString title = {};
  QString subtitle = {};
  QString itemId;
  // Without this id the row gets neither a reference nor a flash wrapper.
  std::optional<QString> entryId;
  // None when the item carries no mark. Holding the owner's name here means that a new name
  // rebuilds just the marked rows.
  std::optional<QString> markOwner;  // with the changed mark
  QString kind;
  QString description;
  std::optional<std::string> descriptionEntry;
  // This comparison decides whether a row's widget is kept, so whatever `itemRow` shows has to be
  // a field here. A value read from elsewhere could change and leave the old widget standing.
  friend bool operator==(const ItemRowShows&, const ItemRowShows&) = default;
};

void SheetGear::setInputs(const rules::CharacterSheet& sheet, const QString& name, int gold) {
  _rows.begin();
  // The constant 0 as the value means that this heading never counts as changed.
  _rows.add(QStringLiteral("gear-wearing-heading"), 0,
            [this] { return new SheetHeading({.title = QStringLiteral("Wearing"), .first = true}, this); });
  const std::optional<QString> worn = gearWearing(sheet);
  // The builders here capture locals by reference, so they have to run before this function
  // returns and must not be stored.
  _rows.add(QStringLiteral("gear-wearing"), worn, [&]() -> QWidget* {
    if (!worn) return sheetMutedLine(QStringLiteral("No armor"), QStringLiteral("gear-wearing"), this);
    QLabel* line = styledLabel(*worn, appTheme().text.bodyMedium.withColor(palette::onSurface), this);
    line->setObjectName(QStringLiteral("gear-wearing"));
    // The text comes from data, and a label left to detect the format itself could read a name
    // with tags in it as rich text.
    line->setTextFormat(Qt::PlainText);
    return line;
  });
  if (gold > 0) {
    _rows.add(QStringLiteral("gear-gold"), gold, [&] {
      return new SheetLabelLine(QStringLiteral("Gold"), QStringLiteral("%1 GP").arg(gold), QStringLiteral("gear-gold"), this);
    });
  }

  const std::vector<rules::SheetItem>& items = sheet.fields().items;
  if (items.empty()) {
    _rows.add(QStringLiteral("gear-carried-heading"), 0,
              [this] { return new SheetHeading({.title = QStringLiteral("Carried")}, this); });
    _rows.add(QStringLiteral("gear-none"), 0, [this] {
      return sheetMutedLine(QStringLiteral("Nothing carried yet. Items are added on the Equipment step."),
                            QStringLiteral("gear-none"), this);
    });
    // The early return has to close the pass that `begin` opened, just as the normal path does.
    _rows.end();
    return;
  }
  // One maker serves all the groups of this pass, since two carried rows can ask for a key with
  // the same item id and name.
  SheetRowKeyMaker keys(QStringLiteral("described-item"));
  const auto group = [&](std::optional<rules::ItemCategory> category) {
    std::vector<const rules::SheetItem*> members;
    for (const rules::SheetItem& item : items) {
      const rules::ItemData* data = itemDataOf(item);
      // With a category, takes the items whose data has that category; without one, takes the
      // items that have no data. An item therefore lands in at most one group.
      if (category ? (data && data->category() == *category) : !data) members.push_back(&item);
    }
    if (members.empty()) return;
    const QString headingKey =
        QStringLiteral("inventory-") + (category ? gearText(rules::jsonText(*category)) : QStringLiteral("MISSING"));
    // The heading shows the number of members, so that number is its value and the heading is
    // rebuilt when the count changes.
    _rows.add(headingKey, members.size(), [&] {
      auto* heading = new SheetHeading({.title = category ? gearText(rules::pluralLabel(*category)) : QStringLiteral("Missing"),
                                        .note = QString::number(members.size()),
                                        .glyph = category ? std::optional<char32_t>(categoryIcon(*category)) : std::nullopt},
                                       this);
      heading->setObjectName(headingKey);
      return heading;
    });
    for (const rules::SheetItem* item : members) {
      const rules::ItemData* data = itemDataOf(*item);
      ItemRowShows shows{.name = gearText(item->name),
                         .itemId = gearText(item->carried.itemId()),
                         .entryId = item->carried.entryId() ? std::optional<QString>(gearText(*item->carried.entryId()))
                                                            : std::nullopt,
                         .markOwner = item->copied() ? std::optional<QString>(name) : std::nullopt,
                         .kind = data ? gearText(rules::label(data->category())) : QStringLiteral("Item"),
                         .description = data ? gearText(data->description()) : QString(),
                         .descriptionEntry = item->entry ? std::optional<std::string>(item->entry->id()) : std::nullopt};
      shows.title = shows.name;
      // Only the title gets the count, from 2 upwards: a quantity of 3 adds " ×3". The bare name
      // goes into the key, the mark and the description, so a new quantity rebuilds the row under
      // the same key.
      if (item->carried.quantity() >= 2) shows.title += QStringLiteral(" ×%1").arg(item->carried.quantity());
      shows.subtitle = gearItemSubtitle(*item);
      const QString key = keys.of(shows.itemId + QLatin1Char('-') + shows.name);
      _rows.add(key, shows, [&] { return itemRow(shows, key); });
    }
  };
  for (rules::ItemCategory category : kGearOrder) group(category);
  // Last, so items that are no longer in the campaign come after all the known groups.
  group(std::nullopt);
  _rows.end();
}

QWidget* SheetGear::itemRow(const ItemRowShows& shows, const QString& key) {
  auto* frame = new GearRowFrame;
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setContentsMargins(0, 0, 0, 0);
  titleLine->setSpacing(0);
  QLabel* titleLabel = styledLabel(shows.title, appTheme().text.bodyMedium.withColor(palette::onSurface), frame);
  titleLabel->setObjectName(QStringLiteral("item-title"));
  titleLabel->setTextFormat(Qt::PlainText);
  titleLine->addWidget(titleLabel);
  if (shows.markOwner) {
    auto* mark = new SheetChangedMark(*shows.markOwner, shows.name, QStringLiteral("the library's"), frame);
    // A row without a given-row id keys its mark by its own id.
    mark->setObjectName(QStringLiteral("changed-") + shows.entryId.value_or(QStringLiteral("item-") + shows.itemId));
    titleLine->addWidget(mark, 0, Qt::AlignVCenter);
  }
  titleLine->addStretch(1);
  column->addLayout(titleLine);
  QLabel* subtitle = styledLabel(shows.subtitle, appTheme().text.bodySmall, frame);
  subtitle->setObjectName(QStringLiteral("item-subtitle"));
  subtitle->setTextFormat(Qt::PlainText);
  // A weapon with many properties can need several lines; the frame's 40 px is only a minimum, so
  // the row grows.
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);

  SheetDescription description = SheetDescription::text(shows.name, shows.kind, shows.description, shows.descriptionEntry);
  std::optional<SheetRowRef> ref;
  if (shows.entryId) ref = SheetRowRef{.rowKind = SheetRowKind::item, .rowId = *shows.entryId, .name = shows.name};
  auto* row = new DescribedRow({.id = QStringLiteral("item-") + shows.itemId, .description = std::move(description),
                                .row = frame, .ref = ref});
  QWidget* shown = row;
  if (shows.entryId) shown = new SheetRowFlash(*shows.entryId, row);
  // The key goes on the outermost widget, whether that is the flash wrapper or the row itself.
  shown->setObjectName(key);
  return shown;
}

}  // namespace app::characters
