#pragma once
// Dropping library entries onto a sheet. A drag that a sheet can take carries a `SheetDrop` (its entry and
// the verdict its drag chip shows) inside a `SheetDropMime`; other drags are refused without a verdict.
// `SheetDropDecision` holds the hover, leave and drop rules apart from Qt's drag events, and
// `SheetDropTarget` feeds it those events and lays the "Give <entry> to <name>" wash over the sheet while it
// would take the entry.
//
//   auto* target = new SheetDropTarget(name, [=](const rules::ContentEntry& e) { return refusal(e); },
//                                      [this](const rules::ContentEntry& e) { give(e); }, sheetView);
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_rules/content_entry.h"

namespace rules {
class CharacterSheet;
}  // namespace rules

namespace app::characters {

class Character;
struct GivenRow;

// What the sheet under the pointer says of a dragged entry: no refusal means it takes it.
struct SheetDropVerdict {
  std::optional<QString> refusal = std::nullopt;
  friend bool operator==(const SheetDropVerdict&, const SheetDropVerdict&) = default;
};

// The payload of a drag a sheet can take; the library panel's entry and item drags are ones.
class SheetDrop : public QObject {
  Q_OBJECT

 public:
  explicit SheetDrop(QObject* parent = nullptr) : QObject(parent) {}

  virtual const rules::ContentEntry& entry() const = 0;

  // None while no sheet is under the pointer.
  const std::optional<SheetDropVerdict>& verdict() const { return _verdict; }
  void setVerdict(std::optional<SheetDropVerdict> verdict);

  // The payload a drag carries, or null for any other drag.
  static SheetDrop* of(const QMimeData* mime);

 signals:
  void verdictChanged();

 private:
  std::optional<SheetDropVerdict> _verdict;
};

// What a sheet takes of a drag's mime data, whatever else the data is to other drop targets.
class SheetDropSource {
 public:
  virtual ~SheetDropSource() = default;
  // None: the payload is not for a sheet.
  virtual SheetDrop* sheetDrop() const = 0;
};

// The mime data of an in-process sheet drop.
class SheetDropMime : public QMimeData, public SheetDropSource {
  Q_OBJECT

 public:
  explicit SheetDropMime(SheetDrop* drop);
  SheetDrop* drop() const { return _drop; }
  SheetDrop* sheetDrop() const override { return _drop; }
  static QString format() { return QStringLiteral("application/x-brindlemoor-sheet-drop"); }

 private:
  QPointer<SheetDrop> _drop;
};

using SheetDropRefusal = std::function<std::optional<QString>(const rules::ContentEntry&)>;
using SheetDropAction = std::function<void(const rules::ContentEntry&)>;

class SheetDropDecision {
 public:
  SheetDropDecision(SheetDropRefusal refusal, SheetDropAction drop)
      : _refusal(std::move(refusal)), _drop(std::move(drop)) {}

  // Asks the refusal, sets the payload's verdict to it and tells whether the sheet takes the payload.
  bool hover(SheetDrop& drop);
  // The hovering payload's verdict is cleared.
  void leave();
  // Gives the entry only when the refusal lets it through now; the verdict is cleared either way.
  bool drop(SheetDrop& drop);

  // The payload over the sheet that it would take, or null.
  SheetDrop* accepted() const { return _accepted; }

 private:
  SheetDropRefusal _refusal;
  SheetDropAction _drop;
  QPointer<SheetDrop> _hovering;
  QPointer<SheetDrop> _accepted;
};

class SheetDropTarget : public QWidget {
  Q_OBJECT

 public:
  // `name` may be blank; the child is taken.
  SheetDropTarget(const QString& name, SheetDropRefusal refusal, SheetDropAction drop, QWidget* child,
                  QWidget* parent = nullptr);

  // The character's name as it is now (may be blank).
  void setName(const QString& name);

  // "Give <entry> to <name>".
  static QString giveLine(const QString& entry, const QString& name);
  // Shown while an accepted payload hovers.
  QWidget* wash() const { return _wash; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showWash(SheetDrop* drop);

  QString _name;
  SheetDropDecision _decision;
  QWidget* _wash = nullptr;
};

// Why a sheet will not take `entry`, or none when it will.
std::optional<QString> sheetDropRefusal(bool mayEdit, const Character& character, const rules::ContentEntry& entry,
                                        const rules::CharacterSheet& sheet);

// The line shown after giving: "<name> has <entry> now", or "<name> has 3 <entry> now" onto a stack.
QString givenNotice(const GivenRow& given, const rules::ContentEntry& entry);

}  // namespace app::characters
