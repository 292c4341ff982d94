#pragma once
// The small parts the handout and roll table pages share: the page's title field with the name rule under
// it, and a problem line (an error mark and light red text).
//
//   auto* title = new ExtraPageTitle(QStringLiteral("Untitled handout"), handout.title(), [this](const QString& t) {...});
//   auto* problem = new ExtraPageProblem(this);
//   problem->setProblem(QStringLiteral("That image is over 20 MB."));   // none hides it
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace app {

class ExtraPageTitle final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxLength = 200;

  ExtraPageTitle(const QString& hint, const QString& text, std::function<void(const QString&)> onChanged,
                 QWidget* parent = nullptr);
  QLineEdit* field() const { return _field; }

 private:
  QLineEdit* _field = nullptr;
};

class ExtraPageProblem final : public QWidget {
  Q_OBJECT

 public:
  explicit ExtraPageProblem(QWidget* parent = nullptr);
  void setProblem(const std::optional<QString>& text);
  QString text() const;

 private:
  QLabel* _text = nullptr;
};

}  // namespace app
