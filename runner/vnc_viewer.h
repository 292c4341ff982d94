#pragma once
// A viewer of a program started on Qt's VNC platform ("QT_QPA_PLATFORM=vnc:size=1280x800:port=P"): it
// connects over loopback (RFB 3.3, no security, raw pixels), clicks and presses keys on the program's screen
// and reads the screen back, so a test can walk the real program from outside its process. Waits turn the
// event loop, so services in the test's own process keep answering. Header-only, for the start tests.
//
//   runner::VncViewer viewer;
//   ASSERT_TRUE(viewer.connectTo(port));
//   viewer.click({100, 600});
//   viewer.press(runner::VncViewer::returnKey);
//   QImage screen = viewer.screen();
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QPoint>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <chrono>
#include <cstring>

#include "testing/await.h"

namespace runner {

class VncViewer {
 public:
  static constexpr quint32 returnKey = 0xff0d;

  // A port nobody listens on now, for the program's screen.
  static quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }

  // Connects (the program may still be starting) and reads the screen's size; false after `limit`.
  bool connectTo(quint16 port, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const bool open = testing_support::waitUntil(
        [&] {
          if (_socket.state() == QAbstractSocket::UnconnectedState) _socket.connectToHost(QHostAddress::LocalHost, port);
          return _socket.state() == QAbstractSocket::ConnectedState;
        },
        limit);
    if (!open || read(12).size() != 12) return false;
    _socket.write("RFB 003.003\n");
    const QByteArray security = read(4);
    if (security.size() != 4 || qFromBigEndian<quint32>(security.constData()) != 1) return false;
    _socket.write(QByteArray(1, '\x01'));  // shared
    const QByteArray init = read(24);
    if (init.size() != 24) return false;
    _width = qFromBigEndian<quint16>(init.constData());
    _height = qFromBigEndian<quint16>(init.constData() + 2);
    read(qFromBigEndian<quint32>(init.constData() + 20));  // the screen's name
    // 32 bits a pixel, little-endian 0x00RRGGBB, as QImage::Format_RGB32 holds it; raw rectangles only.
    const char format[] = {0, 0, 0, 0, 32, 24, 0, 1, 0, char(255), 0, char(255), 0, char(255), 16, 8, 0, 0, 0, 0};
    _socket.write(format, sizeof format);
    const char encodings[] = {2, 0, 0, 1, 0, 0, 0, 0};
    _socket.write(encodings, sizeof encodings);
    return _socket.waitForBytesWritten(1000) || _socket.bytesToWrite() == 0;
  }

  // A left click at a point of the screen.
  void click(QPoint at) {
    pointer(at, 0);
    pointer(at, 1);
    pointer(at, 0);
  }

  // A key pressed and let go (an X keysym).
  void press(quint32 keysym) {
    for (char down : {char(1), char(0)}) {
      char message[8] = {4, down, 0, 0};
      qToBigEndian<quint32>(keysym, message + 4);
      _socket.write(message, sizeof message);
    }
    _socket.flush();
  }

  // The whole screen as it is now; null when it did not come.
  QImage screen() {
    char request[10] = {3, 0};
    qToBigEndian<quint16>(_width, request + 6);
    qToBigEndian<quint16>(_height, request + 8);
    _socket.write(request, sizeof request);
    QImage image(_width, _height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (;;) {
      const QByteArray type = read(1);
      if (type.isEmpty()) return {};
      if (type[0] == 0) break;                                      // the update
      if (type[0] == 2) continue;                                   // a bell
      if (type[0] == 3) {                                           // cut text
        const QByteArray head = read(7);
        if (head.size() != 7) return {};
        read(qFromBigEndian<quint32>(head.constData() + 3));
        continue;
      }
      return {};
    }
    const QByteArray head = read(3);
    if (head.size() != 3) return {};
    for (int rectangles = qFromBigEndian<quint16>(head.constData() + 1); rectangles > 0; --rectangles) {
      const QByteArray rectangle = read(12);
      if (rectangle.size() != 12 || qFromBigEndian<qint32>(rectangle.constData() + 8) != 0) return {};
      const int x = qFromBigEndian<quint16>(rectangle.constData()), y = qFromBigEndian<quint16>(rectangle.constData() + 2);
      const int w = qFromBigEndian<quint16>(rectangle.constData() + 4), h = qFromBigEndian<quint16>(rectangle.constData() + 6);
      const QByteArray pixels = read(qint64(w) * h * 4);
      if (pixels.size() != qint64(w) * h * 4) return {};
      for (int row = 0; row < h && y + row < _height; ++row)
        std::memcpy(image.scanLine(y + row) + 4 * x, pixels.constData() + qint64(row) * w * 4, std::size_t(w) * 4);
    }
    return image;
  }

 private:
  void pointer(QPoint at, char buttons) {
    char message[6] = {5, buttons};
    qToBigEndian<quint16>(quint16(at.x()), message + 2);
    qToBigEndian<quint16>(quint16(at.y()), message + 4);
    _socket.write(message, sizeof message);
    _socket.flush();
  }

  QByteArray read(qint64 bytes) {
    if (bytes <= 0) return {};
    if (!testing_support::waitUntil([&] { return _socket.bytesAvailable() >= bytes || _socket.state() != QAbstractSocket::ConnectedState; }))
      return {};
    return _socket.bytesAvailable() >= bytes ? _socket.read(bytes) : QByteArray();
  }

  QTcpSocket _socket;
  int _width = 0;
  int _height = 0;
};

}  // namespace runner
