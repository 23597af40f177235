import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tollivar

// One rebuild of the entry list: its title and the buttons, one per stored entry, made by
// the view only as they come into sight. Without entries, a single "No passwords yet!".
Item {
    id: panel

    // Entries, EmptyVault or NoVault, as the code sets it.
    property int vaultState: 0
    property QtObject model
    property QtObject screen
    property url imageBase
    readonly property bool hasEntries: vaultState === 0

    objectName: "listpanel"
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredWidth: 1

    Text {
        id: heading

        objectName: "listtitle"
        width: parent.width
        height: 60
        text: Markup.html("[u][b]Entry List:[/b][/u]")
        textFormat: Text.StyledText
        color: Theme.accent
        font.pixelSize: 20
        verticalAlignment: Text.AlignVCenter
    }
    ListView {
        id: list

        objectName: "entrylist"
        y: heading.height + 10
        width: parent.width
        // What is left under the title, so that the last row and the scroll bar stay in sight.
        height: panel.height - y
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: panel.hasEntries ? panel.model : 1
        delegate: Button {
            id: row

            width: ListView.view.width - 14
            height: 60
            text: panel.hasEntries ? model.title : "No passwords yet!"
            focusPolicy: panel.hasEntries ? Qt.TabFocus : Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: row.clicked()
            Keys.onEnterPressed: row.clicked()
            contentItem: Text {
                text: row.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: panel.vaultState === 1 ? Theme.error : Theme.text
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Image {
                source: panel.imageBase + (panel.hasEntries
                        ? (row.down ? "firstlistbuttondown.png" : "firstlistbutton.png")
                        : (row.down ? "firstbuttondown.png" : "firstbutton.png"))

                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: 6
                    border.width: row.visualFocus ? 2 : 0
                    border.color: Theme.text
                }
            }
            onClicked: if (panel.hasEntries) panel.screen.poppassword(index)
        }
        ScrollBar.vertical: ScrollBar {
            width: 8
            rightPadding: 0
            anchors.right: parent.right
            anchors.rightMargin: 2
            policy: ScrollBar.AsNeeded
            visible: size < 1.0
            contentItem: Rectangle {
                implicitWidth: 8
                radius: 4
                color: Theme.accent
            }
        }
    }
}
