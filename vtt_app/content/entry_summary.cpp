/*
 * Builds the short line shown for a content entry by asking which kind of data it parsed to and
 * joining that kind's facts with " · ". entrySummary is the dispatcher: monsters, conditions and
 * feats go to the private helpers, items and spells to public functions that callers can also use
 * directly, and the rest fall back to the label of their kind. sourceChipText stands apart and
 * works on the summary record alone, without parsed data.
 */
#include "vtt_app/content/entry_summary.h"

#include <QStringList>

#include "vtt_rules/condition_data.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/monster_data.h"

namespace app {

namespace {

const QString dot = QStringLiteral(" · ");

QString monsterSummary(const rules::MonsterData& monster) {
  QStringList parts;
  if (monster.npc()) parts << QStringLiteral("NPC");
  parts << QStringLiteral("CR ") + contentText(monster.challengeRating());
  // Only the first listed size is shown. The empty check must come first, since front() on an
  // empty vector is undefined; a monster without sizes reads as Medium.
  const rules::Size size = monster.sizes().empty() ? rules::Size::medium : monster.sizes().front();
  parts << contentText(rules::enumLabel(rules::jsonText(size))) + QLatin1Char(' ') + contentText(monster.type());
  return parts.join(dot);
}

QString conditionSummary(const rules::ConditionData& condition) {
  // A level count replaces the description altogether.
  if (condition.levels()) return QStringLiteral("Up to %1 levels").arg(*condition.levels());
  const QString description = contentText(condition.description());
  const qsizetype lineBreak = description.indexOf(QLatin1Char('\n'));
  // Keeps the text before the first line break, or all of it when there is none; an empty
  // description gives an empty summary.
  return lineBreak < 0 ? description : description.left(lineBreak);
}

QString featSummary(const rules::FeatData& feat) {
  const QString label = contentText(rules::enumLabel(rules::jsonText(feat.category())));
  QStringList parts{feat.category() == rules::FeatCategory::epicBoon ? label : label + QStringLiteral(" feat")};
  // A minimum of 1 shuts nobody out, so it isn't shown; 4 gives "level 4+".
  if (feat.minimumLevel() > 1) parts << QStringLiteral("level %1+").arg(feat.minimumLevel());
  return parts.join(dot);
}

}  // namespace

QString entrySummary(const rules::ContentEntry& entry) {
  if (const auto* monster = entry.parsedAs<rules::MonsterData>()) return monsterSummary(*monster);
  if (const auto* condition = entry.parsedAs<rules::ConditionData>()) return conditionSummary(*condition);
  if (const auto* item = entry.parsedAs<rules::ItemData>()) return itemSummary(*item);
  if (const auto* spell = entry.parsedAs<rules::SpellData>()) return spellSummary(*spell);
  if (const auto* feat = entry.parsedAs<rules::FeatData>()) return featSummary(*feat);
  return contentText(rules::label(entry.kind()));
}

QString itemSummary(const rules::ItemData& item, bool properties) {
  const QString summary = contentText(item.summary());
  if (const std::optional<rules::Weapon>& weapon = item.weapon()) {
    QStringList parts{summary, contentText(weapon->damage()) + QLatin1Char(' ') + contentText(rules::label(weapon->damageType())).toLower()};
    if (properties && !weapon->properties().empty()) {
      QStringList labels;
      for (rules::WeaponProperty property : weapon->properties()) labels << contentText(rules::label(property));
      parts << labels.join(QStringLiteral(", "));
    }
    return parts.join(dot);
  }
  if (const std::optional<rules::ItemArmor>& armor = item.armor()) {
    return summary + QStringLiteral(" · AC ") + contentText(armor->armorClassLabel());
  }
  return summary;
}

QString spellSummary(const rules::SpellData& spell) {
  const QString school = contentText(rules::enumLabel(rules::jsonText(spell.school())));
  // Level 0 marks a cantrip, which puts the school first.
  if (spell.level() == 0) return school + QStringLiteral(" cantrip");
  return QStringLiteral("Level %1 ").arg(spell.level()) + school;
}

QString sourceChipText(const rules::ContentSummary& entry, const std::optional<QString>& ownerName) {
  if (entry.ownerId()) {
    QString name = ownerName.value_or(QString());
    // An empty given name counts as missing, so the entry's own name still gets its turn.
    if (name.isEmpty() && entry.ownerName()) name = contentText(*entry.ownerName());
    return name.isEmpty() ? QStringLiteral("Homebrew") : QStringLiteral("Homebrew · ") + name;
  }
  if (entry.source() == rules::ContentSource::custom) return QStringLiteral("Campaign");
  if (entry.publisher() && !entry.publisher()->empty()) return contentText(*entry.publisher());
  return QStringLiteral("SRD");
}

QString lowerFirst(const QString& value) {
  if (value.isEmpty()) return value;
  return value.left(1).toLower() + value.mid(1);
}

}  // namespace app
