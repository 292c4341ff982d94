/*
 * Words hand adjustments for display by combining the stored adjustment with the current sheet. A
 * string key is parsed into a target, the target is looked up on the sheet, and the before and
 * after values come from the sheet's attacks or from ValueEditSpec. isOrphan() is the gate:
 * changeText() relies on it before reading a spec without a further check. The functions keep no
 * state, and the caller passes in the time and zone.
 */
#include "vtt_app/characters/sheet/adjustment_texts.h"

#include <QStringList>
#include <algorithm>
#include <cctype>

#include "vtt_app/characters/sheet/value_edit_spec.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// Adjustments carried over from before authors were recorded bear this name.
constexpr const char* kAdjustmentUnrecordedAuthor = "Before M8.36";

QString lowerLabel(std::string_view label) {
  std::string text(label);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return QString::fromStdString(text);
}

QString damageText(const rules::SheetDamage& damage) {
  return QString::fromStdString(rules::withModifier(damage.dice, damage.bonus)) + QLatin1Char(' ') +
         lowerLabel(rules::label(damage.damageType));
}

}  // namespace

QString whenText(base::Timestamp time, base::Timestamp now, const LocalZone& zone) {
  const int days = daysBetween(time, now, zone);
  // Zero and negative day counts both read "today", so a time slightly ahead of `now` still gets a
  // sensible word.
  if (days < 1) return QStringLiteral("today");
  if (days == 1) return QStringLiteral("yesterday");
  return QStringLiteral("%1 days ago").arg(days);
}

QString whoText(const rules::Adjustment& adjustment, const std::optional<QString>& me, bool setBy, base::Timestamp now,
                const LocalZone& zone) {
  // Tested before anything else, since the marker would otherwise be shown as a person's name.
  // Neither `setBy` nor the date changes this sentence.
  if (adjustment.byName() == kAdjustmentUnrecordedAuthor) return QStringLiteral("Set in Edit character");
  // A matching id wins over the stored name, so users read "you" for their own changes. With no
  // match or no known user it is the stored name, then "someone".
  QString name = adjustment.by() && me && QString::fromStdString(*adjustment.by()) == *me ? QStringLiteral("you")
                 : adjustment.byName()                                                  ? QString::fromStdString(*adjustment.byName())
                                                                                        : QStringLiteral("someone");
  if (setBy) name = QStringLiteral("Set by ") + name;
  if (!adjustment.at()) return name;
  return name + (setBy ? QStringLiteral(" · ") : QStringLiteral(", ")) + whenText(*adjustment.at(), now, zone);
}

bool isOrphan(const rules::CharacterSheet& sheet, const std::string& key) {
  const std::optional<rules::AdjustmentTarget> target = rules::AdjustmentTarget::parse(key);
  // The order matters: the target may be dereferenced only once parsing has succeeded. A key is
  // also an orphan when the sheet describes the value but no edit spec exists for it.
  return !target || !target->describe(sheet) || !ValueEditSpec::of(sheet, *target);
}

std::optional<std::pair<QString, QString>> damageChange(const rules::CharacterSheet& sheet,
                                                        const rules::AdjustmentTarget& target) {
  for (const rules::SheetAttack& attack : sheet.fields().attacks) {
    if (attack.id != target.id()) continue;
    if (attack.damage.empty()) return std::nullopt;
    const rules::SheetDamage& after = attack.damage.front();
    // Without worked damage there is no earlier value to show, so both sides of the pair come out
    // the same.
    const rules::SheetDamage& before = attack.workedDamage.empty() ? after : attack.workedDamage.front();
    return std::pair{damageText(before), damageText(after)};
  }
  return std::nullopt;
}

QString changeText(const rules::CharacterSheet& sheet, const std::string& key, const rules::Adjustment& adjustment) {
  const std::optional<rules::AdjustmentTarget> target = rules::AdjustmentTarget::parse(key);
  if (!target || isOrphan(sheet, key)) return QStringLiteral("No longer on the sheet");
  // Resistances are told as lists of types, added ones first, and return here because the value
  // arrow and the other parts do not apply.
  if (target->kind() == rules::TargetKind::resistances) {
    QStringList items;
    for (const rules::DamageType type : adjustment.add()) items << QStringLiteral("+ ") + QString::fromUtf8(rules::label(type).data());
    for (const rules::DamageType type : adjustment.remove())
      items << QStringLiteral("\u2212 ") + QString::fromUtf8(rules::label(type).data());
    return items.join(QStringLiteral(", "));
  }
  if (target->kind() == rules::TargetKind::attackDamage) {
    // When the attack is missing or has no damage there is no pair, and the adjustment is told by
    // the general parts below.
    if (const auto change = damageChange(sheet, *target)) return change->first + QStringLiteral(" \u2192 ") + change->second;
  }
  QStringList parts;
  if (adjustment.bonus() || adjustment.set()) {
    // Dereferenced unchecked below: isOrphan() has already returned false for this key, which
    // means a spec exists for the target. The worked value stands before the arrow and the spec's
    // base after it.
    const std::optional<ValueEditSpec> spec = ValueEditSpec::of(sheet, *target);
    parts << QString::fromStdString(spec->format(spec->workedNow())) + QStringLiteral(" \u2192 ") +
                 QString::fromStdString(spec->format(spec->base));
  }
  if (const auto& proficiency = adjustment.proficiency()) {
    parts << (*proficiency == rules::Proficiency::none         ? QStringLiteral("Not proficient")
              : *proficiency == rules::Proficiency::proficient ? QStringLiteral("Proficient")
                                                               : QStringLiteral("Expertise"));
  }
  if (adjustment.ability()) parts << QStringLiteral("With ") + QString::fromStdString(abilityShortName(*adjustment.ability()));
  if (const auto& recharge = adjustment.recharge()) {
    parts << (*recharge == rules::AdjustedRecharge::never ? QStringLiteral("Never comes back")
                                                          : QStringLiteral("Back on a ") + lowerLabel(rules::label(*recharge)));
  }
  // "Changed" covers an adjustment that sets none of the fields above, so the line is not blank.
  return parts.isEmpty() ? QStringLiteral("Changed") : parts.join(QStringLiteral(" · "));
}

QString adjustmentName(const rules::CharacterSheet& sheet, const std::string& key) {
  const std::optional<rules::AdjustmentTarget> target = rules::AdjustmentTarget::parse(key);
  if (!target) return QString::fromStdString(key);
  return QString::fromStdString(target->describe(sheet).value_or(target->fallbackName()));
}

}  // namespace app::characters
