#pragma once
// Waits until the panels of a page have settled in (their fade-in over, the fade's effect gone), as a user's
// first key comes after it: a key typed during the fade paints the whole panel through the effect, which is
// the opening's cost, not the key's. False when they have not settled within `limitMs`.
#include <QCoreApplication>
#include <QWidget>

#include "bench/local_service_process.h"
#include "vtt_app/title/title_views.h"

inline bool benchSpinUntilSettled(QWidget& page, int limitMs = 5000) {
  const bool settled = benchSpinUntil(
      [&] {
        for (const app::TitleSettleIn* settle : page.findChildren<app::TitleSettleIn*>()) {
          if (settle->progress() < 1 || settle->graphicsEffect()) return false;
        }
        return true;
      },
      limitMs);
  QCoreApplication::processEvents();
  return settled;
}
