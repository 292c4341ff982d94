#include "vtt_app/api/api_problem.h"

#include <QStringDecoder>

#include "vtt_protocol/problem_body.h"

namespace app {

namespace {

struct MediaType {
  QByteArray type;                    // lower case, without parameters
  std::optional<QByteArray> charset;  // as named, quotes removed
};

MediaType readMediaType(const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  MediaType media{parts.value(0).trimmed().toLower(), std::nullopt};
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray parameter = parts[i].trimmed();
    const qsizetype equals = parameter.indexOf('=');
    if (equals < 0 || parameter.first(equals).trimmed().toLower() != "charset") continue;
    QByteArray value = parameter.sliced(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.sliced(1, value.size() - 2);
    media.charset = value;
  }
  return media;
}

// JSON is UTF-8 unless the answer says otherwise, whether it is "application/json" or a "+json" type such as
// "application/problem+json"; any other type without a charset is ISO-8859-1, as HTTP has it.
std::optional<QString> decodeBody(const QByteArray& contentType, const QByteArray& body) {
  const MediaType media = readMediaType(contentType);
  QByteArray charset;
  if (media.charset) {
    charset = *media.charset;
  } else if (media.type == "application/json" || media.type.endsWith("+json")) {
    charset = "utf-8";
  } else {
    charset = "iso-8859-1";
  }
  QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(body);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QString> problemText(const std::optional<std::string>& member) {
  if (!member) return std::nullopt;
  return QString::fromStdString(*member);
}

}  // namespace

ApiProblem::ApiProblem(int status, QString code, QString detail, std::optional<QString> update)
    : _status(status),
      _code(std::move(code)),
      _detail(std::move(detail)),
      _update(std::move(update)),
      _text(toString().toStdString()) {}

ApiProblem ApiProblem::fromResponse(int status, const QByteArray& contentType, const QByteArray& body) {
  const QString fallbackDetail = QStringLiteral("HTTP ") + QString::number(status);
  const std::optional<QString> text = decodeBody(contentType, body);
  if (!text) return ApiProblem(status, QStringLiteral("ERROR"), fallbackDetail);
  const QByteArray utf8 = text->toUtf8();
  const std::optional<protocol::ProblemBody> problem =
      protocol::readProblemBody(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (!problem) return ApiProblem(status, QStringLiteral("ERROR"), fallbackDetail);
  return ApiProblem(status, problemText(problem->code).value_or(QStringLiteral("ERROR")),
                    problemText(problem->detail).value_or(problemText(problem->title).value_or(fallbackDetail)),
                    problemText(problem->update));
}

QString ApiProblem::toString() const {
  return QStringLiteral("ApiProblem(") + QString::number(_status) + QLatin1Char(' ') + _code + QLatin1String(": ") +
         _detail + QLatin1Char(')');
}

}  // namespace app
