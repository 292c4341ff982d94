// The pictures an Adventure Pack of the local service carries: the files of every asset its scenes,
// tokens, handouts, table pictures and book use, under "assets/<asset id>/<path>" in the archive with their
// records in the document's "assets"; and their copies in a campaign that a Pack is brought into, each
// under a new id of the campaign.
#include <QUuid>
#include <algorithm>
#include <functional>

#include "server/local_pack_archive.h"
#include "server/local_service.h"

namespace server {

// Appends one record per asset to `records` and puts its bytes in `files` under
// "assets/<id>/<path>". The record lists its paths without that prefix, and copyPackPicture builds
// the same key again from id and path, so both must change together. Ids that are unknown or whose
// asset is not complete are skipped without an error.
void LocalService::packPictures(const std::vector<std::string>& assetIds, base::Json& records,
                                std::map<QString, QByteArray>& files) const {
  std::set<std::string> packed;
  for (const std::string& id : assetIds) {
    // Scenes, tokens and handouts may name the same asset; a repeated id would give a second
    // record for it.
    if (!packed.insert(id).second) continue;
    const auto asset = std::find_if(_assets.begin(), _assets.end(),
                                    [&](const auto& each) { return each.first.toStdString() == id; });
    if (asset == _assets.end() || !asset->second.complete) continue;
    base::Json paths = base::Json::array();
    for (const auto& [path, bytes] : asset->second.files) {
      files[QStringLiteral("assets/") + asset->first + QLatin1Char('/') + path] = bytes;
      paths.push_back(path.toStdString());
    }
    records.push_back({{"id", id},
                       {"kind", asset->second.kind},
                       {"name", asset->second.name},
                       {"width", asset->second.width},
                       {"height", asset->second.height},
                       {"files", paths}});
  }
}

// Returns the new asset's id as a JSON string, or null when the picture can't be brought in. The
// asset is built in a local value and stored at the end, so a null return leaves `_assets` and
// `copied` as they were.
base::Json LocalService::copyPackPicture(const QString& campaignId, const base::Json& packAssetId,
                                         const LocalPackContents& contents, std::map<std::string, std::string>& copied,
                                         const QString& uploader) {
  if (!packAssetId.is_string()) return nullptr;
  const std::string from = packAssetId.get<std::string>();
  // A picture used in several places of the Pack is copied once, and later uses get the id made
  // the first time.
  if (const auto done = copied.find(from); done != copied.end()) return done->second;
  const base::Json& records = contents.document.value("assets", base::Json::array());
  const auto record = std::find_if(records.begin(), records.end(), [&](const base::Json& each) {
    return each.is_object() && each.value("id", std::string()) == from;
  });
  if (record == records.end() || !record->value("files", base::Json()).is_array()) return nullptr;
  const std::string kind = record->value("kind", std::string());
  if (kind != "MAP" && kind != "TOKEN" && kind != "HANDOUT" && kind != "COVER") return nullptr;
  StoredAsset asset{.scope = QStringLiteral("campaign:") + campaignId, .kind = kind,
                    .name = record->value("name", base::Json(nullptr)), .width = record->value("width", base::Json(nullptr)),
                    .height = record->value("height", base::Json(nullptr)), .uploader = uploader};
  for (const base::Json& path : (*record)["files"]) {
    if (!path.is_string()) return nullptr;
    const QString name = QString::fromStdString(path.get<std::string>());
    // The key must match the one packPictures writes: for id "a1" and path "full.png" it is
    // "assets/a1/full.png".
    const auto file = contents.files.find(QStringLiteral("assets/") + QString::fromStdString(from) + QLatin1Char('/') + name);
    // A picture whose files are not all there is left out whole.
    if (!localPackEntryNameSafe(name) || file == contents.files.end()) return nullptr;
    asset.files[name] = file->second;
    // The Pack's records hold no media type, so each file is declared as plain bytes with its real
    // length.
    asset.declared[name] = {"application/octet-stream", file->second.size()};
  }
  asset.signature = QUuid::createUuid().toString(QUuid::Id128);
  // packPictures passes over assets that are not complete, so without this the copy would be
  // missing from a Pack made of this campaign.
  asset.complete = true;
  const QString id = QStringLiteral("asset-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  _assets.emplace_back(id, std::move(asset));
  copied[from] = id.toStdString();
  return id.toStdString();
}

// Overwrites the defaults of localPackScene with the Pack's settings; when `sceneData` has no
// "scene" object the record is left untouched.
void localPackSceneSettings(base::Json& record, const base::Json& sceneData,
                            const std::function<base::Json(const base::Json&)>& picture) {
  const base::Json settings = sceneData.is_object() ? sceneData.value("scene", base::Json()) : base::Json();
  if (!settings.is_object()) return;
  // Size and grid are taken together or not at all. With a width of 1400 but no grid object, the
  // scene keeps its default 2800 by 2100 and 70-unit cells.
  if (settings.value("width", base::Json()).is_number() && settings.value("height", base::Json()).is_number() &&
      settings.value("grid", base::Json()).is_object()) {
    record["width"] = settings["width"];
    record["height"] = settings["height"];
    record["grid"] = settings["grid"];
  }
  // The Pack's id means nothing in the campaign, so the copy's id replaces it, or null when there
  // is no copy.
  record["mapAssetId"] = picture(settings.value("mapAssetId", base::Json(nullptr)));
}

// Returns false when the document has no "bookData" object, which lets campaignFromPack fall back
// to writePackBook. Missing or mistyped lists count as empty.
bool LocalService::bookFromPack(const QString& campaignId, const base::Json& document,
                                const std::function<base::Json(const base::Json&)>& picture) {
  const base::Json book = document.is_object() ? document.value("bookData", base::Json()) : base::Json();
  if (!book.is_object()) return false;
  const auto listOf = [&book](const char* key) {
    return book.contains(key) && book[key].is_array() ? book[key] : base::Json::array();
  };
  base::Json blocks = listOf("blocks");
  for (base::Json& block : blocks) {
    // Picture blocks are pointed at the campaign's copies; a picture that can't be copied leaves a
    // null id and the block stays. The nodes go over unchanged, and the book starts without pins.
    if (block.is_object() && block.value("body", base::Json()).is_object() && block["body"].contains("assetId"))
      block["body"]["assetId"] = picture(block["body"]["assetId"]);
  }
  setBook(campaignId, {{"exists", true}, {"nodes", listOf("nodes")}, {"blocks", blocks}, {"pins", base::Json::array()}});
  return true;
}

}  // namespace server
