import QtQuick
import QtQuick.Controls.Basic
import Tollivar

// The look of the window's tooltips: one tooltip serves every widget that sets ToolTip.text,
// given here the window's dark colours. It stands above every dialog, whose z is its depth in
// the stack, so that a dialog's button shows its tip over the dialog.
Item {
    id: look

    visible: false
    Component.onCompleted: {
        const tip = ToolTip.toolTip;
        // Made where the style's own pieces lie, in the tooltip's item.
        const host = tip.background ? tip.background.parent : tip.contentItem.parent;
        tip.z = 1000;
        tip.padding = 8;
        tip.background = background.createObject(host);
        tip.contentItem = label.createObject(host, { tip: tip });
    }

    Component {
        id: background

        Rectangle {
            color: Theme.panel
            border.width: 1
            border.color: Theme.border
            radius: 4
        }
    }
    Component {
        id: label

        Text {
            property QtObject tip

            text: tip ? tip.text : ""
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
