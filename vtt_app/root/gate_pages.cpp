#include "vtt_app/root/gate_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/signin/dialogs.h"
#include "vtt_app/signin/sign_in_screen.h"
#include "vtt_app/updates/update_required_page.h"

namespace app {

namespace {

QVBoxLayout* centredGateColumn(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(16);
  return layout;
}

QLabel* plainGateLabel(const QString& text, const QString& name) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setObjectName(name);
  return label;
}

// One line per character of the user: its name, and its campaign's name or "In your roster".
QString characterLines(const std::vector<characters::MyCharacter>& rows) {
  QStringList lines;
  for (const characters::MyCharacter& row : rows) {
    const QString name = row.name.isEmpty() ? QStringLiteral("Unnamed") : row.name;
    lines.push_back(name + QStringLiteral(" · ") +
                    (row.campaignId ? row.campaignName.value_or(QString()) : QStringLiteral("In your roster")));
  }
  return lines.join(QLatin1Char('\n'));
}


// The scene a table opens on from the home page: a player's the players' scene; the GM's the players' scene,
// else the campaign's first scene.
QCoro::Task<std::optional<SceneInfo>> homeTableScene(platform::ProviderContainer& container, Campaign campaign) {
  std::optional<SceneInfo> scene = co_await playersSceneOf(container, campaign);
  if (scene || campaign.role() != CampaignRole::gm) co_return scene;
  platform::Subscription holding =
      container.listen(scenesProvider(campaign.id()), [](const platform::AsyncValue<std::vector<SceneInfo>>&) {});
  const std::vector<SceneInfo> scenes = co_await container.read(scenesProvider(campaign.id()).future());
  holding.cancel();
  if (!scenes.empty()) co_return scenes.front();
  co_return std::nullopt;
}

// Until the hall exists: who is signed in, their characters, their campaigns with their tables, a new campaign,
// and a sign-out.
class StandInHomePage : public QWidget {
 public:
  explicit StandInHomePage(platform::ProviderContainer& container) : _container(container) {
    auto* layout = centredGateColumn(*this);
    auto* who = plainGateLabel({}, QStringLiteral("home.user"));
    layout->addWidget(who);
    auto* list = plainGateLabel({}, QStringLiteral("home.characters"));
    layout->addWidget(list);
    _characters = container.listen(
        characters::yourCharactersProvider,
        [list](const platform::AsyncValue<std::vector<characters::MyCharacter>>& rows) {
          if (rows.value()) {
            list->setText(characterLines(*rows.value()));
          } else if (rows.hasError()) {
            list->setText(QStringLiteral("Your characters could not be loaded."));
          }
        },
        {.fireImmediately = true});
    _campaigns = new QVBoxLayout;
    layout->addLayout(_campaigns);
    auto* newRow = new QHBoxLayout;
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("home.new-campaign-name"));
    name->setPlaceholderText(QStringLiteral("Campaign name"));
    auto* create = new QPushButton(QStringLiteral("New campaign"));
    create->setObjectName(QStringLiteral("home.new-campaign"));
    newRow->addWidget(name);
    newRow->addWidget(create);
    layout->addLayout(newRow);
    connect(create, &QPushButton::clicked, this, [this, name] {
      const QString text = name->text().trimmed();
      if (text.isEmpty()) return;
      platform::detach(guarded(this, [this, text]() -> QCoro::Task<> {
                         co_await _container.read(campaignsProvider.notifier()).create(text);
                       }),
                       "Making a campaign", AppLog::shared().failureSink("app"));
    });
    _listening = container.listen(
        campaignsProvider, [this](const platform::AsyncValue<std::vector<Campaign>>& campaigns) { show(campaigns); },
        platform::ListenOptions{.fireImmediately = true});
    auto* signOut = new QPushButton(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("home.sign-out"));
    layout->addWidget(signOut, 0, Qt::AlignCenter);
    const auto& state = container.read(authProvider);
    if (state.value() && state.value()->has_value()) {
      who->setText(QStringLiteral("Signed in as ") + (*state.value())->user().displayName());
    }
    connect(signOut, &QPushButton::clicked, this, [&container] {
      platform::detach(container.read(authProvider.notifier()).signOut(), "Signing out",
                       AppLog::shared().failureSink("app"));
    });
  }

 private:
  platform::Subscription _characters;
  void show(const platform::AsyncValue<std::vector<Campaign>>& campaigns) {
    while (QLayoutItem* item = _campaigns->takeAt(0)) {
      if (QLayout* row = item->layout()) {
        while (QLayoutItem* part = row->takeAt(0)) {
          delete part->widget();
          delete part;
        }
      }
      delete item->widget();
      delete item;
    }
    if (!campaigns.value()) return;
    for (const Campaign& campaign : *campaigns.value()) {
      auto* row = new QHBoxLayout;
      row->addWidget(plainGateLabel(campaign.name(), QStringLiteral("home.campaign.") + campaign.id()));
      auto* open = new QPushButton(QStringLiteral("Open table"));
      open->setObjectName(QStringLiteral("home.open-table.") + campaign.id());
      connect(open, &QPushButton::clicked, this, [this, campaign] { openTable(campaign); });
      row->addWidget(open);
      _campaigns->addLayout(row);
    }
  }

  void openTable(const Campaign& campaign) {
    QPointer<StandInHomePage> self = this;
    platform::detach(guarded(this,
                             [self, campaign]() -> QCoro::Task<> {
                               std::optional<SceneInfo> scene = co_await homeTableScene(self->_container, campaign);
                               if (!self) co_return;
                               self->_container.read(openTableProvider)(self, self->_container, campaign,
                                                                        std::move(scene));
                             }),
                     "Opening the table", AppLog::shared().failureSink("app"));
  }

  platform::ProviderContainer& _container;
  QVBoxLayout* _campaigns = nullptr;
  platform::Subscription _listening;
};

}  // namespace

GatePages defaultGatePages() {
  return GatePages{
      .signIn = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<SignInScreen>(container);
      },
      .home = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<StandInHomePage>(container);
      },
      .updateRequired = [](platform::ProviderContainer& container, const ApiProblem& problem)
          -> std::unique_ptr<QWidget> { return std::make_unique<UpdateRequiredPage>(container, problem); },
  };
}

}  // namespace app
