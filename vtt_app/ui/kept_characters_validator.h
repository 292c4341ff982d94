#pragma once
// A line edit's filter that drops every character it does not keep from what is typed or pasted, leaving the
// caret after what it followed; what remains is always acceptable.
//
//   edit->setValidator(new KeptCharactersValidator([](QChar c) { return c >= u'0' && c <= u'9'; }, edit));
#include <QChar>
#include <QValidator>
#include <functional>

namespace app {

class KeptCharactersValidator final : public QValidator {
 public:
  explicit KeptCharactersValidator(std::function<bool(QChar)> keep, QObject* parent = nullptr);

  State validate(QString& input, int& position) const override;

 private:
  std::function<bool(QChar)> _keep;
};

}  // namespace app
