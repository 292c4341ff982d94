#pragma once
// The bar across the top of the hall, 56 high: the product name, Homebrew and Adventure Packs (text buttons
// from a 960 logical px wide window, icon buttons with tooltips below), the signed-in user's profile chip,
// the settings button and a place at the end for the game menu's button.
//
//   auto* bar = new HallBar(http, session ? std::optional(session->user()) : std::nullopt, hall);
//   bar->setOnSettings([=] { openSettings(); });
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "vtt_app/auth/auth_session.h"

class QHBoxLayout;
class QNetworkAccessManager;

namespace app {

class BrindlePress;
class BrindleIconButton;

class HallBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 56;
  static constexpr int wideWindow = 960;

  HallBar(std::shared_ptr<QNetworkAccessManager> http, std::optional<UserProfile> user, QWidget* parent = nullptr);

  void setOnProfile(std::function<void()> onProfile);
  void setOnSettings(std::function<void()> onSettings);
  // A link without an action is left out until it gets one.
  void setOnHomebrew(std::function<void()> onHomebrew);
  void setOnPacks(std::function<void()> onPacks);
  void setSettingsTooltip(const QString& tooltip);
  // The game menu's button, last in the row; the bar takes it.
  void setMenuButton(QWidget* button);

  // True while Homebrew and Adventure Packs show as text buttons.
  bool isWide() const { return _wide; }
  BrindlePress* profileChip() const { return _profile; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followWindow();
  void placeLinks(bool wide);

  QHBoxLayout* _row;
  QWidget* _homebrew = nullptr;
  QWidget* _packs = nullptr;
  BrindlePress* _profile = nullptr;
  BrindleIconButton* _settings = nullptr;
  QWidget* _menuButton = nullptr;
  std::function<void()> _onProfile;
  std::function<void()> _onHomebrew;
  std::function<void()> _onPacks;
  bool _wide = true;
  bool _placed = false;
  QWidget* _watchedWindow = nullptr;
};

}  // namespace app
