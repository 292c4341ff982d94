#include "vtt_app/api/api_unreachable.h"

namespace app {

ApiUnreachable::ApiUnreachable(QUrl serviceAddress, QString message)
    : _serviceAddress(std::move(serviceAddress)), _message(std::move(message)), _text(toString().toStdString()) {}

QString ApiUnreachable::toString() const {
  return QStringLiteral("Cannot reach the server at ") + _serviceAddress.toString() + QLatin1String(" (") + _message +
         QLatin1Char(')');
}

}  // namespace app
