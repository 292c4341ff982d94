#pragma once
// The two framed boxes the book draws its blocks in wherever they appear (the editor's page, the Book tab,
// the Journal, the reader, the chat's card): read-aloud text behind a bar on the left, and a sidebar as a
// filled box under a header of its title and its kind.
//
//   auto* box = new ReadAloudBox(BookSurface::page, new BrindleRichView(markdown, size));
//   auto* sidebar = new SidebarBox(QStringLiteral("Lore"), sidebarTitleLine(title), body);
#include <QColor>
#include <QString>
#include <QWidget>

namespace app {

// Where a block is drawn: the editor's page and the reader, or a side panel (the Book tab, the Journal).
enum class BookSurface { page, panel };

// The fill of the read-aloud box on that surface.
QColor readAloudFill(BookSurface surface);

struct BookBoxStyle {
  QColor readAloudBar;    // the bar that marks read-aloud text wherever it appears
  double readAloudBarWidth = 3;
  QColor sidebarFill;
  QColor sidebarLabel;    // the kind after the title
  double radius = 6;
  int padding = 12;
  int headerGap = 6;      // header to body
  int footerGap = 10;     // body to footer

  static const BookBoxStyle& standard();
};

class ReadAloudBox final : public QWidget {
  Q_OBJECT

 public:
  // Takes `child` (a rich-text view or editor).
  ReadAloudBox(BookSurface surface, QWidget* child, QWidget* parent = nullptr,
               const BookBoxStyle& style = BookBoxStyle::standard());

  BookSurface surface() const { return _surface; }
  QWidget* child() const { return _child; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BookSurface _surface;
  QWidget* _child;
  const BookBoxStyle& _style;
};

// The sidebar's title as the header shows it: plain text in the small title style that elides first when
// the header is too narrow.
QWidget* sidebarTitleLine(const QString& title, QWidget* parent = nullptr);

class SidebarBox final : public QWidget {
  Q_OBJECT

 public:
  // `label` is the kind ("Tip", "Rule" or "Lore"); `title` (none: the label alone) and `footer` may be none.
  // Takes the views.
  SidebarBox(const QString& label, QWidget* title, QWidget* body, QWidget* footer = nullptr,
             QWidget* parent = nullptr, const BookBoxStyle& style = BookBoxStyle::standard());

  // What the header reads, as one line: "Lore" or "<title> · Lore" for a plain-text title.
  QString headerText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QWidget* _title;
  const BookBoxStyle& _style;
};

}  // namespace app
