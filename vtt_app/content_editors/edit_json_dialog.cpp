/*
 * Shows a JSON object as text in a dialog and gives the caller the edited object, or nothing if
 * the dialog closes without applying. editAsJson pushes the dialog and waits for its route to end.
 * Apply parses the text: a valid object goes to the callback and the dialog closes with true,
 * while bad text leaves it open with an error. The content and buttons are built before the dialog
 * exists, so the constructor finds them again by object name.
 */
#include "vtt_app/content_editors/edit_json_dialog.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/json_parse.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::content_editors {

namespace {

// Deeper than any entry the editors write, shallow enough that copying and comparing stay cheap.
constexpr std::size_t kEditedJsonMaxDepth = 64;

// The outline around the text field.
class JsonTextOutline final : public QWidget {
 public:
  explicit JsonTextOutline(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const InputStyle& input = appTheme().input;
    painter.setPen(QPen(palette::outline, 1));
    painter.setBrush(input.fill);
    // The half-pixel inset keeps the 1-wide stroke inside the widget: at a width of 640 the line
    // runs from 0.5 to 639.5 and covers 0 to 640.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), input.radius, input.radius);
  }
};

QWidget* editJsonContent(const base::Json& data, const QString& key) {
  auto* content = new QWidget;
  content->setFixedSize(640, 520);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  QLabel* error = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::error), content);
  error->setObjectName(key + QStringLiteral("-error"));
  error->setWordWrap(true);
  error->hide();
  column->addWidget(error);
  auto* outline = new JsonTextOutline(content);
  auto* inside = new QVBoxLayout(outline);
  inside->setContentsMargins(8, 6, 4, 6);
  auto* text = new QPlainTextEdit(outline);
  text->setObjectName(key);
  text->setAccessibleName(QStringLiteral("Data as JSON"));
  text->setFrameShape(QFrame::NoFrame);
  // With the viewport unfilled and the base colour transparent, the fill painted by the outline
  // shows through.
  text->viewport()->setAutoFillBackground(false);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  mono.setPointSize(12);
  text->setFont(mono);
  QPalette colours = text->palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Text, palette::onSurface);
  text->setPalette(colours);
  text->setPlainText(QString::fromStdString(data.dump(2)));
  inside->addWidget(text);
  column->addWidget(outline, 1);
  return content;
}

std::vector<QWidget*> editJsonActions() {
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("edit-json-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  // Gets no handler here because the dialog it must act on is not built yet; the constructor sets
  // it.
  auto* apply = new BrindleButton(QStringLiteral("Apply"), BrindleButtonKind::primary);
  apply->setObjectName(QStringLiteral("edit-json-apply"));
  return {cancel, apply};
}

}  // namespace

EditJsonDialog::EditJsonDialog(const base::Json& data, const QString& key, std::function<void(base::Json)> onApplied)
    : BrindleDialog(QStringLiteral("Edit as JSON"), editJsonContent(data, key), editJsonActions()),
      _onApplied(std::move(onApplied)) {
  setObjectName(QStringLiteral("edit-json-dialog"));
  // These names must match the ones editJsonContent gives its widgets, or the pointers would be
  // null.
  _text = findChild<QPlainTextEdit*>(key);
  _error = findChild<QLabel*>(key + QStringLiteral("-error"));
  findChild<BrindleButton*>(QStringLiteral("edit-json-apply"))->setOnPressed([this] { apply(); });
}

// Uses isHidden, which reflects the explicit hide and show calls, so the answer holds even while
// the dialog itself is not on screen.
QString EditJsonDialog::errorText() const { return _error->isHidden() ? QString() : _error->text(); }

base::Json EditJsonDialog::parse(const QString& text) {
  // Kept in a local because the string_view below points into its buffer.
  const QByteArray bytes = text.toUtf8();
  base::Json parsed = base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                      kEditedJsonMaxDepth, "The text");
  // Text such as [1, 2] is valid JSON but no object, so it is refused with the same error type as
  // a syntax error.
  if (!parsed.is_object()) throw base::FormatError("The data must be a JSON object");
  return parsed;
}

void EditJsonDialog::apply() {
  base::Json parsed;
  try {
    parsed = parse(_text->toPlainText());
  } catch (const base::FormatError& error) {
    _error->setText(QStringLiteral("The JSON is invalid: ") + QString::fromStdString(error.message()));
    _error->show();
    return;
  }
  // Runs before the close, so the object is stored by the time the waiting editAsJson resumes.
  if (_onApplied) _onApplied(std::move(parsed));
  closeBrindleDialog(this, true);
}

// data is a reference and is read only before the co_await, so it need not outlive the dialog.
QCoro::Task<std::optional<base::Json>> editAsJson(QWidget* context, const base::Json& data, QString key) {
  // Shared by the dialog's callback, which fills it, and this coroutine, which reads it after the
  // close.
  auto applied = std::make_shared<std::optional<base::Json>>();
  auto* dialog = new EditJsonDialog(data, key, [applied](base::Json object) { *applied = std::move(object); });
  QPlainTextEdit* field = dialog->textField();
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, field);
  if (!route) co_return std::nullopt;
  const QVariant closed = co_await route->result();
  // Nothing but a result of true counts as applied.
  if (!closed.isValid() || !closed.toBool()) co_return std::nullopt;
  co_return *applied;
}

}  // namespace app::content_editors
