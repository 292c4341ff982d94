/*
 * Holds the last opened campaign in memory and mirrors it in a small text file. `build` sets the
 * clock and the folder, then reads the file through `decode`; `remember` and `forget` use that
 * same folder later, changing the held state first and the file afterwards. An empty path stands
 * for no folder and turns file access off.
 */
#include "vtt_app/campaigns/last_campaign.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <exception>

#include "platform/state/clock.h"
#include "vtt_app/app/whole_file.h"

namespace app {

namespace {

// The lines of `text`: a line feed, a carriage return and line feed, or a lone carriage return each end
// one; the end of the text ends none.
QStringList lastCampaignLines(const QString& text) {
  QString unified = text;
  // The pair must go first: otherwise "\r\n" would become two line feeds and put an empty line
  // between id and time.
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = unified.split(QLatin1Char('\n'));
  // Splitting "c7\n" gives "c7" and an empty piece, which is no line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

}  // namespace

QString lastCampaignSupportFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

std::optional<LastPlayed> LastCampaign::decode(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the bytes an error instead of keeping it for
  // a next chunk.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  const QStringList lines = lastCampaignLines(text);
  if (lines.isEmpty()) return std::nullopt;
  const QString id = lines[0].trimmed();
  if (id.isEmpty()) return std::nullopt;
  std::optional<RecordTime> playedAt;
  if (lines.size() > 1) {
    try {
      playedAt = RecordTime::parse(lines[1].trimmed().toStdString());
    } catch (const std::exception&) {
      playedAt = std::nullopt;
    }
  }
  return LastPlayed(id, playedAt);
}

QString LastCampaign::path() const { return _folder.isEmpty() ? QString() : _folder + QLatin1Char('/') + fileName; }

QCoro::Task<std::optional<LastPlayed>> LastCampaign::build(platform::Ref& ref) {
  _clock = ref.read(platform::clockProvider);
  try {
    _folder = ref.read(lastCampaignFolderProvider);
  } catch (const std::exception&) {
    _folder.clear();
  }
  const QString file = path();
  if (file.isEmpty()) co_return std::nullopt;
  QFile reading(file);
  if (!reading.exists() || reading.size() > maxFileBytes || !reading.open(QIODevice::ReadOnly)) co_return std::nullopt;
  // One byte more than the limit is asked for, so a file that grew after the size check is noticed
  // rather than cut.
  const QByteArray bytes = reading.read(maxFileBytes + 1);
  if (bytes.size() > maxFileBytes) co_return std::nullopt;
  co_return decode(bytes);
}

void LastCampaign::remember(const QString& campaignId) {
  const base::Timestamp now = _clock ? _clock->now() : base::Timestamp::now();
  setData(LastPlayed(campaignId, RecordTime::local(now)));
  const QString file = path();
  if (file.isEmpty()) return;
  // Two short lines; a failed write leaves only the state changed and the file as it was.
  (void)saveWholeFile(file, (campaignId + QLatin1Char('\n') + QString::fromStdString(now.toIso8601())).toUtf8());
}

void LastCampaign::forget() {
  setData(std::nullopt);
  const QString file = path();
  if (!file.isEmpty() && QFile::exists(file)) QFile::remove(file);
}

}  // namespace app
