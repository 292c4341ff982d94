#pragma once
// A spell's full text, read-only: its level and school, the labelled lines (casting time, range,
// components, roll, duration), then the description and the higher-level text, selectable.
//
//   auto* text = new SpellText(spell, QStringLiteral("120 feet"), parent);   // the caster's range
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_rules/spell_data.h"

namespace app {

class SpellText : public QWidget {
  Q_OBJECT

 public:
  // `range` replaces the spell's own range when given.
  explicit SpellText(const rules::SpellData& spell, std::optional<QString> range = std::nullopt, QWidget* parent = nullptr);

  // The labelled lines as label and value, in order.
  static std::vector<std::pair<QString, QString>> lines(const rules::SpellData& spell, const std::optional<QString>& range);
};

}  // namespace app
