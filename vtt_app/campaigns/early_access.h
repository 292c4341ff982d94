#pragma once
// The user's standing for creating campaigns: whether it needs early access, whether that was granted, and
// the user's own request for it. Readers follow the rules of campaign.h.
#include <QString>
#include <optional>

#include "base/json.h"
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

}  // namespace app
