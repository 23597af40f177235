import QtQuick

// "Password Added!", centred at 33 % of the main screen's width and 24.8 % of its height
// from the bottom.
Text {
    text: "Password Added!"
    textFormat: Text.PlainText
    color: Qt.rgba(0, 171 / 255, 174 / 255, 1)
    x: parent ? parent.width * 0.33 - width / 2 : 0
    y: parent ? parent.height * (1 - 0.248) - height / 2 : 0
}
