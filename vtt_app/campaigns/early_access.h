#pragma once
// The user's standing for creating campaigns: whether it needs early access, whether that was granted, and
// the user's own request for it. Readers follow the rules of campaign.h. `earlyAccessProvider` reads it
// from the account record ("api/me"); `requestEarlyAccess` asks for it with a note about the user's group.
//
//   container.invalidate(app::earlyAccessProvider);   // before a read that must be fresh
//   EarlyAccess now = co_await app::requestEarlyAccess(container.read(app::apiClientProvider), note);
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/campaigns/record_time.h"

namespace app {

enum class AccessRequestState { pending, granted, denied };

// "AccessRequestState.pending".
QString toString(AccessRequestState state);

class AccessRequest {
 public:
  AccessRequest(AccessRequestState state, std::optional<QString> note, RecordTime requestedAt)
      : _state(state), _note(std::move(note)), _requestedAt(requestedAt) {}
  // "state" matched without regard to case; "requestedAt" kept as local time.
  static AccessRequest fromJson(const base::Json& object);

  AccessRequestState state() const { return _state; }
  const std::optional<QString>& note() const { return _note; }
  const RecordTime& requestedAt() const { return _requestedAt; }

  friend bool operator==(const AccessRequest&, const AccessRequest&) = default;

 private:
  AccessRequestState _state;
  std::optional<QString> _note;
  RecordTime _requestedAt;
};

class EarlyAccess {
 public:
  EarlyAccess() = default;  // not required, not granted, no request
  EarlyAccess(bool required, bool granted, std::optional<AccessRequest> request)
      : _required(required), _granted(granted), _request(std::move(request)) {}
  // None or null gives the default standing; "request" is read only when it holds an object.
  static EarlyAccess fromJson(const base::Json* object);

  bool required() const { return _required; }
  bool granted() const { return _granted; }
  const std::optional<AccessRequest>& request() const { return _request; }

  friend bool operator==(const EarlyAccess&, const EarlyAccess&) = default;

 private:
  bool _required = false;
  bool _granted = false;
  std::optional<AccessRequest> _request;
};

// The longest note sent; a longer one is cut here whatever the field allowed.
inline constexpr int accessNoteLimit = 500;

class ApiClient;

// The signed-in user's standing, from GET "api/me": its "earlyAccess" object, absent or null meaning not
// required; any other value fails the read.
extern const platform::AsyncProvider<EarlyAccess> earlyAccessProvider;

// POST "api/me/access-request" with {"note": the trimmed note (at most `accessNoteLimit` characters), or
// null when nothing is left}; the answer is the new standing. Errors of the client propagate.
QCoro::Task<EarlyAccess> requestEarlyAccess(std::shared_ptr<const ApiClient> client, QString note);

// "3 Feb", "25 Dec": the day without a leading zero and the English month, no year.
QString shortDate(QDate date);

}  // namespace app
