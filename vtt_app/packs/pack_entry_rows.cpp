/*
 * Puts the parts of a Pack, the choices of an import and their consequences into words, and builds
 * the row widgets that show them. Kinds are looked up in two constant tables, one for a row's kind
 * column and one for names inside sentences. The clash and edit rows share one way of building
 * their select: enum values travel through it as ints and are cast back before the owner's handler
 * is called. A row sets its caption once from the choice it was built with, so the owner has to
 * build a new row to show another.
 */
#include "vtt_app/packs/pack_entry_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/packs/pack_wrapped_label.h"
#include "vtt_app/tabletop/commands/elided_text.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Both strings are read as Latin-1 when looked up, so a label with a character outside it would
// come out garbled.
struct PackKindLabel {
  const char* kind;
  const char* label;
};

// The entry row's labels.
constexpr PackKindLabel packRowKinds[] = {
    {"content", "Stat block or rule"}, {"MONSTER", "Stat block"}, {"CONDITION", "Condition"}, {"token", "Token"},
    {"scene", "Scene"},                {"drawing", "Note"},       {"wall", "Wall"},           {"light", "Light"},
    {"fog", "Fog"},                    {"spawnArea", "Spawn area"}, {"chapter", "Chapter"},   {"section", "Section"},
    {"block", "Block"},                {"handout", "Handout"},    {"table", "Table"},         {"book", "Book"},
};

// The labels of an entry's name, in the order they are tested.
constexpr PackKindLabel packNameKinds[] = {
    {"scene", "Scene"}, {"content", "Stat block"}, {"MONSTER", "Stat block"}, {"handout", "Handout"},
    {"table", "Table"}, {"token", "Token"},        {"wall", "Wall"},          {"light", "Light"},
    {"fog", "Fog"},     {"drawing", "Note"},       {"spawnArea", "Spawn area"}, {"book", "Book"},
    {"chapter", "Chapter"}, {"section", "Section"}, {"block", "Block"},
};

// Walks the table from the top and takes the first exact match, case included. A kind that isn't
// listed comes back unchanged, so "vehicle" is shown as "vehicle". The size is deduced, which lets
// both tables share this.
template <std::size_t N>
QString packKindIn(const PackKindLabel (&table)[N], const QString& kind) {
  for (const PackKindLabel& each : table) {
    if (kind == QLatin1String(each.kind)) return QString::fromLatin1(each.label);
  }
  return kind;
}

// A caption under a row's first line, small and muted.
QLabel* packRowCaption(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

BrindleSelect* packChoiceSelect(std::vector<BrindleMenuItem> items, int value, std::function<void(int)> onChanged,
                                QWidget* parent) {
  // The values are copied out first, because the items are moved into the select on the next lines
  // and can't be read afterwards.
  std::vector<QVariant> values;
  for (const BrindleMenuItem& item : items) values.push_back(item.value);
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setLook(BrindleSelectLook::filled);
  // As wide as its widest choice, so a pick never cuts its label.
  int widest = 0;
  // Each choice is made the current one in turn to read the width it asks for. This runs before a
  // handler is attached, so measuring doesn't reach the owner as a pick.
  for (const QVariant& each : values) {
    select->setValue(each);
    widest = std::max(widest, select->sizeHint().width());
  }
  select->setMinimumWidth(widest);
  // Measuring left the last choice selected, so the real one has to be put back.
  select->setValue(value);
  // An empty handler is not wrapped, since the select would then hold a callable that throws when
  // a pick calls it.
  if (onChanged) {
    select->setOnChanged([onChanged = std::move(onChanged)](const QVariant& picked) { onChanged(picked.toInt()); });
  }
  return select;
}

}  // namespace

QString conflictChoiceLabel(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepCampaign:
      return QStringLiteral("Keep yours");
    case ConflictChoice::importNew:
      return QStringLiteral("Bring the Pack's too");
    case ConflictChoice::skip:
      return QStringLiteral("Leave it out");
  }
  // Reached only by a value outside the enum, which a cast from an int could produce.
  return {};
}

QString conflictChoiceCaption(const PackConflict& conflict, ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepCampaign: {
      QString source = QStringLiteral("this campaign");
      // The origin decides whose entry the sentence names. With "HOMEBREW" and an existing
      // "Goblin" it ends in "your homebrew's Goblin"; an origin other than these two keeps "this
      // campaign".
      if (conflict.existingFrom == QLatin1String("HOMEBREW")) source = QStringLiteral("your homebrew");
      if (conflict.existingFrom == QLatin1String("SRD")) source = QStringLiteral("the SRD");
      return QStringLiteral("Keep yours: tokens from the Pack use ") + source + QStringLiteral("'s ") + conflict.existing;
    }
    case ConflictChoice::importNew:
      return QStringLiteral("Bring the Pack's too: it comes in under a new name, and its tokens use it");
    case ConflictChoice::skip:
      return QStringLiteral("Leave it out: it doesn't come in, nor the tokens that use it");
  }
  return {};
}

QString packEditLabel(PackEdit edit) {
  return edit == PackEdit::take ? QStringLiteral("Take the Pack's") : QStringLiteral("Keep my edit");
}

QString packEditCaption(PackEdit edit) {
  return edit == PackEdit::take ? QStringLiteral("Take the Pack's: your changes to it are replaced")
                                : QStringLiteral("Keep my edit: it stays as you left it");
}

QString packEntryRowKind(const QString& kind) { return packKindIn(packRowKinds, kind); }

QString packEntryName(const PackEntry& entry) {
  const QString label = packKindIn(packNameKinds, entry.kind);
  return entry.name.isEmpty() ? label : label + QStringLiteral(" · ") + entry.name;
}

QString packEditedTitle(const PackEdited& edited) {
  // The type is used as the entry's kind, so the title follows the same table and the same rule
  // for an empty name as every other entry name.
  const QString title = packEntryName(PackEntry{edited.type, edited.name});
  return edited.scene ? title + QStringLiteral(" on ") + *edited.scene : title;
}

QString packDroppedLine(const std::vector<PackEntry>& entries, std::int64_t version) {
  QStringList names;
  for (const PackEntry& entry : entries) names << packEntryName(entry);
  return QStringLiteral("Not in version ") + QString::number(version) + QStringLiteral(", so left as they were: ") +
         names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString packKeptLine(std::int64_t count) {
  // One differs in the noun and in both verbs, so it has a sentence of its own; zero takes the
  // plural.
  if (count == 1) return QStringLiteral("1 thing you changed stays as you left it unless you say");
  return QString::number(count) + QStringLiteral(" things you changed stay as you left them unless you say");
}

QString packPartType(const PackPart& part) {
  // The type is tested before the kind, so a table is "Table" even if its kind says "MONSTER". The
  // kind is optional, and an empty one equals neither string below and ends as "Rules entry".
  if (part.type == QLatin1String("handout")) return QStringLiteral("Handout");
  if (part.type == QLatin1String("table")) return QStringLiteral("Table");
  if (part.kind == QStringLiteral("MONSTER")) return QStringLiteral("Stat block");
  if (part.kind == QStringLiteral("CONDITION")) return QStringLiteral("Condition");
  return QStringLiteral("Rules entry");
}

QString packShownName(const QString& kind, const QString& name) {
  if (!name.isEmpty()) return name;
  if (kind == QLatin1String("handout")) return QString::fromLatin1(untitledHandout);
  if (kind == QLatin1String("table")) return QStringLiteral("Untitled table");
  if (kind == QLatin1String("chapter")) return QStringLiteral("Untitled chapter");
  if (kind == QLatin1String("section")) return QStringLiteral("Untitled section");
  // The name is empty here, and a kind without a word of its own, such as a scene, keeps it that
  // way.
  return name;
}

PackEntryRow::PackEntryRow(const PackEntry& entry, QWidget* parent) : QWidget(parent) {
  const TextTheme& text = appTheme().text;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(0);
  _kind = styledLabel(packEntryRowKind(entry.kind), text.bodySmall.withColor(palette::secondary), this);
  // The same width in every row makes the names start at one column when rows are stacked.
  _kind->setFixedWidth(kindColumn);
  _kind->setContentsMargins(0, 2, 0, 0);  // on the name's line, though smaller
  _kind->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _name = new PackWrappedLabel(text.bodyMedium, this, packShownName(entry.kind, entry.name));
  row->addWidget(_kind, 0, Qt::AlignTop);
  // The name takes all the width left by the kind column and wraps there; both are aligned from
  // the top, so the kind stays beside the first line of a long name.
  row->addWidget(_name, 1);
}

QString PackEntryRow::kindText() const { return _kind->text(); }
QString PackEntryRow::nameText() const { return _name->text(); }

PackConflictRow::PackConflictRow(const PackConflict& conflict, ConflictChoice choice,
                                 std::function<void(ConflictChoice)> onChanged, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  line->addWidget(new ElidedText(conflict.name, appTheme().text.bodyMedium, this), 1);
  std::vector<BrindleMenuItem> items;
  // This order is the order of the menu.
  for (const ConflictChoice each : {ConflictChoice::keepCampaign, ConflictChoice::importNew, ConflictChoice::skip}) {
    items.push_back(BrindleMenuItem{.value = static_cast<int>(each), .label = conflictChoiceLabel(each)});
  }
  std::function<void(int)> changed;
  // Wrapped only when there is a handler: a wrapper around an empty one would itself count as set,
  // and the select would look usable.
  if (onChanged) changed = [onChanged = std::move(onChanged)](int value) { onChanged(static_cast<ConflictChoice>(value)); };
  _select = packChoiceSelect(std::move(items), static_cast<int>(choice), std::move(changed), this);
  line->addWidget(_select, 0, Qt::AlignVCenter);
  column->addLayout(line);
  _caption = packRowCaption(conflictChoiceCaption(conflict, choice), this);
  column->addWidget(_caption);
}

QString PackConflictRow::caption() const { return _caption->text(); }

PackEditedRow::PackEditedRow(const PackEdited& edited, PackEdit choice, std::function<void(PackEdit)> onChanged,
                             QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  auto* title = new ElidedText(packEditedTitle(edited), appTheme().text.bodyMedium, this);
  line->addWidget(title, 1);
  // The title is kept as the row's accessible name, and title() reads it back from there, so
  // changing the one changes the other.
  setAccessibleName(title->text());
  std::vector<BrindleMenuItem> items;
  for (const PackEdit each : {PackEdit::keep, PackEdit::take}) {
    items.push_back(BrindleMenuItem{.value = static_cast<int>(each), .label = packEditLabel(each)});
  }
  std::function<void(int)> changed;
  // As in the clash row, an empty handler has to stay empty to leave the select disabled.
  if (onChanged) changed = [onChanged = std::move(onChanged)](int value) { onChanged(static_cast<PackEdit>(value)); };
  _select = packChoiceSelect(std::move(items), static_cast<int>(choice), std::move(changed), this);
  line->addWidget(_select, 0, Qt::AlignVCenter);
  column->addLayout(line);
  _caption = packRowCaption(packEditCaption(choice), this);
  column->addWidget(_caption);
}

QString PackEditedRow::title() const { return accessibleName(); }
QString PackEditedRow::caption() const { return _caption->text(); }

}  // namespace app
