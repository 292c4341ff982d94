#pragma once
// One label–value line of a sheet page: the label in the muted small style in a fixed column, the value in
// body text after it, keyed by its object name. The right page's lists (gold, proficiencies, the About
// tab's short fields) use it.
//
//   column->addWidget(new SheetLabelLine("Gold", "40 GP", "gear-gold"));
#include <QString>
#include <QWidget>

namespace app::characters {

class SheetLabelLine : public QWidget {
  Q_OBJECT

 public:
  SheetLabelLine(const QString& label, const QString& value, const QString& key, QWidget* parent = nullptr);

  QString label() const;
  QString value() const;

  static constexpr int kLabelWidth = 110;
};

// The muted sentence of an empty section ("None yet."), keyed.
QWidget* sheetMutedLine(const QString& text, const QString& key, QWidget* parent = nullptr);

}  // namespace app::characters
