/*
 * Stands in for a campaign page whose campaign can't be shown. The constructor builds both the
 * progress line and the "gone" block once, and refresh() shows one or the other by `_loading`, so
 * a change of state never rebuilds the page. Focus follows the same state: showEvent() places it
 * when the page appears, refresh() when loading ends on a page already visible.
 */
#include "vtt_app/title/missing_campaign.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// An absent name and an empty one both give "Back"; for Place::campaign the name is ignored.
QString missingCampaignBackLabel(MissingCampaignPage::Place place, const std::optional<QString>& name) {
  if (place == MissingCampaignPage::Place::campaign) return QStringLiteral("Your campaigns");
  return name && !name->isEmpty() ? *name : QStringLiteral("Back");
}

}  // namespace

MissingCampaignPage::MissingCampaignPage(Place place, std::optional<QString> campaignName, bool loading,
                                         QWidget* parent)
    : TitleScreen({}, 600, parent), _place(place), _loading(loading) {
  const TextTheme& text = appTheme().text;
  TitlePanel* box = panel();
  _back = new TitleBackLink(missingCampaignBackLabel(place, campaignName), box);
  box->column()->addWidget(_back, 0, Qt::AlignLeft);
  box->addSpace(28);

  _opening = titleProgressLine(QStringLiteral("Opening the campaign…"), box);
  box->addWidget(_opening);

  _gone = new QWidget(box);
  {
    auto* column = titleColumn(_gone);
    if (place == Place::campaignSettings) {
      column->addWidget(titleText(QStringLiteral("You're no longer in this campaign."), text.bodyMedium, _gone));
    } else {
      column->addWidget(titleText(QStringLiteral("This campaign is gone."),
                                  text.bodyLarge.withColor(app::palette::secondary), _gone));
      column->addSpacing(18);
      // Stays null for campaignSettings, so refresh() and showEvent() test it before use.
      _backToCampaigns =
          new BrindleButton(QStringLiteral("Back to your campaigns"), BrindleButtonKind::outlined, _gone);
      _backToCampaigns->setOnPressed([this] {
        if (PageStack* stack = PageStack::of(this)) stack->popToFirst();
      });
      column->addWidget(_backToCampaigns, 0, Qt::AlignHCenter);
    }
  }
  box->addWidget(_gone);
  if (place != Place::campaignSettings) box->addSpace(28);

  // The settings and members forms hold the focus themselves, so that Esc reaches them.
  if (place != Place::campaign) setFocusPolicy(Qt::StrongFocus);
  // The page isn't visible yet, so this sets only which block shows and leaves the focus to
  // showEvent().
  refresh();
}

void MissingCampaignPage::setLoading(bool loading) {
  // Repeating the current state must not pull the focus back to the button.
  if (loading == _loading) return;
  _loading = loading;
  refresh();
}

void MissingCampaignPage::refresh() {
  _opening->setVisible(_loading);
  _gone->setVisible(!_loading);
  if (!_loading && _backToCampaigns && isVisible()) _backToCampaigns->setFocus(Qt::OtherFocusReason);
}

void MissingCampaignPage::showEvent(QShowEvent* event) {
  TitleScreen::showEvent(event);
  // Once the route has placed its own focus: the button when it shows, else the page's Esc scope.
  std::vector<QPointer<QWidget>> fields;
  // While loading, the button is hidden and settleTitleFocus() skips it, so a loading members page
  // takes the focus itself.
  if (_backToCampaigns) fields.emplace_back(_backToCampaigns);
  if (_place != Place::campaign || !_loading) settleTitleFocus(this, std::move(fields));
}

void MissingCampaignPage::keyPressEvent(QKeyEvent* event) {
  // Esc with a modifier goes to the base class; plain Esc is accepted even when no stack is found.
  if (_place != Place::campaign && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    event->accept();
    return;
  }
  TitleScreen::keyPressEvent(event);
}

}  // namespace app
