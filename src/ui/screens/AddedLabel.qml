import QtQuick
import Tollivar

// "Password Added!", centred at 33 % of the main screen's width and 24.8 % of its height
// from the bottom.
Text {
    text: "Password Added!"
    textFormat: Text.PlainText
    color: Theme.accent
    x: parent ? parent.width * 0.33 - width / 2 : 0
    y: parent ? parent.height * (1 - 0.248) - height / 2 : 0
}
