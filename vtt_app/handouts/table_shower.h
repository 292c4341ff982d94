#pragma once
// Puts one picture on every player's table in place of the map (a handout's, a book image block's or an
// uploaded table picture's) and takes it down again, for the GM. The service decides what is on the table:
// a show changes nothing here until its "TABLE_SHOWN" event arrives; a take-down clears the picture at once
// and a failure brings it back. Both are sent quietly and tell their outcome in a toast over the asking view.
//
//   TableShower shower(session, [&](const protocol::ChatMessage& m) { chat.add(m); },
//                      [&](const QString& id) { handouts.markShown(id, true); });
//   std::optional<QString> problem = co_await shower.show(this, {TableSourceKind::handout, id}, "Letter");
//   co_await shower.takeDown(this);
//
// When the asking view has gone by the time the outcome comes, nothing more happens. UI thread only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "vtt_protocol/chat_message.h"
#include "vtt_protocol/table_show.h"

class QWidget;

namespace app {

class CampaignSession;

class TableShower {
 public:
  using MessageSink = std::function<void(const protocol::ChatMessage& message)>;
  using HandoutSink = std::function<void(const QString& handoutId)>;

  // `onHandoutShown` is told of a handout whose picture went on the table with a chat card, so the
  // handout lists mark it shown without asking the service.
  TableShower(std::shared_ptr<CampaignSession> session, MessageSink onMessage, HandoutSink onHandoutShown);

  // None once the service has taken it; else the problem in one line, also toasted unless `toastProblems`
  // is false. Callers name a handout by its title ("Untitled handout" when empty), a table picture by its
  // name. Never fails.
  QCoro::Task<std::optional<QString>> show(QWidget* context, protocol::TableSourceDto source, QString title,
                                           bool toastProblems = true) const;
  // Never fails.
  QCoro::Task<> takeDown(QWidget* context) const;
  // What the session's state shows on the table now, pending take-downs included.
  std::optional<protocol::OnTableDto> onTable() const;
  // The campaign's session, whose state a view follows to see what goes on and off the table.
  const std::shared_ptr<CampaignSession>& session() const { return _session; }

 private:
  std::shared_ptr<CampaignSession> _session;
  MessageSink _onMessage;
  HandoutSink _onHandoutShown;
};

}  // namespace app
