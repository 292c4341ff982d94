#include "vtt_app/ui/clear_scroll.h"

#include <gtest/gtest.h>

#include <QScrollArea>

namespace app {
namespace {

// QScrollArea::setWidget turns the widget's fill on; a clear area keeps it off, whenever the content asked.
TEST(ClearScroll, NeitherTheViewportNorTheContentFillsTheirBackground) {
  QScrollArea scroll;
  makeScrollClear(scroll);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  setClearScrollWidget(scroll, content);
  EXPECT_EQ(scroll.widget(), content);
  EXPECT_FALSE(content->autoFillBackground());
  EXPECT_FALSE(scroll.viewport()->autoFillBackground());
  EXPECT_TRUE(scroll.widgetResizable());
  EXPECT_EQ(scroll.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(scroll.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // What the plain call does, which the clear one undoes.
  QScrollArea plain;
  auto* filled = new QWidget;
  filled->setAutoFillBackground(false);
  plain.setWidget(filled);
  EXPECT_TRUE(filled->autoFillBackground());
}

}  // namespace
}  // namespace app
