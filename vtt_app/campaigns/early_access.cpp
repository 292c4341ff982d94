/*
 * Reads the user's early access standing, with the access request it may contain, and sends a new
 * request with an optional note. The provider takes the standing from the account record, while
 * requestEarlyAccess takes it from the answer to its own post; both go through
 * EarlyAccess::fromJson. Sending a request hands the new standing to the caller and does not
 * itself update the provider.
 */
#include "vtt_app/campaigns/early_access.h"

#include <string>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

QString toString(AccessRequestState state) {
  switch (state) {
    case AccessRequestState::pending:
      return QStringLiteral("AccessRequestState.pending");
    case AccessRequestState::granted:
      return QStringLiteral("AccessRequestState.granted");
    case AccessRequestState::denied:
      return QStringLiteral("AccessRequestState.denied");
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new state is not handled.
  return {};
}

AccessRequest AccessRequest::fromJson(const base::Json& object) {
  record_fields::object(object, "An access request");
  const QString text = record_fields::text(object, "state");
  // Matching ignores case through this lowered copy; the original text is kept for the error
  // message.
  const QString word = text.toLower();
  AccessRequestState state;
  if (word == QLatin1String("pending")) {
    state = AccessRequestState::pending;
  } else if (word == QLatin1String("granted")) {
    state = AccessRequestState::granted;
  } else if (word == QLatin1String("denied")) {
    state = AccessRequestState::denied;
  } else {
    throw base::FormatError("Unknown access request state: " + text.toStdString());
  }
  std::optional<QString> note = record_fields::optionalText(object, "note");
  // Changes the kind to local and keeps the instant. This matters when comparing, because a UTC
  // time of the same instant is not equal.
  return AccessRequest(state, std::move(note), RecordTime::read(object, "requestedAt").toLocal());
}

EarlyAccess EarlyAccess::fromJson(const base::Json* object) {
  if (!object || object->is_null()) return EarlyAccess();
  record_fields::object(*object, "The early access standing");
  const bool required = record_fields::flag(*object, "required");
  const bool granted = record_fields::flag(*object, "granted");
  std::optional<AccessRequest> request;
  // A request that is missing or no object is left out, but an object with an unknown state still
  // throws and fails the whole standing.
  if (const auto found = object->find("request"); found != object->end() && found->is_object()) {
    request = AccessRequest::fromJson(*found);
  }
  return EarlyAccess(required, granted, std::move(request));
}

const platform::AsyncProvider<EarlyAccess> earlyAccessProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<EarlyAccess> {
      // The client is watched before the first co_await and held by shared pointer, so it stays
      // alive while the request is in flight.
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      const base::Json account = co_await api->get(QStringLiteral("api/me"));
      record_fields::object(account, "The account record");
      const auto found = account.find("earlyAccess");
      if (found == account.end()) co_return EarlyAccess();
      co_return EarlyAccess::fromJson(&*found);
    }};

QCoro::Task<EarlyAccess> requestEarlyAccess(std::shared_ptr<const ApiClient> client, QString note) {
  // The second trim is needed because the cut can leave a space at the end. With a limit of 5,
  // "abcd efg" would be cut to "abcd " and sent as "abcd".
  const QString trimmed = note.trimmed().left(accessNoteLimit).trimmed();
  // A blank note is sent as null, not as an empty text.
  base::Json body = {{"note", nullptr}};
  if (!trimmed.isEmpty()) body["note"] = trimmed.toStdString();
  const base::Json answer = co_await client->post(QStringLiteral("api/me/access-request"), std::move(body));
  record_fields::object(answer, "The early access standing");
  co_return EarlyAccess::fromJson(&answer);
}

QString shortDate(QDate date) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An invalid date has month 0, which would index before the start of the table.
  if (!date.isValid()) return {};
  return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(months[date.month() - 1]);
}

}  // namespace app
