/*
 * Turns the service's JSON answer about grants into value objects and derives changed copies of
 * them. Connections::fromJson reads both lists and hands each grant to Connection::fromJson, which
 * sorts the scopes into known and unknown by the table below. The with... methods leave the object
 * they are called on as it was and return a new one.
 */
#include "vtt_app/connections/connection.h"

#include <algorithm>

#include "base/json_read.h"

namespace app {

namespace {

// isAssistantScope tests against this table, so it also decides which scopes read from JSON count
// as known. The array size is repeated in the return type of assistantScopes() and must change
// with it.
constexpr std::array<AssistantScope, 3> kAssistantScopes{{
    {"scenes", "Build scenes", "build scenes"},
    {"book", "Write your Adventure Book", "write your Adventure Book"},
    {"library", "Homebrew and characters", "work on your homebrew and characters"},
}};

QString connectionText(const base::Json& json, std::string_view key) {
  return QString::fromStdString(base::readString(json, key));
}

// A list of texts as a set: the first of each member kept, in order. The list itself is required.
std::vector<QString> connectionSet(const base::Json& json, std::string_view key) {
  // Called only for its check: the result is dropped, and the members are read below.
  base::readArray(json, key);
  std::vector<QString> set;
  for (const std::string& member : base::readStrings(json, key)) {
    QString text = QString::fromStdString(member);
    if (std::find(set.begin(), set.end(), text) == set.end()) set.push_back(std::move(text));
  }
  return set;
}

}  // namespace

const std::array<AssistantScope, 3>& assistantScopes() { return kAssistantScopes; }

bool isAssistantScope(const QString& scope) {
  // The match is exact and case-sensitive: "Book" is not "book".
  return std::any_of(kAssistantScopes.begin(), kAssistantScopes.end(),
                     [&](const AssistantScope& known) { return scope == QLatin1String(known.scope); });
}

Connection Connection::fromJson(const base::Json& json) {
  base::requireObject(json, "grant");
  Connection grant;
  grant._id = connectionText(json, "id");
  grant._clientName = connectionText(json, "clientName");
  if (const std::optional<std::string> host = base::readOptionalString(json, "clientHost")) {
    grant._clientHost = QString::fromStdString(*host);
  }
  grant._createdAt = base::readTimestamp(json, "createdAt");
  // A null or a number here means no last use, but a text that is no time still throws.
  if (json.contains("lastUsedAt") && json["lastUsedAt"].is_string()) {
    grant._lastUsedAt = base::readTimestamp(json, "lastUsedAt");
  }
  // Only a missing or null list falls back to {"scenes"}; an empty list stays empty and grants no
  // scope.
  const std::vector<QString> scopes =
      base::has(json, "scopes") ? connectionSet(json, "scopes") : std::vector<QString>{QStringLiteral("scenes")};
  // Splits without reordering: book, scenes, paint gives scopes book, scenes and unknown scopes
  // paint.
  for (const QString& scope : scopes) (isAssistantScope(scope) ? grant._scopes : grant._unknownScopes).push_back(scope);
  grant._campaignIds = connectionSet(json, "campaignIds");
  return grant;
}

bool Connection::hasScope(const QString& scope) const {
  return std::find(_scopes.begin(), _scopes.end(), scope) != _scopes.end();
}

bool Connection::coversCampaign(const QString& campaignId) const {
  return std::find(_campaignIds.begin(), _campaignIds.end(), campaignId) != _campaignIds.end();
}

// Switching on a member already there, or off one that is absent, returns an equal set. Erasing
// one match is enough because fromJson has already dropped repeats.
std::vector<QString> Connection::_toggled(const std::vector<QString>& set, const QString& value, bool on) {
  std::vector<QString> next = set;
  const auto found = std::find(next.begin(), next.end(), value);
  if (on && found == next.end()) next.push_back(value);
  if (!on && found != next.end()) next.erase(found);
  return next;
}

// Starting from a full copy carries over the id, client, times and unknown scopes.
Connection Connection::_with(std::vector<QString> scopes, std::vector<QString> campaignIds) const {
  Connection copy = *this;
  copy._scopes = std::move(scopes);
  copy._campaignIds = std::move(campaignIds);
  return copy;
}

Connection Connection::withScope(const QString& scope, bool on) const {
  // Without this check an unknown text could enter _scopes, which holds known scopes only.
  if (!isAssistantScope(scope)) return *this;
  return _with(_toggled(_scopes, scope, on), _campaignIds);
}

Connection Connection::withCampaign(const QString& campaignId, bool on) const {
  return _with(_scopes, _toggled(_campaignIds, campaignId, on));
}

Connections Connections::fromJson(const base::Json& json) {
  base::requireObject(json, "grants");
  // Both lists are checked before either is read, so a missing "campaigns" fails before any grant
  // is parsed. One bad grant fails the whole read.
  base::readArray(json, "grants");
  base::readArray(json, "campaigns");
  std::vector<Connection> grants = base::readList(
      json, "grants", [](const base::Json& grant, std::string_view) { return Connection::fromJson(grant); });
  std::vector<ConnectionCampaign> campaigns =
      base::readList(json, "campaigns", [](const base::Json& campaign, std::string_view) {
    base::requireObject(campaign, "campaign");
    return ConnectionCampaign{connectionText(campaign, "id"), connectionText(campaign, "name")};
  });
  return Connections(std::move(grants), std::move(campaigns));
}

// The pointer refers into _grants, so it must not outlive this object or an assignment to it. If
// ids repeat, the first grant wins.
const Connection* Connections::grant(const QString& id) const {
  for (const Connection& connection : _grants) {
    if (connection.id() == id) return &connection;
  }
  return nullptr;
}

}  // namespace app
