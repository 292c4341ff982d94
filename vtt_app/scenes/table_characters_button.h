#pragma once
// The top bar's "Characters" button: the campaign's characters page, for the GM and the players alike;
// none while nothing opens that page or at a test player's table.
//
//   if (QWidget* button = tableCharactersButton(*this)) actions.push_back(button);
class QWidget;

namespace app {

class SceneTableScreen;

QWidget* tableCharactersButton(SceneTableScreen& screen);
// The "Content" button before it: the campaign's content library; none likewise.
QWidget* tableContentButton(SceneTableScreen& screen);

}  // namespace app
