#pragma once
// What the update transfers say of a failed reply.
#include <QMetaEnum>
#include <QNetworkReply>
#include <QString>

namespace app {

// Qt's name of a network error ("ConnectionRefusedError"), for the debug console.
inline QString updateNetworkErrorName(QNetworkReply::NetworkError error) {
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return name ? QString::fromLatin1(name) : QString::number(static_cast<int>(error));
}

}  // namespace app
