#include "vtt_app/root/gate_pages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/diagnostics/app_log.h"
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

// Until the hall exists: who is signed in, their characters, and a sign-out.
class StandInHomePage : public QWidget {
 public:
  explicit StandInHomePage(platform::ProviderContainer& container) {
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
