#include <gtest/gtest.h>

#include <QLabel>

#include "vtt_app/packs/pack_wrapped_label.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

TEST(PackWrappedLabel, AnswersAsAWrappedLabelAndMeasuresANewTextAgain) {
  const TextStyle style = appTheme().text.bodySmall;
  PackWrappedLabel kept(style);
  QLabel plain;
  plain.setTextFormat(Qt::PlainText);
  plain.setFont(style.font());
  plain.setWordWrap(true);
  const QString texts[] = {
      QStringLiteral("Short."),
      QStringLiteral("Stat blocks, handouts and tables that don't come with the scenes you ticked, and a good deal "
                     "more text so that it wraps onto several lines in a narrow column."),
      QString(),
  };
  // Each text asked at the same widths again: the kept heights of the text before never answer for it.
  for (const QString& text : texts) {
    kept.setText(text);
    plain.setText(text);
    for (const int width : {120, 320, 600, 120}) {
      EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width)) << text.toStdString() << " at " << width;
    }
  }
}

}  // namespace
}  // namespace app
