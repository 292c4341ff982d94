#pragma once
// The viewport the frame benchmarks draw: `BRINDLE_FRAME_SIZE=WxH` (e.g. 2560x1440, 3840x2160), full HD
// without it. A value that does not read as two positive sizes falls back to full HD with a warning, so a
// typo never measures some other size unnoticed.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <cstdio>

inline QSize benchFrameSize() {
  static const QSize size = [] {
    const QSize fullHd(1920, 1080);
    const QByteArray text = qgetenv("BRINDLE_FRAME_SIZE").trimmed().toLower();
    if (text.isEmpty()) return fullHd;
    const QList<QByteArray> parts = text.split('x');
    bool wideOk = false;
    bool highOk = false;
    const int wide = parts.size() == 2 ? parts[0].toInt(&wideOk) : 0;
    const int high = parts.size() == 2 ? parts[1].toInt(&highOk) : 0;
    if (!wideOk || !highOk || wide <= 0 || high <= 0 || wide > 16384 || high > 16384) {
      std::fprintf(stderr, "BRINDLE_FRAME_SIZE=%s is not WxH: drawing 1920x1080\n", text.constData());
      return fullHd;
    }
    return QSize(wide, high);
  }();
  return size;
}

// The image a frame benchmark paints into, its memory touched once: the app paints into a backing store long
// in use, and the first paint into a fresh image would time the system handing its pages out.
inline QImage benchFrameImage(QSize size) {
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  frame.fill(0);
  return frame;
}
