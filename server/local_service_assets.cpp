// The local service's pictures: the user's homebrew assets and each campaign's, listed by kind, declared
// with their files (a picture, or a map's manifest and tiles), sent to and fetched from addresses the
// service signs on itself ("api/asset-files/<id>/<path>?expires=...&signature=..."), completed once every
// declared file has arrived, and deleted. A campaign picture that a character of the campaign shows on its
// tokens is refused.
//
// A signed address is good for one method, one file and, for an upload, its declared length and content
// type, until it expires (after 900 s, or what a test sets); it refuses a request that carries an Authorization header, as a storage service
// that signs its addresses would.
#include <QCryptographicHash>
#include <QUrlQuery>
#include <QUuid>

#include "base/timestamp.h"
#include "server/local_service.h"

namespace server {

namespace {

// Keeps pictures in _assets and moves them from declared to complete. answerAssets handles the
// signed-in user's requests: a POST declares an asset and hands out addresses from
// signedAssetAddress, answerAssetFile takes the files at those addresses, and a second POST
// completes the asset. Until then lists, downloads and uploadedBytesOf pass over it; afterwards
// uploads to it are refused. Both ends of an address use assetAddressSignature with a secret held
// by the asset, so answerAssetFile needs no user.
Reply assetProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

std::string assetIsoIn(std::int64_t seconds) {
  return base::Timestamp::now().plusMicros(seconds * 1000 * 1000).toIso8601();
}

// Hashes the asset's secret with the method, id, path and expiry, so changing one of them in an
// address makes the check fail. The newlines keep neighbouring fields apart: path "a1" with expiry
// "2" and path "a" with expiry "12" hash different texts. Signing and checking must pass the same
// values.
QString assetAddressSignature(const QString& secret, const QByteArray& method, const QString& id, const QString& path,
                              const QString& expires) {
  const QByteArray text = (secret + '\n' + QString::fromLatin1(method) + '\n' + id + '\n' + path + '\n' + expires).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

const std::set<std::string>& assetKinds() {
  static const std::set<std::string> kinds{"MAP", "TOKEN", "HANDOUT", "COVER"};
  return kinds;
}

}  // namespace

// The asset must already be in _assets, since its secret is looked up there; an unknown id gives
// an empty string. The expiry is in whole seconds, rounded down: at 1,000,400 ms with 900 s to run
// it is 1900.
std::string LocalService::signedAssetAddress(const QString& assetId, const QString& path, const QByteArray& method) {
  const auto found = std::find_if(_assets.begin(), _assets.end(), [&](const auto& asset) { return asset.first == assetId; });
  if (found == _assets.end()) return {};
  QUrl address = url().resolved(QUrl(QStringLiteral("api/asset-files/") + assetId + QLatin1Char('/') + path));
  const QString expires = QString::number(base::Timestamp::now().millis() / 1000 + _assetAddressSeconds);
  address.setQuery(QStringLiteral("expires=") + expires + QStringLiteral("&signature=") +
                   assetAddressSignature(found->second.signature, method, assetId, path, expires));
  return address.toString().toStdString();
}

// Adds up the stored bytes of the user's completed assets by campaign id. Those outside a campaign
// are filed under the null QString, which storageJson uses to find the homebrew total.
std::map<QString, std::int64_t> LocalService::uploadedBytesOf(const QString& userId) const {
  std::map<QString, std::int64_t> bytes;
  for (const auto& [id, asset] : _assets) {
    if (!asset.complete || asset.uploader != userId) continue;
    // mid(9) drops the nine characters of "campaign:" and leaves the id.
    const QString campaign = asset.scope.startsWith(QStringLiteral("campaign:")) ? asset.scope.mid(9) : QString();
    std::int64_t& total = bytes[campaign];
    for (const auto& [path, file] : asset.files) total += file.size();
  }
  return bytes;
}

std::optional<Reply> LocalService::answerAssetFile(const RecordedRequest& request, const QStringList& segments) {
  if (segments.size() < 4 || segments[0] != "api" || segments[1] != "asset-files") return std::nullopt;
  const QString id = segments[2];
  // A file's path may contain slashes, as in "tiles/0/1.png", so the remaining segments are joined
  // again to match the declared path.
  const QString path = segments.mid(3).join(QLatin1Char('/'));
  const auto found = std::find_if(_assets.begin(), _assets.end(), [&](const auto& asset) { return asset.first == id; });
  if (found == _assets.end()) return assetProblem(404, "NOT_FOUND", QStringLiteral("No such asset."));
  StoredAsset& asset = found->second;
  const QUrlQuery query(request.query);
  const QString expires = query.queryItemValue(QStringLiteral("expires"));
  const auto refused = [](const char* why) { return assetProblem(403, "FORBIDDEN", QString::fromLatin1(why)); };
  if (request.header("Authorization")) return refused("A signed address takes no Authorization header.");
  // Checked against the method of this request, so an address made for GET fails for a PUT. It
  // comes before the expiry test, so the expiry read below is the one that was signed.
  if (query.queryItemValue(QStringLiteral("signature")) != assetAddressSignature(asset.signature, request.method, id, path, expires))
    return refused("The signature does not match.");
  bool number = false;
  const qint64 until = expires.toLongLong(&number);
  // An expiry of 1900 still passes at 1,900,000 ms and is refused from 1,900,001 ms on.
  if (!number || until * 1000 < base::Timestamp::now().millis()) return refused("The address has expired.");
  if (request.method == "PUT") {
    const auto declared = asset.declared.find(path);
    if (asset.complete || declared == asset.declared.end()) return refused("That file was not declared.");
    if (request.header("Content-Type") != QByteArray::fromStdString(declared->second.first))
      return refused("The signed headers were not sent.");
    if (request.body.size() != declared->second.second) return refused("The file's length is not the declared one.");
    // A repeated upload replaces the earlier bytes. Storing under declared paths alone is what
    // lets answerAssets compare counts to see that all have arrived.
    asset.files[path] = request.body;
    return Reply::empty(200);
  }
  const auto file = asset.files.find(path);
  if (!asset.complete || file == asset.files.end()) return assetProblem(404, "NOT_FOUND", QStringLiteral("No such file."));
  return Reply::text(200, file->second, "application/octet-stream");
}

// Homebrew and campaign pictures share this code and differ in scope and in where rest begins. It
// reads segments by index, so the caller must already have matched the route.
std::optional<Reply> LocalService::answerAssets(const RecordedRequest& request, const User& user,
                                                const QStringList& segments) {
  const bool homebrew = segments[1] == "homebrew";
  QString scope = QStringLiteral("user:") + user.id;
  QString campaignId;
  QStringList rest = segments.mid(3);
  if (!homebrew) {
    campaignId = segments[2];
    if (!findCampaign(campaignId)) return assetProblem(404, "NOT_FOUND", QStringLiteral("No such campaign."));
    if (!memberOf(campaignId, user.id)) return assetProblem(403, "FORBIDDEN", QStringLiteral("Not a member."));
    scope = QStringLiteral("campaign:") + campaignId;
    rest = segments.mid(4);
  }
  // The scope must match as well as the id, so an asset of another user or campaign counts as not
  // found.
  const auto inScope = [&](const QString& id) {
    return std::find_if(_assets.begin(), _assets.end(),
                        [&](const auto& asset) { return asset.first == id && asset.second.scope == scope; });
  };
  if (rest.isEmpty() && request.method == "GET") {
    const QString kind = QUrlQuery(request.query).queryItemValue(QStringLiteral("kind"));
    base::Json list = base::Json::array();
    for (const auto& [id, asset] : _assets) {
      // Without a kind in the query, assets of all kinds are listed.
      if (asset.scope != scope || !asset.complete || (!kind.isEmpty() && asset.kind != kind.toStdString())) continue;
      list.push_back({{"id", id.toStdString()}, {"name", asset.name}, {"width", asset.width}, {"height", asset.height}});
    }
    return Reply::json(list);
  }
  if (rest.isEmpty() && request.method == "POST") {
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
      return assetProblem(400, "BAD_REQUEST", QStringLiteral("The body is not JSON."));
    }
    if (!body.is_object() || !body.value("kind", base::Json()).is_string() || !body.value("files", base::Json()).is_array())
      return assetProblem(400, "BAD_REQUEST", QStringLiteral("kind and files are required."));
    if (!assetKinds().contains(body["kind"].get<std::string>()))
      return assetProblem(400, "BAD_REQUEST", QStringLiteral("kind must be MAP, TOKEN, HANDOUT or COVER."));
    // name, width and height are kept as the JSON that was sent, null when absent, and go back to
    // the client in that form.
    StoredAsset asset{.scope = scope,
                      .kind = body["kind"].get<std::string>(),
                      .name = body.value("name", base::Json(nullptr)),
                      .width = body.value("width", base::Json(nullptr)),
                      .height = body.value("height", base::Json(nullptr)),
                      .uploader = user.id};
    asset.signature = QUuid::createUuid().toString(QUuid::Id128);
    const QString id = QStringLiteral("asset-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    base::Json uploads = base::Json::array();
    // Added before its files are read, because signedAssetAddress finds the secret through _assets
    // and would return an empty string otherwise. It is the last element, so pop_back takes it out
    // again when a file entry is bad.
    _assets.emplace_back(id, std::move(asset));
    StoredAsset& stored = _assets.back().second;
    for (const base::Json& file : body["files"]) {
      if (!file.is_object() || !file.value("path", base::Json()).is_string() ||
          !file.value("contentType", base::Json()).is_string() || !file.value("bytes", base::Json()).is_number_integer()) {
        _assets.pop_back();
        return assetProblem(400, "BAD_REQUEST", QStringLiteral("Every file needs a path, a content type and a length."));
      }
      const QString path = QString::fromStdString(file["path"].get<std::string>());
      const std::string type = file["contentType"].get<std::string>();
      stored.declared[path] = {type, file["bytes"].get<qint64>()};
      uploads.push_back({{"path", path.toStdString()},
                         {"method", "PUT"},
                         {"url", signedAssetAddress(id, path, "PUT")},
                         {"headers", {{"Content-Type", type}}}});
    }
    return Reply::json(
        {{"asset", {{"id", id.toStdString()}}}, {"expiresAt", assetIsoIn(_assetAddressSeconds)}, {"uploads", uploads}},
        201);
  }
  if (rest.isEmpty()) return assetProblem(405, "METHOD_NOT_ALLOWED", QStringLiteral("Not allowed."));
  const auto found = inScope(rest[0]);
  if (found == _assets.end()) {
    // A campaign's other pictures (covers) are the campaign routes' own.
    if (!homebrew) return std::nullopt;
    return assetProblem(404, "NOT_FOUND", QStringLiteral("No such asset."));
  }
  StoredAsset& asset = found->second;
  if (rest.size() == 2 && rest[1] == "complete" && request.method == "POST") {
    // Files are stored under declared paths, so equal counts mean all are there: with three
    // declared and two arrived the answer is 409. An asset declared with no files can be completed
    // at once.
    if (asset.files.size() != asset.declared.size())
      return assetProblem(409, "CONFLICT", QStringLiteral("Not every file has arrived."));
    asset.complete = true;
    seeMapsOf(found->first);
    return Reply::empty();
  }
  if (rest.size() == 2 && rest[1] == "files" && request.method == "GET") {
    base::Json files = base::Json::array();
    for (const auto& [path, bytes] : asset.files) {
      files.push_back({{"path", path.toStdString()}, {"url", signedAssetAddress(found->first, path, "GET")}});
    }
    return Reply::json({{"expiresAt", assetIsoIn(_assetAddressSeconds)}, {"files", files}});
  }
  if (rest.size() == 1 && request.method == "DELETE") {
    // Only campaign pictures are checked, against characters of the same campaign. A character
    // without a tokenImageId compares as null and so does not block the deletion.
    if (!homebrew) {
      for (const base::Json& character : _characters) {
        if (character.value("campaignId", base::Json()) == base::Json(campaignId.toStdString()) &&
            character.value("tokenImageId", base::Json()) == base::Json(found->first.toStdString()))
          return assetProblem(409, "IN_USE", QStringLiteral("A character in this campaign shows that image."));
      }
    }
    _assets.erase(found);
    return Reply::empty();
  }
  return assetProblem(405, "METHOD_NOT_ALLOWED", QStringLiteral("Not allowed."));
}

}  // namespace server
