/*
 * Turns each call on handouts and roll tables into one REST request and reads the answer back into
 * records. The public methods build a path and, where needed, a body, then hand over to shared
 * coroutines for lists, single records and deletes. The first two check the JSON shape before the
 * record's own fromJson reads it. The repository holds nothing but the shared client, so no call
 * depends on an earlier one.
 */
#include "vtt_app/handouts/handout_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// Takes the client by value, so a call in flight never reaches back into the repository.
template <class Record>
QCoro::Task<std::vector<Record>> fetchList(std::shared_ptr<const ApiClient> api, QString path, std::string what) {
  // The path and the error name are copies in the coroutine frame too, so they outlive the
  // caller's temporaries while the request is pending.
  const base::Json answer = co_await api->get(path);
  base::requireArray(answer, what);
  std::vector<Record> records;
  records.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    // The index goes into the error name, so a bad second element is reported as "The handout list
    // answer[1]". It throws, and no partial list is returned.
    records.push_back(Record::fromJson(base::requireObject(answer[index], what + "[" + std::to_string(index) + "]")));
  }
  co_return records;
}

// Gives the caller the record the service answered, not the values sent. A badly shaped answer
// throws although the service may already have made the change.
template <class Record>
QCoro::Task<Record> sendForRecord(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                                  base::Json body, std::string what) {
  const base::Json answer = co_await api->send(method, path, std::move(body));
  co_return Record::fromJson(base::requireObject(answer, what));
}

// Escapes the id but appends `rest` as it stands, so that must begin with its own slash: "c/1" and
// "/handouts" give "api/campaigns/c%2F1/handouts".
QString campaignPath(const QString& campaignId, const char* rest) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QLatin1String(rest);
}

QString recordPath(const QString& campaignId, const char* list, const QString& id) {
  return campaignPath(campaignId, list) + QLatin1Char('/') + pathSegment(id);
}

QCoro::Task<> deleteRecord(std::shared_ptr<const ApiClient> api, QString path) { co_await api->remove(path); }

}  // namespace

QCoro::Task<std::vector<Handout>> HandoutRepository::handouts(QString campaignId) const {
  return fetchList<Handout>(_api, campaignPath(campaignId, "/handouts"), "The handout list answer");
}

QCoro::Task<Handout> HandoutRepository::addHandout(QString campaignId) const {
  return sendForRecord<Handout>(_api, "POST", campaignPath(campaignId, "/handouts"), {{"title", ""}, {"body", ""}},
                                "The new handout answer");
}

QCoro::Task<Handout> HandoutRepository::changeHandout(QString campaignId, QString id, QString title, QString body,
                                                      std::optional<QString> imageAssetId, bool clearImage) const {
  // Title and body are sent on each save, so the caller must pass both in full, even when just the
  // picture changes.
  base::Json change = {{"title", title.toStdString()}, {"body", body.toStdString()}};
  if (imageAssetId) change["imageAssetId"] = imageAssetId->toStdString();
  // Written after the id so that null wins when both are given. With neither, the key is left out
  // of the body, which is not the same as sending null.
  if (clearImage) change["imageAssetId"] = nullptr;
  return sendForRecord<Handout>(_api, "PATCH", recordPath(campaignId, "/handouts", id), std::move(change),
                                "The saved handout answer");
}

QCoro::Task<> HandoutRepository::deleteHandout(QString campaignId, QString id) const {
  return deleteRecord(_api, recordPath(campaignId, "/handouts", id));
}

QCoro::Task<std::vector<RollTable>> HandoutRepository::tables(QString campaignId) const {
  return fetchList<RollTable>(_api, campaignPath(campaignId, "/tables"), "The roll table list answer");
}

QCoro::Task<RollTable> HandoutRepository::addTable(QString campaignId) const {
  return sendForRecord<RollTable>(_api, "POST", campaignPath(campaignId, "/tables"),
                                  {{"name", ""}, {"rows", base::Json::array()}}, "The new roll table answer");
}

QCoro::Task<RollTable> HandoutRepository::changeTable(QString campaignId, QString id, QString name,
                                                      std::vector<RollTableRow> rows) const {
  // Made an array up front, so that a table without rows is still sent as an empty list.
  base::Json list = base::Json::array();
  for (const RollTableRow& row : rows) list.push_back(row.toJson());
  return sendForRecord<RollTable>(_api, "PATCH", recordPath(campaignId, "/tables", id),
                                  {{"name", name.toStdString()}, {"rows", std::move(list)}},
                                  "The saved roll table answer");
}

QCoro::Task<> HandoutRepository::deleteTable(QString campaignId, QString id) const {
  return deleteRecord(_api, recordPath(campaignId, "/tables", id));
}

QCoro::Task<protocol::DiceRoll> HandoutRepository::roll(QString campaignId, QString tableId,
                                                        protocol::RollVisibility visibility) const {
  // Added after the table id has been escaped, so this slash stays a real separator.
  const QString path = recordPath(campaignId, "/tables", tableId) + QStringLiteral("/roll");
  return sendForRecord<protocol::DiceRoll>(
      _api, "POST", path, {{"visibility", std::string(protocol::wireText(visibility))}}, "The table roll answer");
}

}  // namespace app
