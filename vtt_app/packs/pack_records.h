#pragma once
// The records of the service's pack resource, read from its JSON; the app never writes them back. Each
// `fromJson` fails as a whole (base::TypeError, base::FormatError) on a missing required key, a value of
// another type, an unknown state or a malformed date. A problem nested under "error" (a failed pack or job)
// reads as an `ApiProblem` of status 400 when it is an object, and as none otherwise.
//
//   const PackSummary pack = PackSummary::fromJson(answer);
//   if (pack.state == PackState::failed && pack.error) show(packProblemText(*pack.error));
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"
#include "vtt_app/api/api_problem.h"

namespace app {

// Read from a string in any case of letters; the service sends "READY".
enum class PackState { uploading, checking, ready, failed };
enum class PackJobState { queued, running, succeeded, failed };

// A named rules entry: its kind from "kind", else from "type".
struct PackEntry {
  QString kind;
  QString name;
  static PackEntry fromJson(const base::Json& object);
  friend bool operator==(const PackEntry&, const PackEntry&) = default;
};

// A scene or extra that an import can bring in.
struct PackPart {
  QString id;
  QString type = QStringLiteral("scene");
  QString name;
  std::optional<QString> kind;  // a rules entry's content kind, "MONSTER"
  std::vector<QString> usedBy;  // scene ids that bring it with them
  std::vector<QString> assets;
  static PackPart fromJson(const base::Json& object);
  friend bool operator==(const PackPart&, const PackPart&) = default;
};

// A pack entry the campaign already has.
struct PackConflict {
  QString id;
  QString name;
  QString existing;
  QString existingFrom = QStringLiteral("CAMPAIGN");  // "CAMPAIGN", "HOMEBREW" or "SRD"
  std::vector<QString> usedBy;
  static PackConflict fromJson(const base::Json& object);
  friend bool operator==(const PackConflict&, const PackConflict&) = default;
};

// Something the campaign changed since an earlier import.
struct PackEdited {
  QString id;
  QString type;
  QString name;
  std::optional<QString> scene;
  static PackEdited fromJson(const base::Json& object);
  friend bool operator==(const PackEdited&, const PackEdited&) = default;
};

// An earlier import of the same pack into the campaign.
struct PackEdition {
  QString importId;
  std::int64_t version = 1;
  std::optional<base::Timestamp> importedAt;
  bool downgrade = false;
  bool same = false;
  std::int64_t updated = 0;
  std::int64_t added = 0;
  std::vector<PackEdited> edited;
  std::vector<PackEntry> dropped;
  static PackEdition fromJson(const base::Json& object);
  friend bool operator==(const PackEdition&, const PackEdition&) = default;
};

// How a pack lands in one campaign.
struct PackInto {
  std::vector<PackPart> scenes;
  std::vector<PackPart> extras;
  std::vector<PackConflict> conflicts;
  std::set<QString> existingAssets;
  std::vector<PackEdition> editions;
  static PackInto fromJson(const base::Json& object);
  friend bool operator==(const PackInto&, const PackInto&) = default;
};

// What the service found in a pack.
struct PackPreview {
  QString summary;
  bool verified = false;
  std::vector<QString> scenes;
  bool book = false;
  std::map<QString, std::int64_t> counts;
  std::vector<PackEntry> nonSrd;
  std::vector<PackEntry> changedSrd;
  std::optional<PackInto> into;
  static PackPreview fromJson(const base::Json& object);
  friend bool operator==(const PackPreview&, const PackPreview&) = default;
};

// One pack in the user's library.
struct PackSummary {
  QString id;
  QString name;
  std::int64_t bytes = 0;
  PackState state = PackState::ready;
  std::optional<std::int64_t> version;
  std::optional<base::Timestamp> createdAt;
  std::optional<ApiProblem> error;
  bool shareBlocked = false;
  std::optional<PackPreview> preview;
  static PackSummary fromJson(const base::Json& object);
  friend bool operator==(const PackSummary&, const PackSummary&) = default;
};

// The service's answer to a declared upload: the pack made for it and where its bytes go.
struct PackUpload {
  PackSummary pack;
  QByteArray method = "PUT";
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // as given, in order
  static PackUpload fromJson(const base::Json& object);
  friend bool operator==(const PackUpload&, const PackUpload&) = default;
};

// An item a job refused, with the reason.
struct PackRefused {
  QString name;
  QString detail;
  friend bool operator==(const PackRefused&, const PackRefused&) = default;
};

// One service job: checking an upload, exporting, importing, creating a campaign.
struct PackJob {
  QString id;
  PackJobState state = PackJobState::queued;
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::optional<QString> label;
  std::optional<ApiProblem> error;
  std::optional<QString> packId;      // the pack an export made
  std::optional<QString> campaignId;  // the campaign a creation or import wrote to
  std::vector<PackRefused> refused;
  std::vector<PackEntry> dropped;

  bool ended() const { return state == PackJobState::succeeded || state == PackJobState::failed; }
  static PackJob fromJson(const base::Json& object);
  friend bool operator==(const PackJob&, const PackJob&) = default;
};

// What an import does with a pack entry the campaign already has.
enum class ConflictChoice { keepCampaign, importNew, skip };

// "KEEP_CAMPAIGN", "IMPORT_NEW", "SKIP".
QString conflictChoiceWire(ConflictChoice choice);

// The problem of a failed pack or job: an object under "error" as status 400 with its "code" (default
// "ERROR") and "detail" (default empty); anything else is none. A "code" or "detail" that is not text throws
// base::TypeError, as the records' other fields do.
std::optional<ApiProblem> packProblemIn(const base::Json& object);

}  // namespace app
