#include "vtt_app/settings_page/account_records.h"

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"

namespace app {

namespace {

QString accountText(const base::Json& json, std::string_view key) { return QString::fromStdString(base::readString(json, key)); }

}  // namespace

StorageUse StorageUse::fromJson(const base::Json& json) {
  base::requireObject(json, "storage");
  StorageUse use;
  use.totalBytes = base::readInt(json, "totalBytes");
  use.campaigns = base::readRequiredRecords(json, "campaigns", [](const base::Json& entry) {
    (void)base::readString(entry, "campaignId");
    return CampaignStorage{accountText(entry, "name"), base::readInt(entry, "bytes"), base::readOptionalInt(entry, "limitBytes")};
  });
  use.homebrewBytes = base::readInt(json, "homebrewBytes");
  return use;
}

DeletionPreview DeletionPreview::fromJson(const base::Json& json) {
  base::requireObject(json, "deletion preview");
  DeletionPreview preview;
  preview.gmCampaigns = base::readRequiredRecords(json, "gmCampaigns", [](const base::Json& entry) {
    return RunCampaign{accountText(entry, "name"), base::readInt(entry, "playerCount")};
  });
  preview.memberCampaigns =
      base::readRequiredRecords(json, "memberCampaigns", [](const base::Json& entry) { return accountText(entry, "name"); });
  preview.charactersPassed = base::readRequiredRecords(json, "charactersPassed", [](const base::Json& entry) {
    return PassedCharacter{accountText(entry, "campaignName"), accountText(entry, "name"), accountText(entry, "toGm")};
  });
  preview.homebrewEntries = base::readInt(json, "homebrewEntries");
  for (const std::string& name : base::readStrings(json, "characters")) preview.characters.push_back(QString::fromStdString(name));
  preview.uploadsBytes = base::readInt(json, "uploadsBytes");
  return preview;
}

}  // namespace app
