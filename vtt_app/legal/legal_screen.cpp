/*
 * Builds the legal page and the licence list page, both as one scrolling column of selectable text
 * blocks. Small helpers make the labels, the link buttons and the column; the screens'
 * constructors fill that column from top to bottom, with explicit spacing items because the
 * column's own spacing is zero. The static open functions find the page stack around a widget and
 * push a new screen on it. Both screens read from a licence registry they do not own.
 */
#include "vtt_app/legal/legal_screen.h"

#include <QDesktopServices>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QLabel* legalText(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Forces plain text, since QLabel otherwise guesses the format and could render a licence text
  // containing tags as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setFont(style.font());
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Changes a copy of the palette, so only this label takes the style's colour.
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color);
  label->setPalette(colours);
  return label;
}

// The press handler keeps the bare `address` pointer, not a copy of the text, so it must point to
// characters that outlive the button, such as the constants passed below.
BrindleButton* legalLink(const QString& label, const char* address, QWidget* parent) {
  auto* link = new BrindleButton(label, BrindleButtonKind::text, parent);
  link->setIcon(icons::externalLink);
  // The label alone does not say where the link leads; this gives the address to assistive
  // technology.
  link->setAccessibleDescription(QString::fromLatin1(address));
  // Nothing to say when the platform cannot open it.
  link->setOnPressed([address] { (void)QDesktopServices::openUrl(QUrl(QString::fromLatin1(address))); });
  return link;
}

// A scrolling column filling `body`, with 24 of space on every side.
QVBoxLayout* legalScrollingColumn(QWidget* body) {
  auto* scroll = new QScrollArea;
  auto* fill = new QVBoxLayout(body);
  fill->setContentsMargins(0, 0, 0, 0);
  // The scroll area is created without a parent; adding it to the layout installed on `body` makes
  // `body` its owner.
  fill->addWidget(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // Keeps the content as wide as the viewport, so word-wrapped labels reflow on a resize. As the
  // horizontal scroll bar is off, anything that cannot shrink would be cut off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  // The scroll area takes ownership of the content. Callers get the column back and reach the
  // content through its parentWidget().
  scroll->setWidget(content);
  return column;
}

// A row of links that wraps onto more lines when narrow.
class LegalLinkRow final : public QWidget {
 public:
  LegalLinkRow(std::vector<QWidget*> links, int gap) : _links(std::move(links)), _gap(gap) {
    // Takes the links over from whatever parent they were created with, so their positions are
    // relative to this row and they are deleted with it.
    for (QWidget* link : _links) link->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  // Makes the enclosing layout ask heightForWidth, without which a wrapped second line would get
  // no room.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override {
    int w = 0;
    // Counts a gap after the last link too: widths 80, 100 and 90 with a gap of 8 give 294, though
    // one line needs only 286. The height is that of a single line, as 10000 is wide enough not to
    // wrap ordinary links.
    for (QWidget* link : _links) w += link->sizeHint().width() + _gap;
    return {w, arrange(10000, false)};
  }
  // A minimum width of 0 lets the column get narrower than one full line of links; the height
  // follows the current width.
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  // Does both the measuring and the placing, so the reported height matches the real layout. For
  // width 200, gap 8 and links 80, 100 and 90 wide, all 30 high: the second starts at 88 and ends
  // at 188, the third would end at 286 and so wraps to y = 38, and the result is 68.
  int arrange(int width, bool place) const {
    int x = 0, y = 0, line = 0;
    for (QWidget* link : _links) {
      const QSize size = link->sizeHint();
      // The x > 0 test keeps a link wider than the row on the line it starts; otherwise it would
      // wrap from an empty line and leave a stray gap above it.
      if (x > 0 && x + size.width() > width) {
        x = 0;
        y += line + _gap;
        line = 0;
      }
      // The size queries pass false, so asking for a height never moves a link.
      if (place) link->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + _gap;
      line = std::max(line, size.height());
    }
    return y + line;
  }

  std::vector<QWidget*> _links;
  int _gap;
};

}  // namespace

LegalScreen::LegalScreen(LicenceRegistry& licences, QWidget* parent)
    : BrindleScreen(new QWidget,
                    {.handlesEscape = true,
                     .topBar = new BrindleTopBar(QStringLiteral("Legal & attribution")),
                     .background = app::palette::surface},
                    parent),
      _licences(licences) {
  const TextTheme& text = appTheme().text;
  // Has to run before the local `body` below is declared, which hides the body() accessor for the
  // rest of the constructor.
  QVBoxLayout* column = legalScrollingColumn(body());
  QWidget* content = column->parentWidget();
  auto heading = [&](const QString& title) { column->addWidget(legalText(title, text.titleMedium, content)); };
  const QString srd = QString::fromLatin1(legal::srdAddress);
  const QString ccBy = QString::fromLatin1(legal::ccByAddress);
  const QString open5e = QString::fromLatin1(legal::open5eAddress);
  const QString open5eApi = QString::fromLatin1(legal::open5eApiAddress);
  const TextStyle body = text.bodyMedium;

  heading(QStringLiteral("Game content"));
  column->addSpacing(8);
  // This is the attribution that the CC BY 4.0 licence asks for, so the source, its licensor and
  // the licence address must stay when the wording is edited. The addresses come from the
  // constants that the link buttons also use.
  column->addWidget(legalText(
      QStringLiteral("This work includes material from the System Reference Document 5.2.1 (“SRD 5.2.1”) by Wizards "
                     "of the Coast LLC, available at ") +
          srd +
          QStringLiteral(". The SRD 5.2.1 is licensed under the Creative Commons Attribution 4.0 International "
                         "License, available at ") +
          ccBy + QStringLiteral("."),
      body, content));
  column->addSpacing(12);
  column->addWidget(legalText(
      QStringLiteral("The SRD content in this app was converted from Open5e (") + open5e + QStringLiteral(", ") +
          open5eApi +
          QStringLiteral("): reformatted into the app's own data, with structured rules (resources, proficiencies, "
                         "senses and the like) and choices added, and a few errors in the conversion corrected. "
                         "Content a group enters itself is theirs and is visible only to members of the campaign it "
                         "belongs to; members can copy entries into another campaign they belong to."),
      body, content));
  column->addSpacing(8);
  // The links are created under `content` and then move to the row, which itself gets its parent
  // from addWidget.
  column->addWidget(new LegalLinkRow({legalLink(QStringLiteral("The SRD"), legal::srdAddress, content),
                                      legalLink(QStringLiteral("CC-BY-4.0"), legal::ccByAddress, content),
                                      legalLink(QStringLiteral("Open5e"), legal::open5eApiAddress, content)},
                                     8));
  column->addSpacing(24);
  heading(QStringLiteral("Your account"));
  column->addSpacing(8);
  column->addWidget(legalText(
      QStringLiteral("To delete your account, open Settings, choose Account, then Delete account. It deletes the "
                     "campaigns you run, for everyone, takes you out of the ones you play in, deletes your "
                     "characters, homebrew and uploads, and signs you out everywhere. Players whose characters use "
                     "your homebrew keep their own copy of it. This can’t be undone."),
      body, content));
  column->addSpacing(12);
  column->addWidget(legalText(QStringLiteral("If you can’t open the app, email ") +
                                  QString::fromLatin1(legal::privacyAddress) +
                                  QStringLiteral(" with your Discord username and we’ll delete your data within 30 "
                                                 "days."),
                              body, content));
  column->addSpacing(24);
  heading(QStringLiteral("Software"));
  column->addSpacing(8);
  auto* licencesButton =
      new BrindleButton(QStringLiteral("Open-source licences"), BrindleButtonKind::outlined, content);
  // The registry is held by reference and read again on each press, so it must outlive this
  // screen.
  licencesButton->setOnPressed([this] { openLicences(this, _licences); });
  // Aligned left to keep the button at its natural width; without it the column would stretch it
  // across the page.
  column->addWidget(licencesButton, 0, Qt::AlignLeft);
  // Takes up the spare height, so a tall window leaves its blank space below the text instead of
  // between the blocks.
  column->addStretch(1);
}

Route* LegalScreen::open(QWidget* context, LicenceRegistry& licences) {
  PageStack* stack = PageStack::of(context);
  // Null tells the caller that no page was opened because the widget is in no page stack. On
  // success the stack owns the route.
  if (!stack) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(std::make_unique<LegalScreen>(licences)));
}

Route* LegalScreen::openLicences(QWidget* context, LicenceRegistry& licences) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(std::make_unique<LicencesScreen>(licences)));
}

LicencesScreen::LicencesScreen(LicenceRegistry& licences, QWidget* parent)
    : BrindleScreen(new QWidget,
                    {.handlesEscape = true,
                     .topBar = new BrindleTopBar(QStringLiteral("Open-source licences")),
                     .background = app::palette::surface},
                    parent) {
  const TextTheme& text = appTheme().text;
  QVBoxLayout* column = legalScrollingColumn(body());
  QWidget* content = column->parentWidget();
  bool first = true;
  // The registry is read once, during construction, so a licence added later appears only when the
  // page is opened again.
  for (const Licence& licence : licences.collect()) {
    // The gap goes before each entry but the first, so the column's top margin stays at 24.
    if (!first) column->addSpacing(24);
    first = false;
    column->addWidget(legalText(licence.packages.join(QStringLiteral(", ")), text.titleMedium, content));
    column->addSpacing(8);
    column->addWidget(legalText(licence.text, text.bodySmall, content));
  }
  column->addStretch(1);
}

}  // namespace app
