import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tollivar

// The frame of every dialog: fixed size, title, accent line, stretched background, modal.
// Enter presses the default button wherever no input or button takes it. The dialog takes the
// keyboard when it opens (ui/frame/Dialog.h); Tab, Escape and Enter on a button are handled
// for the whole window in one place (ui/frame/Keyboard.h).
Popup {
    id: frame

    property string title
    property int titleAlignment: Text.AlignLeft
    property bool separator: true
    property bool autoDismiss: true
    property url backgroundSource
    property Item body

    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 12
    closePolicy: autoDismiss ? Popup.CloseOnPressOutside : Popup.NoAutoClose

    background: Image {
        source: frame.backgroundSource
        fillMode: Image.Stretch
    }

    T.Overlay.modal: Rectangle {
        color: Theme.overlay
    }

    contentItem: Item {
        Keys.onReturnPressed: frame.pressDefault()
        Keys.onEnterPressed: frame.pressDefault()

        Text {
            id: heading
            objectName: "title"
            visible: frame.title !== ""
            width: parent.width
            height: visible ? 30 : 0
            text: frame.title
            textFormat: Text.PlainText
            horizontalAlignment: frame.titleAlignment
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 17
            font.bold: true
        }
        Rectangle {
            id: line
            objectName: "separator"
            visible: frame.separator
            anchors.top: heading.bottom
            width: parent.width
            height: visible ? 2 : 0
            color: Theme.accent
        }
        Item {
            id: area
            anchors.top: line.bottom
            anchors.topMargin: heading.visible || line.visible ? 10 : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    function pressDefault() {
        const button = frame.body ? frame.body.defaultButton : null;
        if (button && button.visible && button.enabled)
            button.clicked();
    }

    Component.onCompleted: {
        body.parent = area;
        body.anchors.fill = area;
    }
}
