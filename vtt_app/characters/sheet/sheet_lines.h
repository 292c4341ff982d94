#pragma once
// A column of a sheet page's plain parts until their own views come: section headings, rows of text and
// muted sentences, each keyed (its object name). Given the same keys again it only changes the texts, so
// a rebuild keeps the widgets, their focus and the scroll position.
//
//   lines->setLines({SheetLine::heading("Abilities", true), SheetLine::row("ability-STR", "Strength 16 (+3)")});
#include <QString>
#include <QWidget>
#include <vector>

class QVBoxLayout;

namespace app::characters {

struct SheetLine {
  enum class Kind { heading, row, muted };
  Kind kind = Kind::row;
  QString key;
  QString text;
  bool first = false;  // the page's first heading

  static SheetLine heading(const QString& title, bool first = false);
  static SheetLine row(QString key, QString text) { return {Kind::row, std::move(key), std::move(text)}; }
  static SheetLine muted(QString key, QString text) { return {Kind::muted, std::move(key), std::move(text)}; }
  friend bool operator==(const SheetLine&, const SheetLine&) = default;
};

class SheetLineList : public QWidget {
  Q_OBJECT

 public:
  explicit SheetLineList(QWidget* parent = nullptr);

  void setLines(std::vector<SheetLine> lines);
  const std::vector<SheetLine>& lines() const { return _lines; }
  // The view of the line with that key, or null.
  QWidget* line(const QString& key) const;

 private:
  QVBoxLayout* _column;
  std::vector<SheetLine> _lines;
  std::vector<QWidget*> _views;
};

}  // namespace app::characters
