#pragma once
// A wrapped line of plain text in one text style that works out its height at a width once for its text: a
// Pack page's nested layouts ask every label again and again for the same widths, and each answer otherwise
// lays the text out anew (a tick on the import page measured every line of the page again).
//
//   auto* line = new PackWrappedLabel(appTheme().text.bodySmall.withColor(palette::secondary), parent);
//   line->setText(QStringLiteral("These are already in this campaign."));
#include <QLabel>
#include <QString>
#include <unordered_map>

#include "vtt_app/ui/text_style.h"

namespace app {

class PackWrappedLabel final : public QLabel {
 public:
  explicit PackWrappedLabel(const TextStyle& style, QWidget* parent = nullptr, const QString& text = {});

  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The heights by width, for `_measured`'s text.
  mutable std::unordered_map<int, int> _heights;
  mutable QString _measured;
};

}  // namespace app
