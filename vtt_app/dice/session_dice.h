#pragma once
// Rolls over a campaign's realtime session. The service rolls every die: `roll` sends "DICE_ROLL" and gives
// the `DiceRoll` the service made, and `rolls` emits each roll the service announces to this user
// ("DICE_ROLLED", a direct envelope, so nothing missed while offline is replayed: the roll history reads its
// stored rolls again on `wentLive`). A SessionDice keeps nothing but the session, so one may be made per
// roll.
//
//   app::SessionDice dice(session);
//   protocol::DiceRoll roll = co_await dice.roll("1d20+5", protocol::RollVisibility::gm);
//
// Rolls go through the session's client, not `CampaignSession::command`: they publish no session notice;
// the caller shows the failure.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "vtt_app/realtime/campaign_session.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

// A live source of a campaign's announced rolls.
class DiceFeed : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void rolls(const protocol::DiceRoll& roll);
  // Each time the campaign's realtime connection becomes live.
  void wentLive();
};

class SessionDice final : public DiceFeed {
  Q_OBJECT

 public:
  // "No answer from the server; if the roll was made, it will show in the history"
  static const std::string unknownDetail;

  // Throws base::ArgumentError for a null session.
  explicit SessionDice(std::shared_ptr<CampaignSession> session);

  // The roll as the service made it. Fails with a protocol::Problem: the service's rejection, "NOT_CONNECTED"
  // at once while not live (nothing is sent), or "UNKNOWN" when the answer never came or had no roll; a
  // reader error when the answer does not read. Never retried.
  QCoro::Task<protocol::DiceRoll> roll(QString expression, protocol::RollVisibility visibility,
                                       std::optional<protocol::RollLabel> label = std::nullopt);

 private:
  std::shared_ptr<CampaignSession> _session;
};

}  // namespace app
