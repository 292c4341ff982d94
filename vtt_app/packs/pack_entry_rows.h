#pragma once
// The short vocabulary the pack pages name a pack's parts in: what kind of thing an entry is ("Stat block",
// "Spawn area") and what an import does with it. The rows are stateless views rebuilt from their values: an
// entry row, a clash with what the campaign already has (three choices) and something the GM changed since
// an earlier import (two choices).
//
//   column->addWidget(new PackEntryRow(entry));
//   auto* row = new PackConflictRow(conflict, ConflictChoice::keepCampaign, [this](ConflictChoice c) { ... });
//   summary << packDroppedLine(job.dropped, version);
//
// The two kind tables differ on purpose: the entry row shows "content" as "Stat block or rule" and knows
// "CONDITION", while an entry's name shows "content" as "Stat block" and passes "CONDITION" through.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "vtt_app/packs/pack_records.h"

class QLabel;

namespace app {

class BrindleSelect;

// "Keep yours", "Bring the Pack's too", "Leave it out".
QString conflictChoiceLabel(ConflictChoice choice);
// The caption under a conflict's select for the shown choice.
QString conflictChoiceCaption(const PackConflict& conflict, ConflictChoice choice);

// What an update does with something the GM changed since the earlier import; `keep` unless chosen.
enum class PackEdit { keep, take };
// "Keep my edit", "Take the Pack's".
QString packEditLabel(PackEdit edit);
QString packEditCaption(PackEdit edit);

// The entry row's label of a kind; a kind it does not know is shown as it is.
QString packEntryRowKind(const QString& kind);
// "Token · Goblin"; just the kind's label when the name is empty.
QString packEntryName(const PackEntry& entry);
// "Wall on Crypt": an edited entry's title, its scene after " on " when it has one.
QString packEditedTitle(const PackEdited& edited);
// "Not in version 3, so left as they were: Handout · Map of the Vale, Block · Intro."
QString packDroppedLine(const std::vector<PackEntry>& entries, std::int64_t version);
// "1 thing you changed stays as you left it unless you say", or the plural with the count.
QString packKeptLine(std::int64_t count);
// An extra's caption on the import page: "Handout", "Table", "Stat block", "Condition" or "Rules entry".
QString packPartType(const PackPart& part);
// A part's name as a list shows it: the name, or for a handout, table, chapter or section without one the
// book's word for it ("Untitled handout"); any other kind's name as it is.
QString packShownName(const QString& kind, const QString& name);

// One line: the kind label in a fixed column 136 wide, small and muted, then the name.
class PackEntryRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kindColumn = 136;

  explicit PackEntryRow(const PackEntry& entry, QWidget* parent = nullptr);

  QString kindText() const;
  QString nameText() const;

 private:
  QLabel* _kind;
  QLabel* _name;
};

// A pack entry the campaign already has: its name with a choice select at the end, the choice's caption
// under them. Without a handler the select is disabled.
class PackConflictRow : public QWidget {
  Q_OBJECT

 public:
  PackConflictRow(const PackConflict& conflict, ConflictChoice choice,
                  std::function<void(ConflictChoice)> onChanged = {}, QWidget* parent = nullptr);

  BrindleSelect* select() const { return _select; }
  QString caption() const;

 private:
  BrindleSelect* _select;
  QLabel* _caption;
};

// Something the GM changed since the earlier import: its title with "Keep my edit" / "Take the Pack's".
class PackEditedRow : public QWidget {
  Q_OBJECT

 public:
  PackEditedRow(const PackEdited& edited, PackEdit choice, std::function<void(PackEdit)> onChanged = {},
                QWidget* parent = nullptr);

  BrindleSelect* select() const { return _select; }
  QString title() const;
  QString caption() const;

 private:
  BrindleSelect* _select;
  QLabel* _caption;
};

}  // namespace app
