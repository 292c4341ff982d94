#pragma once
// A sheet row that opens to its description. It can open when the description has a part to show or notes,
// or when it has a row reference under a `SheetRowActions` scope; then the whole row is a pressable area
// ("Read <title>") with a chevron, and the opened row shows its `DescriptionBody` (the texts, then "Edit" and
// "Share in chat"). Every described row carries the row menu.
//
//   auto* row = new DescribedRow({.id = spell.id, .description = describe(spell), .row = line, .ref = ref});
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <vector>

#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/sheet/sheet_description.h"

namespace app {
class BrindleChevronTurn;
class SheetShareScope;
}  // namespace app

namespace app::characters {

class SheetRowMenu;

// Each note on its own line in the small muted style, keyed by its key; nothing without notes.
class DescriptionNotes : public QWidget {
  Q_OBJECT

 public:
  DescriptionNotes(const std::vector<SheetDescriptionNote>& notes, int gapAbove, QWidget* parent = nullptr);
};

// "Edit" for a row reference: calls the edit callback with it.
class SheetRowEditButton : public BrindleButton {
  Q_OBJECT

 public:
  SheetRowEditButton(const SheetRowRef& ref, std::function<void(const SheetRowRef&)> edit, QWidget* parent = nullptr);
};

// "Share in chat": enabled while the scope has a share callback, else disabled with the scope's reason.
class ShareInChatButton : public BrindleButton {
  Q_OBJECT

 public:
  ShareInChatButton(const SheetDescription& description, const SheetShareScope& scope, QWidget* parent = nullptr);
};

class DescriptionBody : public QWidget {
  Q_OBJECT

 public:
  DescriptionBody(const QString& id, const SheetDescription& description, const std::optional<SheetRowRef>& ref,
                  QWidget* parent = nullptr);

 private:
  void rebuild();

  QString _id;
  SheetDescription _description;
  std::optional<SheetRowRef> _ref;
};

struct DescribedRowSpec {
  QString id;  // in its view keys
  SheetDescription description;
  QWidget* row = nullptr;  // taken
  std::optional<SheetRowRef> ref = std::nullopt;
  // A row that cannot open keeps 24 free at its end, to line up with those that can.
  bool endSpace = false;
};

class DescribedRow : public QWidget {
  Q_OBJECT

 public:
  explicit DescribedRow(DescribedRowSpec spec, QWidget* parent = nullptr);

  bool canExpand() const;
  bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded);
  SheetRowMenu* menu() const { return _menu; }
  // The pressable area; null while the row cannot open.
  BrindlePress* press() const { return _press; }
  DescriptionBody* body() const { return _body; }

 private:
  void rebuild();
  void showBody();

  DescribedRowSpec _spec;
  bool _expanded = false;
  SheetRowMenu* _menu = nullptr;
  BrindlePress* _press = nullptr;
  DescriptionBody* _body = nullptr;
  BrindleChevronTurn* _turn = nullptr;
  QVBoxLayout* _column = nullptr;
};

}  // namespace app::characters
