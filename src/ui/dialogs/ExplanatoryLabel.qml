import QtQuick
import Tollivar

// What a sign-in dialog is for, laid on top of its content's own widgets: 400 wide, a tenth
// of the content high, its top at 95 % of the content's height counted from the bottom edge
// (as the main screen's label and the moved status label are placed), so that it spans the
// band from 5 % to 15 % below the content's top; the text wrapped at 350.
Item {
    id: explanation

    property string text
    // 0: the default font size.
    property int fontSize: 0

    objectName: "explanation"
    width: 400
    height: parent ? parent.height * 0.1 : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height * (1 - 0.95) : 0

    Text {
        id: shown

        objectName: "explanationText"
        width: 350
        anchors.horizontalCenter: parent.horizontalCenter
        text: Markup.html(explanation.text)
        textFormat: Text.StyledText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.text
        Component.onCompleted: {
            if (explanation.fontSize > 0)
                shown.font.pixelSize = explanation.fontSize;
        }
    }
}
