#pragma once
// What the campaign page, its settings page and its members page show in place of their content when the
// campaign is not in the user's campaign list: a title page 600 wide with a back link, then "Opening the
// campaign…" while the list is still loading, else the word that the campaign is gone (or, in the
// settings, that the user is no longer in it). The settings and members forms also pop on Esc.
//
//   auto* elsewhere = new MissingCampaignPage(MissingCampaignPage::Place::members, campaign.name(), loading);
#include <QString>
#include <optional>

#include "vtt_app/title/title_views.h"

namespace app {

class MissingCampaignPage : public TitleScreen {
  Q_OBJECT

 public:
  enum class Place { campaign, campaignSettings, members };

  // `campaignName` labels the back link of the settings ("Back" without one) and members pages.
  MissingCampaignPage(Place place, std::optional<QString> campaignName, bool loading, QWidget* parent = nullptr);

  // The campaign list has loaded (false) or is loading again (true).
  void setLoading(bool loading);
  bool isLoading() const { return _loading; }

  TitleBackLink* backLink() const { return _back; }
  // "Back to your campaigns", on the campaign and members pages.
  BrindleButton* backToCampaigns() const { return _backToCampaigns; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  Place _place;
  bool _loading;
  TitleBackLink* _back;
  QWidget* _opening;
  QWidget* _gone;
  BrindleButton* _backToCampaigns = nullptr;
};

}  // namespace app
