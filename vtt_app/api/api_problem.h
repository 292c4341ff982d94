#pragma once
// An error answer of the service: an HTTP status of 400 or more with, usually, a problem body
// {"code", "detail" or "title", "update", "fields"}. Its text form is "ApiProblem(404 NOT_FOUND: No such
// campaign)".
#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace app {

class ApiProblem : public std::exception {
 public:
  ApiProblem(int status, QString code, QString detail, std::optional<QString> update = std::nullopt);

  // Reads an error answer. The body is decoded with the charset its Content-Type names (UTF-8 for JSON types
  // without one, ISO-8859-1 for any other type). A body that is not a JSON object gives code "ERROR" and
  // detail "HTTP <status>"; so does a "code", "detail" or "title" that is not a string, member by member,
  // so an odd body never hides the status or an outdated-protocol answer.
  static ApiProblem fromResponse(int status, const QByteArray& contentType, const QByteArray& body);

  int status() const { return _status; }
  // Upper snake case; "ERROR" when the body gives none.
  const QString& code() const { return _code; }
  // For people: the body's "detail", else its "title", else "HTTP <status>".
  const QString& detail() const { return _detail; }
  // "client" when this app must be updated, "server" when the service is older than the app.
  const std::optional<QString>& update() const { return _update; }

  bool unsupportedVersion() const { return _code == QLatin1String("UNSUPPORTED_VERSION"); }
  bool appMustUpdate() const { return unsupportedVersion() && _update == QLatin1String("client"); }
  bool needsEarlyAccess() const { return _code == QLatin1String("EARLY_ACCESS"); }

  QString toString() const;
  const char* what() const noexcept override { return _text.c_str(); }

  friend bool operator==(const ApiProblem& a, const ApiProblem& b) {
    return a._status == b._status && a._code == b._code && a._detail == b._detail && a._update == b._update;
  }

 private:
  int _status;
  QString _code;
  QString _detail;
  std::optional<QString> _update;
  std::string _text;
};

}  // namespace app
