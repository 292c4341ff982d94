#pragma once
// The small marks of a sheet: the warning line under the header, the mark of a value changed by hand, the
// mark of a row that is the character's own changed copy, and the pip of one limited use.
//
//   header->addWidget(new SheetWarningLine(sheet.fields().warnings, [this] { fix(); }));
//   value->addWidget(new SheetAdjustedMark(sheet, {rules::AdjustmentTarget::ofVital(rules::Vital::armorClass)}));
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace app {
class BrindleButton;
}  // namespace app

namespace app::characters {

// The first warning, " (+<n> more)" when there are others, and "Fix" when there is a fix; all of them in
// the tooltip, one a line.
class SheetWarningLine : public QWidget {
  Q_OBJECT

 public:
  SheetWarningLine(std::vector<std::string> warnings, std::function<void()> fix = {}, QWidget* parent = nullptr);

  // " (+2 more)" for three warnings; empty for one.
  static QString moreText(std::size_t warnings);
  BrindleButton* fixButton() const { return _fix; }

 private:
  BrindleButton* _fix = nullptr;
};

// A muted glyph after a value changed by hand, its tooltip saying what changed and who changed it; it takes
// no room while none of its targets is adjusted.
class SheetAdjustedMark : public QWidget {
  Q_OBJECT

 public:
  SheetAdjustedMark(const rules::CharacterSheet& sheet, std::vector<rules::AdjustmentTarget> targets,
                    QWidget* parent = nullptr);

  // "Changed by hand: made proficient · Mira" for the adjustment stored under the target; none without.
  static std::optional<QString> describe(const rules::CharacterSheet& sheet, const rules::AdjustmentTarget& target);
  static QString tooltipFor(const rules::CharacterSheet& sheet, const std::vector<rules::AdjustmentTarget>& targets);
  // What the mark shows: its tooltip while one of its targets is adjusted, else nothing.
  static QString shownText(const rules::CharacterSheet& sheet, const std::vector<rules::AdjustmentTarget>& targets);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _shown = false;
};

// A muted glyph after the name of a row that is the character's own changed copy of a library entry.
class SheetChangedMark : public QWidget {
  Q_OBJECT

 public:
  // `source` is "the library's" or "the SRD's"; `owner` may be empty.
  SheetChangedMark(const QString& owner, const QString& row, const QString& source, QWidget* parent = nullptr);

  // "Their own Fireball · changed from the library's".
  static QString tooltipFor(const QString& owner, const QString& row, const QString& source);

  QSize sizeHint() const override { return {6 + 12, 12}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Draws one use pip at the centre of `box`: a filled dot while left, a crossed ring once spent.
void paintUsePip(QPainter& painter, const QRectF& box, bool spent);

// One use pip in an 18 square; it repaints only when its spent state changes.
class UsePip : public QWidget {
  Q_OBJECT

 public:
  explicit UsePip(bool spent, QWidget* parent = nullptr);

  void setSpent(bool spent);
  bool isSpent() const { return _spent; }

  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _spent;
};

}  // namespace app::characters
