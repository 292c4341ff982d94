/*
 * Compares the one-widget line list with a real column of word-wrapped labels, the reference for
 * its look. Both are sized by their own `heightForWidth` and rendered to images, so a difference
 * in measuring shows in the sizes and one in painting shows in the pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

#include "vtt_app/packs/pack_line_list.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

// The widget is never shown: `render` paints it straight into the image, over white so that
// unpainted parts compare equal.
QImage packLinesPicture(QWidget& widget, int width) {
  widget.resize(width, widget.heightForWidth(width));
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

// The list stands in for a column of word-wrapped labels: at each width it is as tall, puts each line where
// that label was and draws the same picture.
TEST(PackLineList, MeasuresAndDrawsAsAColumnOfWrappedLabels) {
  const TextStyle style = appTheme().text.bodyMedium;
  const std::vector<QString> lines = {
      QStringLiteral("Gate"),
      QStringLiteral("The long hall under the old mill, where the river once turned the wheel and the millers kept "
                     "their grain, their tools and their secrets"),
      QStringLiteral("Cellar"),
  };
  PackLineList list(lines, style);
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::vector<QLabel*> labels;
  for (const QString& line : lines) {
    QLabel* label = styledLabel(line, style, &column);
    label->setWordWrap(true);
    layout->addWidget(label);
    labels.push_back(label);
  }
  // Coming back to 160 after 420 makes the list measure again, since it keeps the tops of one
  // width only.
  for (const int width : {160, 420, 160}) {
    const QImage expected = packLinesPicture(column, width);
    const QImage shown = packLinesPicture(list, width);
    ASSERT_EQ(shown.size(), expected.size()) << "at " << width;
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
      EXPECT_EQ(list.lineRect(index), labels[index]->geometry()) << "line " << index << " at " << width;
    }
    EXPECT_EQ(shown, expected) << "at " << width;
  }
  // Three lines have indexes 0 to 2; index 3 would be the end entry of the tops and must give an
  // empty rectangle.
  EXPECT_EQ(list.lineRect(3), QRect());
  EXPECT_TRUE(list.accessibleDescription().contains(QStringLiteral("Cellar")));
}

}  // namespace
}  // namespace app
