#include "vtt_app/root/gate_pages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/updates/update_required_page.h"

namespace app {

namespace {

QString gateErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return problem.detail();
  } catch (const ApiUnreachable&) {
    return QStringLiteral("The service cannot be reached. Check your connection and try again.");
  } catch (...) {
  }
  return QStringLiteral("Something went wrong. Try again.");
}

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

// Until the sign-in screen exists: the developer sign-in, and the waiting state while the stored token is
// tried.
class StandInSignInPage : public QWidget {
 public:
  explicit StandInSignInPage(platform::ProviderContainer& container) : _container(container) {
    auto* layout = centredGateColumn(*this);
    layout->addWidget(plainGateLabel(QStringLiteral("Brindlemoor"), QStringLiteral("sign-in.title")));
    _status = plainGateLabel({}, QStringLiteral("sign-in.status"));
    layout->addWidget(_status);
    _devButton = new QPushButton(QStringLiteral("Sign in as developer"));
    _devButton->setObjectName(QStringLiteral("sign-in.dev"));
    layout->addWidget(_devButton, 0, Qt::AlignCenter);
    connect(_devButton, &QPushButton::clicked, this, [this] {
      platform::detach(_container.read(authProvider.notifier()).signInDev(QStringLiteral("Developer")),
                       "Developer sign-in", AppLog::shared().failureSink("app"));
    });
    _auth = container.listen(
        authProvider, [this](const platform::AsyncValue<std::optional<AuthSession>>& state) { showState(state); });
    showState(container.read(authProvider));
  }

 private:
  void showState(const platform::AsyncValue<std::optional<AuthSession>>& state) {
    _devButton->setEnabled(!state.isLoading());
    if (state.isLoading()) {
      _status->setText(QStringLiteral("Signing in…"));
    } else if (state.hasError()) {
      _status->setText(gateErrorText(state.exception()));
    } else {
      _status->setText(QStringLiteral("Sign in to continue."));
    }
  }

  platform::ProviderContainer& _container;
  QLabel* _status = nullptr;
  QPushButton* _devButton = nullptr;
  platform::Subscription _auth;
};

// Until the hall exists: who is signed in, and a sign-out.
class StandInHomePage : public QWidget {
 public:
  explicit StandInHomePage(platform::ProviderContainer& container) {
    auto* layout = centredGateColumn(*this);
    auto* who = plainGateLabel({}, QStringLiteral("home.user"));
    layout->addWidget(who);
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
};

}  // namespace

GatePages standInGatePages() {
  return GatePages{
      .signIn = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<StandInSignInPage>(container);
      },
      .home = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<StandInHomePage>(container);
      },
      .updateRequired = [](platform::ProviderContainer& container, const ApiProblem& problem)
          -> std::unique_ptr<QWidget> { return std::make_unique<UpdateRequiredPage>(container, problem); },
  };
}

}  // namespace app
