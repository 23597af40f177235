import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tollivar

// The widgets that the entry list screen builds over its layout: a row holding the left
// column (search bar, search button, "Go Back"); each rebuild of the list adds its panel.
// The row keeps a margin from the window's edges, as the main screen's widgets do. The list's
// shortcuts live here, since the panel goes with every rebuild.
RowLayout {
    id: mainlayout

    property QtObject screen
    property url imageBase
    readonly property int margin: 24

    objectName: "mainlayout"
    x: margin
    y: margin
    width: parent ? parent.width - 2 * margin : 0
    height: parent ? parent.height - 2 * margin : 0
    spacing: 10

    Shortcut {
        sequence: "Ctrl+F"
        enabled: mainlayout.visible
        onActivated: mainlayout.screen.focusFilter()
    }
    Shortcut {
        sequence: "Ctrl+B"
        enabled: mainlayout.visible
        onActivated: mainlayout.screen.copyCurrent(1)
    }
    Shortcut {
        sequence: "Ctrl+T"
        enabled: mainlayout.visible
        onActivated: mainlayout.screen.copyCurrentCode()
    }
    // In an input with a selection, Ctrl+C copies the selection, as anywhere.
    Shortcut {
        sequence: "Ctrl+C"
        enabled: mainlayout.visible
        onActivated: {
            const input = mainlayout.Window.activeFocusItem;
            if (input && input.selectedText !== undefined && input.selectedText.length > 0)
                input.copy();
            else
                mainlayout.screen.copyCurrent(2);
        }
    }

    Item {
        id: column

        objectName: "leftcolumn"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1

        TextField {
            id: searchbar

            objectName: "searchbar"
            Accessible.name: "Search for a password by its title"
            width: 200
            height: 40
            leftPadding: 10
            placeholderText: "Search for a Password"
            placeholderTextColor: Theme.hint
            color: Theme.searchText
            selectByMouse: true
            font.pixelSize: 14
            verticalAlignment: TextInput.AlignVCenter
            onAccepted: mainlayout.screen.searchresult(search)
            background: Rectangle {
                color: Theme.input
            }
            cursorDelegate: Component {
                Rectangle {
                    width: 2
                    color: Theme.accent
                    visible: searchbar.activeFocus
                }
            }
        }
        Button {
            id: search

            objectName: "search"
            Accessible.role: Accessible.Button
            Accessible.name: "Search"
            // At 51 % of the column, unless that would cover the search bar.
            x: Math.max(column.width * 0.51, searchbar.width)
            width: 40
            height: 40
            focusPolicy: Qt.NoFocus
            background: Image {
                source: mainlayout.imageBase + (search.down ? "SearchOnDown.png" : "Search.png")
            }
            onClicked: mainlayout.screen.searchresult(search)
        }
        Button {
            id: back

            objectName: "goback"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: 150
            height: 96
            text: "Go Back"
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            contentItem: Text {
                text: back.text
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            // The outline shows only with the keyboard on the button.
            background: Image {
                source: mainlayout.imageBase
                        + (back.down ? "Main Window Button Ondown.png" : "Main Window Button.png")

                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: 10
                    border.width: back.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
            onClicked: mainlayout.screen.screenswitch(back)
        }
    }
}
