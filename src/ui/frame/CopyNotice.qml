import QtQuick
import Tollivar

// A short line at the top of the window, over every screen and dialog, saying what was
// copied and when the clipboard clears. It takes neither the keyboard nor a click: the
// controls beneath it stay as they were.
Rectangle {
    id: notice

    property alias text: label.text

    visible: false
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 10
    // Above the layer of the dialogs, which Qt puts at 1000001.
    z: 2000000
    width: label.implicitWidth + 28
    height: label.implicitHeight + 12
    radius: 6
    color: Theme.panel
    border.width: 1
    border.color: Theme.accent

    Text {
        id: label
        objectName: "copynotice"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 13
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
