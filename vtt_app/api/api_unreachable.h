#pragma once
// A REST call that got no answer: the connection was refused, reset or timed out, the name lookup failed,
// or the HTTP exchange broke. Its text form is "Cannot reach the server at <service address> (<message>)".
#include <QString>
#include <QUrl>
#include <exception>
#include <string>

namespace app {

class ApiUnreachable : public std::exception {
 public:
  // `serviceAddress` is the client's service address, never the full request address.
  ApiUnreachable(QUrl serviceAddress, QString message);

  const QUrl& serviceAddress() const { return _serviceAddress; }
  const QString& message() const { return _message; }

  QString toString() const;
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  QUrl _serviceAddress;
  QString _message;
  std::string _text;
};

}  // namespace app
