#pragma once
// The grants the user gave AI assistants: which assistant, what kinds of work it may do (its scopes) and
// in which of the user's campaigns it may build, as "api/mcp/grants" answers them. A grant holds no token
// of any kind: the service keeps the credentials, and keys a record does not name are dropped when read.
//
//   app::Connections all = app::Connections::fromJson(answer);
//   app::Connection more = all.grants()[0].withScope(QStringLiteral("book"), true);
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"

namespace app {

// A scope the app offers a switch for, in the order shown: the switch's label, and the phrase that tells
// assistive technology what it does ("<client name> may <phrase>").
struct AssistantScope {
  const char* scope;
  const char* label;
  const char* phrase;
};

// "scenes", "book", "library": the only scopes there are. Any other text the service sends is no grant of
// anything this app knows; it is kept apart (`unknownScopes`), shown as unknown and never sent back.
const std::array<AssistantScope, 3>& assistantScopes();
bool isAssistantScope(const QString& scope);

class Connection {
 public:
  // "id", "clientName" and "createdAt" required; "clientHost" optional; "lastUsedAt" a time when it is a
  // text, else none; "scopes" a list of texts, {"scenes"} when missing or null; "campaignIds" a list of
  // texts. A missing or mistyped key throws base::TypeError, a time that is no ISO-8601 base::FormatError.
  // Repeated members of a set are kept once, at their first place; scopes that are no assistant scope go
  // to `unknownScopes`.
  static Connection fromJson(const base::Json& json);

  const QString& id() const { return _id; }
  const QString& clientName() const { return _clientName; }
  const std::optional<QString>& clientHost() const { return _clientHost; }
  base::Timestamp createdAt() const { return _createdAt; }
  const std::optional<base::Timestamp>& lastUsedAt() const { return _lastUsedAt; }
  // Both sets keep the order in which their members were read or added.
  // The known scopes granted; only these are sent back.
  const std::vector<QString>& scopes() const { return _scopes; }
  // What the service sent as scopes that this app does not know, in order: none of them is granted here.
  const std::vector<QString>& unknownScopes() const { return _unknownScopes; }
  const std::vector<QString>& campaignIds() const { return _campaignIds; }
  bool hasScope(const QString& scope) const;
  bool coversCampaign(const QString& campaignId) const;

  // A copy with the value added at the end of its set (on; one already there keeps its place) or taken out;
  // a scope that is no assistant scope leaves the copy as it was.
  Connection withScope(const QString& scope, bool on) const;
  Connection withCampaign(const QString& campaignId, bool on) const;

  friend bool operator==(const Connection&, const Connection&) = default;

 private:
  Connection() = default;
  static std::vector<QString> _toggled(const std::vector<QString>& set, const QString& value, bool on);
  Connection _with(std::vector<QString> scopes, std::vector<QString> campaignIds) const;

  QString _id;
  QString _clientName;
  std::optional<QString> _clientHost;
  base::Timestamp _createdAt;
  std::optional<base::Timestamp> _lastUsedAt;
  std::vector<QString> _scopes;
  std::vector<QString> _unknownScopes;
  std::vector<QString> _campaignIds;
};

// A campaign of the user's that a grant may cover.
struct ConnectionCampaign {
  QString id;
  QString name;
  friend bool operator==(const ConnectionCampaign&, const ConnectionCampaign&) = default;
};

class Connections {
 public:
  Connections(std::vector<Connection> grants, std::vector<ConnectionCampaign> campaigns)
      : _grants(std::move(grants)), _campaigns(std::move(campaigns)) {}

  // {"grants": [...], "campaigns": [{"id", "name"}...]}, both required, in the service's order.
  static Connections fromJson(const base::Json& json);

  const std::vector<Connection>& grants() const { return _grants; }
  const std::vector<ConnectionCampaign>& campaigns() const { return _campaigns; }
  // The grant of that id, or null.
  const Connection* grant(const QString& id) const;

  Connections withGrants(std::vector<Connection> grants) const { return Connections(std::move(grants), _campaigns); }

  friend bool operator==(const Connections&, const Connections&) = default;

 private:
  std::vector<Connection> _grants;
  std::vector<ConnectionCampaign> _campaigns;
};

}  // namespace app
