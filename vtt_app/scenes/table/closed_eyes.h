#pragma once
// Which of a player's own vision eyes (a character's or companion's sight) the player has closed, kept per
// campaign and user in the table settings and handed to the game's vision as its closed eyes. A player never
// sees through no eye at all: when every shown eye is closed, all of them count as open.
//
//   ClosedEyes eyes("c1", game.settings(), "u1");
//   game.setClosedEyes(&eyes.value());
//   if (eyes.canClose("c-hero", shown)) eyes.set("c-hero", shown, own, /*open=*/false);
//
// The settings outlive it; everything runs on the UI thread.
#include <QString>
#include <optional>
#include <set>
#include <string>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "vtt_app/tabletop/settings/table_settings.h"

namespace app {

class ClosedEyes {
 public:
  using Ids = std::set<std::string>;

  // Reads the stored value and follows the settings from now on.
  ClosedEyes(const QString& campaignId, TableSettings& settings, const std::optional<std::string>& userId);
  ClosedEyes(const ClosedEyes&) = delete;
  ClosedEyes& operator=(const ClosedEyes&) = delete;

  // "vision.closedEyes.<campaign>.<user>"; an empty user id stands for none.
  static QString key(const QString& campaignId, const std::optional<std::string>& userId);

  const platform::ObservableValue<Ids>& value() const { return _value; }
  // The shown ids that are closed; none when that would be every one of them.
  Ids closedAmong(const Ids& shown) const;
  bool canClose(const std::string& id, const Ids& shown) const;
  // Opens or closes `id` among the shown eyes; eyes of `own` that are closed but not shown stay closed.
  void set(const std::string& id, const Ids& shown, const Ids& own, bool open);
  void dispose();

 private:
  Ids read() const;
  void recall();

  TableSettings& _settings;
  QString _key;
  platform::ObservableValue<Ids> _value{{}};
  platform::Subscription _settingsListening;
};

}  // namespace app
