#pragma once
// "Dead" in red, shown by the conditions dialog, the character sheet and stat blocks while a creature is
// dead (view key "creature-dead").
#include <QLabel>

namespace app {

class DeadBanner final : public QLabel {
 public:
  explicit DeadBanner(QWidget* parent = nullptr);
};

}  // namespace app
