#pragma once
// What the service says of the user's account: how much they have uploaded ("api/me/storage") and what
// deleting the account would do ("api/me/deletion"), as read from its answers (account_providers.h fetches
// them).
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json.h"

namespace app {

struct CampaignStorage {
  QString name;
  std::int64_t bytes = 0;
  std::optional<std::int64_t> limitBytes;
  friend bool operator==(const CampaignStorage&, const CampaignStorage&) = default;
};

struct StorageUse {
  std::int64_t totalBytes = 0;
  std::vector<CampaignStorage> campaigns;  // in the service's order
  std::int64_t homebrewBytes = 0;

  // "totalBytes", "campaigns" (each {"campaignId", "name", "bytes", "limitBytes"?}) and "homebrewBytes"
  // required; a missing or mistyped key throws base::TypeError.
  static StorageUse fromJson(const base::Json& json);
  friend bool operator==(const StorageUse&, const StorageUse&) = default;
};

struct DeletionPreview {
  struct RunCampaign {
    QString name;
    std::int64_t players = 0;
    friend bool operator==(const RunCampaign&, const RunCampaign&) = default;
  };
  struct PassedCharacter {
    QString campaign;
    QString name;
    QString toGm;
    friend bool operator==(const PassedCharacter&, const PassedCharacter&) = default;
  };

  std::vector<RunCampaign> gmCampaigns;  // deleted for everyone
  std::vector<QString> memberCampaigns;  // left
  std::vector<PassedCharacter> charactersPassed;
  std::int64_t homebrewEntries = 0;
  std::vector<QString> characters;  // deleted
  std::int64_t uploadsBytes = 0;

  // "gmCampaigns" [{"name", "playerCount"}], "memberCampaigns" [{"name"}], "charactersPassed" [{"name",
  // "campaignName", "toGm"}], "homebrewEntries" and "uploadsBytes" required; "characters" a list of names
  // or absent.
  static DeletionPreview fromJson(const base::Json& json);
  friend bool operator==(const DeletionPreview&, const DeletionPreview&) = default;
};

}  // namespace app
