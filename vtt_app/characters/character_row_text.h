#pragma once
// The text of a character's list row, as the hall's panel and a campaign's characters page draw it: the
// name in the title style over a muted line, each cut with an ellipsis, and the AI mark right after the
// name (or at the end of the room the name may take).
//
//   paintCharacterRowText(painter, textBox(), name, subtitle, _aiMark ? _aiMark->width() + 6 : 0);
//   if (_aiMark) placeCharacterRowMark(*_aiMark, textBox(), name);
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace app::characters {

void paintCharacterRowText(QPainter& painter, const QRectF& box, const QString& name, const QString& line,
                           double markRoom);
void placeCharacterRowMark(QWidget& mark, const QRectF& box, const QString& name);

}  // namespace app::characters
