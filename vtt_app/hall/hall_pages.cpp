/*
 * Builds the plain profile page from title widgets and opens it as a route on behalf of
 * openProfilePage.
 */
#include "vtt_app/hall/hall_pages.h"

#include <QVBoxLayout>
#include <memory>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

Route* openPlainHallPage(QWidget* context, const QString& name, const QString& heading, const QString& line,
                         const QString& backLabel) {
  auto* back = new TitleBackLink(backLabel);
  std::vector<QWidget*> children{back, new TitleHeading(heading, 30, palette::onSurface)};
  // Without a name the page shows just the back link and heading, with no empty line.
  if (!line.isEmpty()) children.push_back(titleText(line, appTheme().text.bodyLarge));
  auto* page = new TitleScreen(children, 600);
  page->panel()->column()->setAlignment(back, Qt::AlignLeft);
  return openTitlePage(context, std::unique_ptr<QWidget>(page), name);
}

}  // namespace

Route* openProfilePage(QWidget* context, platform::ProviderContainer& container, const QString& backLabel) {
  const auto& auth = container.read(authProvider);
  QString name;
  // Both layers are checked because the auth state may have no value yet, or a value with nobody
  // signed in; the name then stays empty.
  if (auth.value() && auth.value()->has_value()) name = (*auth.value())->user().displayName();
  return openPlainHallPage(context, QStringLiteral("profile"), QStringLiteral("Your profile"), name, backLabel);
}

}  // namespace app
