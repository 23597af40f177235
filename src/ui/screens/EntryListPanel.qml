import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tollivar

// One rebuild of the entry list: its title, the filter and one row per shown entry, made by
// the view only as they come into sight. Without entries, the sentence "No passwords yet!".
Item {
    id: panel

    // Entries, EmptyVault or NoVault, as the code sets it.
    property int vaultState: 0
    property QtObject model
    property QtObject screen
    property url imageBase
    property string filterText
    property bool sortByTitle
    readonly property bool hasEntries: vaultState === 0
    readonly property int rowHeight: 40
    readonly property int rowSpacing: 4
    readonly property int rowPitch: rowHeight + rowSpacing
    // The scroll bar's width and the gap between it and the rows.
    readonly property int scrollGutter: 14

    // Where a rebuild puts the list back: the current row, then the scroll position, with
    // the current row kept in sight.
    function standAt(row, contentY) {
        list.forceLayout();
        list.currentIndex = row;
        const bottom = list.originY + Math.max(0, list.contentHeight - list.height);
        list.contentY = Math.max(list.originY, Math.min(contentY, bottom));
        list.positionViewAtIndex(row, ListView.Contain);
    }

    function openCurrent() {
        if (panel.hasEntries && list.currentItem)
            panel.screen.poppassword(list.currentItem.storedRow);
    }

    // The row's menu, made anew for each opening so that "Copy code" is there only for an
    // entry with a TOTP secret. It acts once closed, so that a dialog it opens gives the
    // keyboard back to the list. byKeyboard: the first item starts highlighted.
    function openMenu(row, x, y, byKeyboard) {
        if (!panel.hasEntries || row < 0 || row >= list.count)
            return;
        list.currentIndex = row;
        list.forceActiveFocus(Qt.MouseFocusReason);
        const item = list.itemAtIndex(row);
        if (!item)
            return;
        const shown = rowMenu.createObject(panel, { hasCode: panel.screen.currentHasCode() });
        shown.popup(item, x, y);
        if (byKeyboard)
            shown.currentIndex = 0;
    }

    objectName: "listpanel"
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredWidth: 1

    Text {
        id: heading

        objectName: "listtitle"
        width: parent.width
        height: 60
        text: Markup.html("[b]Entry List:[/b]")
        textFormat: Text.StyledText
        color: Theme.accent
        font.pixelSize: 20
        verticalAlignment: Text.AlignVCenter
    }
    // Off, the list is in stored order, as entries were added.
    Button {
        id: sort

        objectName: "sortbytitle"
        anchors.right: parent.right
        y: (heading.height - height) / 2
        width: 64
        height: 28
        visible: panel.hasEntries
        checkable: true
        checked: panel.sortByTitle
        text: "A–Z"
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.CheckBox
        Accessible.name: "Sort by title"
        ToolTip.visible: hovered
        ToolTip.delay: 800
        ToolTip.text: "Sorts the list by title, A to Z; off, the list is in stored order."
        onToggled: panel.screen.setSortByTitle(checked)
        contentItem: Text {
            text: sort.text
            color: sort.checked ? Theme.onAccent : Theme.text
            font.pixelSize: 13
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: sort.checked ? Theme.accent : (sort.hovered ? Theme.buttonHovered : Theme.input)
            border.width: 1
            border.color: sort.checked ? Theme.accent : Theme.border
        }
    }
    TextField {
        id: filter

        objectName: "filter"
        y: heading.height
        width: parent.width
        height: 36
        leftPadding: 10
        text: panel.filterText
        placeholderText: "Filter by title or user name"
        placeholderTextColor: Theme.hint
        color: Theme.text
        selectByMouse: true
        font.pixelSize: 14
        verticalAlignment: TextInput.AlignVCenter
        Accessible.name: "Filter the list by title or user name"
        ToolTip.visible: hovered
        ToolTip.delay: 800
        ToolTip.text: "Shows the entries whose title or user name holds what you type (Ctrl+F). "
                      + "Escape clears it."
        background: Rectangle {
            radius: 4
            color: Theme.input
            border.width: 1
            border.color: filter.activeFocus ? Theme.accent : Theme.border
        }
        onTextChanged: {
            panel.screen.setFilter(text);
            list.currentIndex = list.count > 0 ? 0 : -1;
            list.positionViewAtBeginning();
        }
        Keys.onEscapePressed: event => {
            event.accepted = filter.text.length > 0;
            filter.clear();
        }
        // Without a selection to copy, Ctrl+C here copies the current row's password, as on
        // the list.
        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy) && filter.selectedText.length === 0) {
                panel.screen.copyCurrent(2);
                event.accepted = true;
            }
        }
        Keys.onDownPressed: list.forceActiveFocus(Qt.TabFocusReason)
        Keys.onReturnPressed: panel.openCurrent()
        Keys.onEnterPressed: panel.openCurrent()
    }
    ListView {
        id: list

        objectName: "entrylist"
        y: filter.y + filter.height + 10
        width: parent.width
        // What is left under the filter, so that the last row and the scroll bar stay in sight.
        height: panel.height - y
        clip: true
        spacing: panel.hasEntries ? panel.rowSpacing : 10
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: panel.hasEntries
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Entries"
        model: panel.hasEntries ? panel.model : 1
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        Keys.onReturnPressed: panel.openCurrent()
        Keys.onEnterPressed: panel.openCurrent()
        Keys.onDeletePressed: if (panel.hasEntries) panel.screen.deleteCurrent()
        Keys.onPressed: event => {
            if (count === 0 || !panel.hasEntries)
                return;
            if (event.key === Qt.Key_Menu
                    || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                panel.openMenu(currentIndex, 20, panel.rowHeight - 4, true);
                event.accepted = true;
                return;
            }
            const page = Math.max(1, Math.floor(height / panel.rowPitch) - 1);
            let to = -1;
            if (event.key === Qt.Key_PageDown)
                to = Math.min(count - 1, currentIndex + page);
            else if (event.key === Qt.Key_PageUp)
                to = Math.max(0, currentIndex - page);
            else if (event.key === Qt.Key_Home)
                to = 0;
            else if (event.key === Qt.Key_End)
                to = count - 1;
            if (to >= 0) {
                currentIndex = to;
                event.accepted = true;
            }
        }
        delegate: Button {
            id: row

            readonly property int storedRow: panel.hasEntries ? model.storedRow : -1
            readonly property bool current: ListView.isCurrentItem && panel.hasEntries

            // Narrowed while the scroll bar shows, so that it stands beside the rows.
            width: ListView.view.width - (scrollBar.visible ? panel.scrollGutter : 0)
            height: panel.hasEntries ? panel.rowHeight : 60
            text: panel.hasEntries ? model.title : "No passwords yet!"
            focusPolicy: Qt.NoFocus
            leftPadding: 14
            rightPadding: 14
            topPadding: 2
            bottomPadding: 2
            Accessible.role: panel.hasEntries ? Accessible.ListItem : Accessible.StaticText
            Accessible.name: panel.hasEntries ? model.title + ", " + model.userName : text
            contentItem: Column {
                spacing: 1

                Text {
                    objectName: "rowtitle"
                    width: parent.width
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: panel.hasEntries ? Theme.text : Theme.soft
                    font.pixelSize: panel.hasEntries ? 15 : 16
                    horizontalAlignment: panel.hasEntries ? Text.AlignLeft : Text.AlignHCenter
                    height: panel.hasEntries ? implicitHeight : row.availableHeight
                    verticalAlignment: Text.AlignVCenter
                }
                Text {
                    objectName: "rowusername"
                    width: parent.width
                    visible: panel.hasEntries
                    // An entry where the file was changed outside Tollivar says so.
                    text: !panel.hasEntries ? ""
                          : model.unverified ? "Unverified: changed outside Tollivar"
                                             : model.userName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: panel.hasEntries && model.unverified ? Theme.errorText : Theme.muted
                    font.pixelSize: 12
                }
            }
            background: BorderImage {
                visible: panel.hasEntries
                source: panel.imageBase + (row.down ? "firstlistbuttondown.png"
                                                    : "firstlistbutton.png")
                border.left: 10
                border.right: 10
                border.top: 10
                border.bottom: 10

                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: row.current ? Qt.rgba(Theme.accent.r, Theme.accent.g,
                                                 Theme.accent.b, 0.16) : "transparent"
                    border.width: row.current ? (list.activeFocus ? 2 : 1) : 0
                    border.color: list.activeFocus ? Theme.text : Theme.accent
                }
            }
            // The current row has the keyboard inside the list; the window turns Enter on a
            // button into Space, and either opens the row.
            Keys.onSpacePressed: panel.openCurrent()
            // A click chooses the row, as in any list; a double click opens it.
            onClicked: {
                if (!panel.hasEntries)
                    return;
                list.currentIndex = index;
                list.forceActiveFocus(Qt.MouseFocusReason);
            }
            onDoubleClicked: {
                if (!panel.hasEntries)
                    return;
                list.currentIndex = index;
                list.forceActiveFocus(Qt.MouseFocusReason);
                panel.openCurrent();
            }

            // The right button only; the left one goes on to the row.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: mouse => panel.openMenu(index, mouse.x, mouse.y, false)
            }
        }
        ScrollBar.vertical: ScrollBar {
            id: scrollBar

            objectName: "scrollbar"
            width: 8
            rightPadding: 0
            anchors.right: parent.right
            policy: ScrollBar.AsNeeded
            visible: size < 1.0
            // A handle that stays big enough to take with the mouse at any length of list.
            minimumSize: availableHeight > 0 ? Math.min(1, 40 / availableHeight) : 0
            contentItem: Rectangle {
                implicitWidth: 8
                radius: 4
                color: Theme.accent
            }
        }
    }
    Component {
        id: rowMenu

        Menu {
            id: menu

            property bool hasCode
            // Run once the menu is closed.
            property var chosen: null

            objectName: "rowmenu"
            padding: 4
            background: Rectangle {
                implicitWidth: 230
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
                radius: 4
            }
            onClosed: {
                const chosen = menu.chosen;
                list.forceActiveFocus(Qt.PopupFocusReason);
                if (chosen)
                    chosen();
                menu.destroy();
            }
            Component.onCompleted: if (!hasCode) menu.removeItem(codeItem)

            RowMenuItem {
                objectName: "menucopyusername"
                text: "Copy user name"
                keys: "Ctrl+B"
                onTriggered: menu.chosen = () => panel.screen.copyCurrent(1)
            }
            RowMenuItem {
                objectName: "menucopypassword"
                text: "Copy password"
                keys: "Ctrl+C"
                onTriggered: menu.chosen = () => panel.screen.copyCurrent(2)
            }
            RowMenuItem {
                id: codeItem

                objectName: "menucopycode"
                text: "Copy code"
                keys: "Ctrl+T"
                onTriggered: menu.chosen = () => panel.screen.copyCurrentCode()
            }
            RowMenuItem {
                objectName: "menuedit"
                text: "Edit"
                onTriggered: menu.chosen = () => panel.screen.editCurrent()
            }
            RowMenuItem {
                objectName: "menudelete"
                text: "Delete"
                keys: "Delete"
                onTriggered: menu.chosen = () => panel.screen.deleteCurrent()
            }
        }
    }
    // An item of the row's menu, in the window's dark look, with its key on the right.
    component RowMenuItem: MenuItem {
        id: menuItem

        property string keys

        implicitHeight: 32
        leftPadding: 12
        rightPadding: 12
        Accessible.name: text
        contentItem: Item {
            implicitWidth: label.implicitWidth + shortcut.implicitWidth + 32

            Text {
                id: label

                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.text
                color: menuItem.highlighted ? Theme.onAccent : Theme.text
                font.pixelSize: 14
            }
            Text {
                id: shortcut

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.keys
                color: menuItem.highlighted ? Theme.onAccent : Theme.muted
                font.pixelSize: 12
            }
        }
        background: Rectangle {
            radius: 3
            color: menuItem.highlighted ? Theme.accent : "transparent"
        }
    }
    // Three rows a wheel notch, whatever the platform's wheel speed.
    MouseArea {
        objectName: "wheel"
        anchors.fill: list
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const pixels = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y
                                                   : wheel.angleDelta.y / 120 * 3 * panel.rowPitch;
            const bottom = list.originY + Math.max(0, list.contentHeight - list.height);
            list.contentY = Math.max(list.originY, Math.min(list.contentY - pixels, bottom));
        }
    }
    Text {
        objectName: "nomatch"
        anchors.horizontalCenter: list.horizontalCenter
        y: list.y + 20
        visible: panel.hasEntries && list.count === 0
        text: "No title or user name holds this text."
        color: Theme.soft
        font.pixelSize: 14
    }
}
