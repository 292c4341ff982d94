#pragma once
// A stand-in for the reader's off-screen measuring, for the layout controller's tests and benchmarks: it
// estimates each unit's drawn height from its text (24 per line of about 7.4 pixels a character at the text
// width, the boxes' insets, a picture 160 high, rows 56), counts what it measures and honours `stopped`
// between batches of 24 as the real measurer does. Header-only: only binaries that link the app include it.
//
//   auto measurer = std::make_shared<testing_support::EstimatingUnitMeasurer>();
//   app::BookLayoutController layout(nullptr, measurer, [](const QString&) {});
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "vtt_app/book/reader/book_layout_controller.h"

namespace testing_support {

class EstimatingUnitMeasurer final : public app::UnitMeasurer {
 public:
  static double heightOf(const app::FlowUnit& unit, const app::BookPageMetrics& metrics) {
    const double perLine = std::max(1.0, std::floor(metrics.textWidth() / 7.4));
    const auto lines = [&](const QString& text) {
      double count = 0;
      for (QStringView line : QStringView(text).split(u'\n')) count += std::max(1.0, std::ceil(line.size() / perLine));
      return count;
    };
    if (const auto* opener = app::unitAs<app::ChapterOpenerUnit>(unit)) {
      return 36 * lines(opener->chapter().heading()) + 25 + (opener->chapter().levelUp() ? 24 : 0);
    }
    if (const auto* heading = app::unitAs<app::HeadingUnit>(unit)) return 20 + 28.0 - 4 * heading->level() + 20;
    if (const auto* paragraph = app::unitAs<app::ParagraphUnit>(unit)) {
      double height = 24 * lines(paragraph->markdown());
      if (paragraph->inBox()) {
        height += (paragraph->first() ? 12 : 0) + (paragraph->last() ? 12 : 0);
        if (paragraph->first() && paragraph->block().type() == app::BlockType::sidebar) height += 24;
      }
      return height;
    }
    if (const auto* box = app::unitAs<app::BoxUnit>(unit)) {
      double height = 0;
      for (const auto& part : box->parts()) height += heightOf(*part, metrics);
      return height;
    }
    if (const auto* image = app::unitAs<app::ImageUnit>(unit)) return image->block().caption().isEmpty() ? 160 : 184;
    if (const auto* row = app::unitAs<app::RowUnit>(unit)) return 56 + 20 * static_cast<double>(std::max<qsizetype>(row->texts().size() - 1, 0));
    return 0;
  }

  QCoro::Task<std::vector<double>> measure(std::vector<app::FlowUnitPtr> units, app::BookPageMetrics metrics,
                                           std::function<bool()> stopped) override {
    ++calls;
    std::vector<double> heights;
    heights.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (i % 24 == 0 && stopped()) {
        heights.resize(units.size(), 0);
        co_return heights;
      }
      ++measured;
      heights.push_back(heightOf(*units[i], metrics));
    }
    co_return heights;
  }

  int calls = 0;
  int measured = 0;
};

}  // namespace testing_support
