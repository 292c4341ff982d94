/*
 * Keeps roll preferences as an immutable value and changes them by building a whole new one. The
 * setters and `rolled` go through `change`, which copies the current state with the given fields
 * replaced, hands it to `setState` and returns the state now held. The two providers create the
 * same notifier and differ in the visibility it starts with.
 */
#include "vtt_app/dice/roll_settings.h"

#include <utility>

namespace app {

RollSettings::RollSettings(rules::RollMode mode, protocol::RollVisibility visibility, QString extraDamage,
                           std::set<QString> extras, std::map<QString, rules::DamageType> extraTypes)
    : _fields(std::make_shared<const Fields>(
          Fields{mode, visibility, std::move(extraDamage), std::move(extras), std::move(extraTypes)})) {}

RollSettings RollSettings::copyWith(RollSettingsChange change) const {
  // An empty optional keeps the current value, while a set one holding an empty text or collection
  // clears it: `extraDamage = ""` removes the extra damage.
  return RollSettings(change.mode.value_or(mode()), change.visibility.value_or(visibility()),
                      change.extraDamage ? std::move(*change.extraDamage) : extraDamage(),
                      change.extras ? std::move(*change.extras) : extras(),
                      change.extraTypes ? std::move(*change.extraTypes) : extraTypes());
}

const RollSettings& RollSettingsNotifier::change(RollSettingsChange change) {
  setState(state().copyWith(std::move(change)));
  return state();
}

const RollSettings& RollSettingsNotifier::setMode(rules::RollMode mode) { return change({.mode = mode}); }

const RollSettings& RollSettingsNotifier::setVisibility(protocol::RollVisibility visibility) {
  return change({.visibility = visibility});
}

const RollSettings& RollSettingsNotifier::setExtra(const QString& name, bool on) {
  std::set<QString> extras = state().extras();
  if (on) {
    extras.insert(name);
  } else {
    extras.erase(name);
  }
  return change({.extras = std::move(extras)});
}

const RollSettings& RollSettingsNotifier::setExtraType(const QString& name, rules::DamageType type) {
  std::map<QString, rules::DamageType> types = state().extraTypes();
  // A plain insert would keep the type chosen earlier for this name.
  types.insert_or_assign(name, type);
  return change({.extraTypes = std::move(types)});
}

void RollSettingsNotifier::setExtraDamage(const QString& expression) {
  // Without this return the same text would still build new settings, which never equal the old
  // ones.
  if (expression == state().extraDamage()) return;
  change({.extraDamage = expression});
}

void RollSettingsNotifier::rolled() {
  if (state().mode() != rules::RollMode::normal) change({.mode = rules::RollMode::normal});
}

QString playerRollsKey(const QString& id) { return QStringLiteral("player:") + id; }

const platform::NotifierFamily<RollSettingsNotifier, QString> rollSettingsProvider{
    [](const QString&) { return std::make_shared<RollSettingsNotifier>(); }};

const platform::NotifierFamily<RollSettingsNotifier, QString> statBlockRollSettingsProvider{[](const QString& key) {
  // The prefix counts only at the start and in lower case.
  return std::make_shared<RollSettingsNotifier>(key.startsWith(QLatin1String("player:"))
                                                    ? protocol::RollVisibility::public_
                                                    : protocol::RollVisibility::gm);
}};

}  // namespace app
