#pragma once
// Remembered roll preferences, kept in memory for the container's life (never written, never disposed):
// one `RollSettings` per character for the sheet's rolls, and one per stat-block roll key for monster and
// companion rolls. The campaign's free-roll visibility is `rollVisibilityProvider` (dice_providers.h).
//
//   auto& settings = container.read(app::rollSettingsProvider(characterId).notifier());
//   settings.setMode(rules::RollMode::advantage);
//   const app::RollSettings& now = container.read(app::rollSettingsProvider(characterId));
//   ... build the d20 roll from now.mode() ...; settings.rolled();   // back to normal
//   container.read(app::statBlockRollSettingsProvider(app::playerRollsKey(tokenId)));
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/roll_edge.h"

namespace app {

// What `RollSettings::copyWith` changes; a field left empty keeps the current value.
struct RollSettingsChange {
  std::optional<rules::RollMode> mode{};
  std::optional<protocol::RollVisibility> visibility{};
  std::optional<QString> extraDamage{};
  std::optional<std::set<QString>> extras{};
  std::optional<std::map<QString, rules::DamageType>> extraTypes{};
};

// No value equality: each replacement is a change, so two settings are equal only when they are one and the
// same (copies of one value).
class RollSettings {
 public:
  explicit RollSettings(rules::RollMode mode = rules::RollMode::normal,
                        protocol::RollVisibility visibility = protocol::RollVisibility::public_, QString extraDamage = {},
                        std::set<QString> extras = {}, std::map<QString, rules::DamageType> extraTypes = {});

  // The mode of the next d20 roll; advantage and disadvantage last for one roll.
  rules::RollMode mode() const { return _fields->mode; }
  protocol::RollVisibility visibility() const { return _fields->visibility; }
  // A dice expression added to damage rolls; empty for none.
  const QString& extraDamage() const { return _fields->extraDamage; }
  // The names of the optional extra damage entries switched on.
  const std::set<QString>& extras() const { return _fields->extras; }
  // The damage type chosen for an extra damage entry, by its name.
  const std::map<QString, rules::DamageType>& extraTypes() const { return _fields->extraTypes; }

  RollSettings copyWith(RollSettingsChange change) const;

  bool isSameAs(const RollSettings& other) const { return _fields == other._fields; }
  friend bool operator==(const RollSettings& a, const RollSettings& b) { return a.isSameAs(b); }

 private:
  struct Fields {
    rules::RollMode mode;
    protocol::RollVisibility visibility;
    QString extraDamage;
    std::set<QString> extras;
    std::map<QString, rules::DamageType> extraTypes;
  };
  std::shared_ptr<const Fields> _fields;
};

class RollSettingsNotifier final : public platform::Notifier<RollSettings> {
 public:
  explicit RollSettingsNotifier(protocol::RollVisibility visibility = protocol::RollVisibility::public_)
      : _visibility(visibility) {}

  // Each of these four replaces the settings, even with equal content, and gives the new ones.
  const RollSettings& setMode(rules::RollMode mode);
  const RollSettings& setVisibility(protocol::RollVisibility visibility);
  const RollSettings& setExtra(const QString& name, bool on);
  const RollSettings& setExtraType(const QString& name, rules::DamageType type);
  // Nothing happens for the current text; any other text, even one that differs only by spaces, replaces it.
  void setExtraDamage(const QString& expression);
  // After a d20 roll: advantage or disadvantage goes back to normal; normal stays.
  void rolled();

 private:
  RollSettings build(platform::Ref&) override { return RollSettings(rules::RollMode::normal, _visibility); }
  const RollSettings& change(RollSettingsChange change);

  protocol::RollVisibility _visibility;
};

// "player:" and the id: the stat-block roll key of a player's own creature (its token's id, or a companion's
// id when it has no token on the scene).
QString playerRollsKey(const QString& id);

// One set per character id, starting visible to everyone.
extern const platform::NotifierFamily<RollSettingsNotifier, QString> rollSettingsProvider;
// One set per stat-block roll key: a player's key ("player:" first) starts visible to everyone, any other to
// the GMs only.
extern const platform::NotifierFamily<RollSettingsNotifier, QString> statBlockRollSettingsProvider;

}  // namespace app
