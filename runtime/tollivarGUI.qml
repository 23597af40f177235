import QtQuick
import QtQuick.Controls.Basic
import Tollivar

// The layout of Tollivar's window: its screens and the contents of its dialogs.
// The code reads and writes only the widgets bound to the properties of each screen and
// content class, and the buttons here call the methods of those classes. A content class is
// laid out inside a ContentLayout; every opening of a dialog makes a new object from it.
// QML type names start with a capital: signup_error is Signup_error, resultpop is Resultpop.
Screen_Manager {
    id: manager

    transitionDuration: 0.2

    // A text input whose looks the code switches: backgroundColor, placeholderTextColor,
    // cursorColor and placeholderText. Enter moves on to nextInput, or in the last input of a
    // form (submits) does what the form's main button does; otherwise it goes on to the
    // dialog's default button.
    component Input: TextField {
        id: input

        property color backgroundColor: Theme.input
        property color cursorColor: Theme.accent
        property Item nextInput: null
        property bool submits: false
        signal submitted

        function enter(event) {
            if (input.nextInput) {
                input.nextInput.forceActiveFocus(Qt.TabFocusReason);
            } else if (input.submits) {
                input.submitted();
            } else {
                event.accepted = false;
                return;
            }
            event.accepted = true;
        }

        Keys.onReturnPressed: (event) => input.enter(event)
        Keys.onEnterPressed: (event) => input.enter(event)
        // What a screen reader says: the hint the input starts with, which an error look
        // would replace.
        Component.onCompleted: {
            if (!Accessible.name)
                Accessible.name = placeholderText.replace("\n", " ");
        }

        implicitHeight: 44
        leftPadding: 14
        rightPadding: 14
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.text
        placeholderTextColor: Theme.hint
        selectionColor: Theme.accent
        selectedTextColor: Theme.window
        selectByMouse: true
        font.family: Qt.application.font.family
        font.pixelSize: 15

        background: Rectangle {
            radius: 6
            color: input.backgroundColor
            border.width: input.activeFocus ? 1 : 0
            border.color: Theme.accentLight
        }
        // Spelled out as a Component: Qt 6.4 does not wrap one implicitly in an inline
        // component.
        cursorDelegate: Component {
            Rectangle {
                id: cursor
                width: 2
                color: input.cursorColor
                visible: input.activeFocus && input.selectionStart === input.selectionEnd

                Connections {
                    target: input
                    function onCursorPositionChanged() {
                        cursor.opacity = 1;
                        blink.restart();
                    }
                }
                Timer {
                    id: blink
                    interval: 530
                    repeat: true
                    running: input.activeFocus
                    onTriggered: cursor.opacity = cursor.opacity > 0 ? 0 : 1
                    onRunningChanged: cursor.opacity = 1
                }
            }
        }
    }

    // A master password input: hides what is typed until its Show button is checked, and
    // hides it again whenever it is emptied and whenever the screen changes.
    component PasswordInput: Input {
        id: secret

        echoMode: reveal.checked ? TextInput.Normal : TextInput.Password
        passwordCharacter: "\u2022"
        rightPadding: 66
        onTextChanged: if (text === "") reveal.checked = false

        Connections {
            target: manager
            function onCurrentChanged() { reveal.checked = false; }
        }

        Button {
            id: reveal
            objectName: "reveal"
            checkable: true
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: checked ? "Hide password" : "Show password"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 54
            height: 30
            text: checked ? "Hide" : "Show"
            contentItem: Text {
                text: reveal.text
                textFormat: Text.PlainText
                color: Qt.colorEqual(secret.backgroundColor, Theme.input) ? Theme.accent : Theme.text
                font.pixelSize: 12
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 4
                color: reveal.down ? Theme.shade : "transparent"
            }
        }
    }

    // A label that shows the message markup: [color=rrggbb], [b], [u] and line breaks. With
    // shrinkToFit, a message longer than the label's height gets a smaller font instead of
    // running over what lies below.
    component MarkupLabel: Item {
        id: markupLabel

        property string text
        property color color: Theme.text
        property int horizontalAlignment: Text.AlignLeft
        property int fontSize: 14
        property bool shrinkToFit: false

        implicitWidth: shown.implicitWidth
        implicitHeight: shown.implicitHeight

        Text {
            id: shown
            width: parent.width
            height: markupLabel.shrinkToFit ? parent.height : implicitHeight
            fontSizeMode: markupLabel.shrinkToFit ? Text.Fit : Text.FixedSize
            minimumPixelSize: 9
            text: Markup.html(markupLabel.text)
            textFormat: Text.StyledText
            color: markupLabel.color
            wrapMode: Text.WordWrap
            horizontalAlignment: markupLabel.horizontalAlignment
            lineHeight: 1.1
            font.pixelSize: markupLabel.fontSize
        }
    }

    // A label whose text always shows as written.
    component PlainLabel: Text {
        textFormat: Text.PlainText
        color: Theme.text
        wrapMode: Text.WordWrap
        lineHeight: 1.1
        font.pixelSize: 14
    }

    // Space, Enter and Return press a focused button alike (the window's keyboard turns
    // Enter on a button into Space), so a checkable one toggles on each.
    component ActionButton: Button {
        id: action

        property bool primary: false

        implicitWidth: 140
        implicitHeight: 42
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        font.family: Qt.application.font.family
        font.pixelSize: 15
        font.bold: true

        contentItem: Text {
            text: action.text
            textFormat: Text.PlainText
            color: action.primary ? Theme.onAccent : Theme.text
            font: action.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: action.primary
                   ? (action.down ? Theme.accentPressed : action.hovered ? Theme.accentHovered : Theme.accent)
                   : (action.down ? Theme.buttonPressed : action.hovered ? Theme.buttonHovered : Theme.input)
            border.width: action.visualFocus ? 2 : action.primary ? 0 : 1
            border.color: action.visualFocus ? Theme.text : Theme.border
        }
    }

    component LinkButton: Button {
        id: link

        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        font.family: Qt.application.font.family
        font.pixelSize: 14
        font.bold: true

        contentItem: Text {
            text: link.text
            textFormat: Text.PlainText
            color: link.down ? Theme.accentPressed : Theme.accent
            font.family: link.font.family
            font.pixelSize: link.font.pixelSize
            font.bold: true
            font.underline: link.hovered || link.visualFocus
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Item {}
    }

    // The five steps of the strength estimate, lit up to the score: in the accent colour
    // once the score needs no attention, else in the error colour. A score of -1 lights none.
    component StrengthBar: Row {
        id: bar

        property int score: -1

        spacing: 3

        Repeater {
            model: Strength.steps

            Rectangle {
                required property int index

                width: (bar.width - bar.spacing * (Strength.steps - 1)) / Strength.steps
                height: bar.height
                radius: 2
                color: index > bar.score ? Theme.border
                                         : Strength.enough(bar.score) ? Theme.accent : Theme.error
            }
        }
    }

    // How strong a password is, in words and as a bar, judged as the audit judges it;
    // userWords are what an attacker tries first, the entry's title and user name. It shows
    // only words, never the password, and hides while there is none.
    component StrengthHint: Item {
        id: hint

        property string label: "Strength"
        property string password
        property var userWords: []
        readonly property int score: password === "" ? -1 : Strength.score(password, userWords)
        readonly property string word: score < 0 ? "" : Strength.word(score)

        visible: password !== ""
        implicitHeight: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: hint.label + ": " + hint.word

        Text {
            objectName: "strengthword"
            anchors.left: parent.left
            anchors.right: hintBar.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: hint.label + ": " + hint.word
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.muted
            font.pixelSize: 13
        }
        StrengthBar {
            id: hintBar
            objectName: "strengthbar"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 6
            score: hint.score
        }
    }

    // The strength hint under a master password being chosen, with why it matters: the key
    // is made from it alone, so it is all that guards a copy of the vault's files. A weak one
    // is not refused.
    component MasterStrength: Column {
        property alias password: masterHint.password
        property alias userWords: masterHint.userWords
        // Off where the form's rules say why already, for want of room.
        property alias explains: masterWhy.visible

        spacing: 4

        StrengthHint {
            id: masterHint
            objectName: "strength"
            width: parent.width
            label: "Strength"
        }
        PlainLabel {
            id: masterWhy
            objectName: "strengthwhy"
            width: parent.width
            color: Theme.muted
            font.pixelSize: 12
            text: "Make it strong: should your vault files or their backup ever be copied, it "
                  + "is all that stands between the copy and your entries."
        }
    }

    // Parts of the entry dialogs.
    component FieldLabel: Text {
        width: 78
        height: 40
        color: Theme.muted
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
    }
    // A text longer than the input shows its start, unless the user is at work in it; the
    // whole of it shows in a tooltip on hover or focus, but never while it is masked.
    component FieldInput: Input {
        id: field

        readonly property bool cut: contentWidth > width - leftPadding - rightPadding
        readonly property bool masked: echoMode !== TextInput.Normal

        function showStart() {
            if (!activeFocus) {
                cursorPosition = 0;
                ensureVisible(0);
            }
        }

        implicitHeight: 40
        font.pixelSize: 14
        color: readOnly ? Theme.text : Theme.accentLight
        onTextChanged: showStart()
        onWidthChanged: showStart()
        onEchoModeChanged: showStart()

        ToolTip.text: masked ? "" : text
        ToolTip.visible: cut && !masked && (hovered || activeFocus)
        ToolTip.delay: 400
    }
    component SmallButton: ActionButton {
        width: 58
        height: 40
        font.pixelSize: 12
    }

    // The four fields of an entry dialog with its copy buttons and actions. The inputs are
    // read-only while the dialog is viewing and editable while Edit is down; the password
    // stays hidden while the dialog masks it.
    component EntryForm: Item {
        id: form

        required property QtObject popup
        property alias titleInput: titleField
        property alias usernameInput: usernameField
        property alias passwordInput: passwordField
        property alias notesInput: notesField
        property alias closeButton: formClose
        property alias deleteButton: formDelete
        property alias editButton: formEdit
        property alias editToggle: formToggle

        // Ctrl+B, Ctrl+C and Ctrl+T copy from the dialog in any of its inputs: the code of
        // EntryPopup sees them at the window, before the inputs do.
        Shortcut {
            sequence: "Ctrl+G"
            enabled: form.visible && form.popup.found && !form.popup.viewing
            onActivated: form.popup.generatePassword()
        }

        Column {
            width: parent.width
            spacing: 8

            Row {
                spacing: 8
                FieldLabel { text: "Title" }
                FieldInput {
                    id: titleField
                    Accessible.name: "Title"
                    readOnly: form.popup.viewing || !form.popup.found
                    objectName: "title"
                    width: form.width - 86
                }
            }
            Row {
                spacing: 8
                FieldLabel { text: "User name" }
                FieldInput {
                    id: usernameField
                    Accessible.name: "User name"
                    readOnly: form.popup.viewing || !form.popup.found
                    objectName: "username"
                    width: form.width - (form.popup.found ? 152 : 86)
                }
                SmallButton {
                    objectName: "copyusername"
                    Accessible.name: "Copy user name"
                    visible: form.popup.found
                    text: "Copy"
                    onClicked: form.popup.copytoclip1()
                    ToolTip.visible: hovered || visualFocus
                    ToolTip.delay: 500
                    ToolTip.text: "Copy the user name (Ctrl+B)"
                }
            }
            Row {
                spacing: 8
                FieldLabel { text: "Password" }
                FieldInput {
                    id: passwordField
                    Accessible.name: "Password"
                    readOnly: form.popup.viewing || !form.popup.found
                    objectName: "password"
                    width: form.width - (form.popup.found ? 218 : 86)
                           - (formGenerate.visible ? 66 : 0)
                    echoMode: form.popup.mask && form.popup.found ? TextInput.Password
                                                                  : TextInput.Normal
                    passwordCharacter: "\u2022"
                }
                SmallButton {
                    objectName: "reveal"
                    Accessible.name: form.popup.mask ? "Show password" : "Hide password"
                    visible: form.popup.found
                    text: form.popup.mask ? "Show" : "Hide"
                    onClicked: form.popup.mask = !form.popup.mask
                }
                // While editing; out of the Tab order, Ctrl+G does it from the keys.
                SmallButton {
                    id: formGenerate
                    objectName: "generate"
                    Accessible.name: "Generate a password"
                    visible: form.popup.found && !form.popup.viewing
                    focusPolicy: Qt.NoFocus
                    text: "New"
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    ToolTip.text: "Generate a password (Ctrl+G)"
                    onClicked: form.popup.generatePassword()
                }
                SmallButton {
                    objectName: "copypassword"
                    Accessible.name: "Copy password"
                    visible: form.popup.found
                    text: "Copy"
                    onClicked: form.popup.copytoclip2()
                    ToolTip.visible: hovered || visualFocus
                    ToolTip.delay: 500
                    ToolTip.text: "Copy the password (Ctrl+C)"
                }
            }
            // The one-time code of a secret in the notes, with a bar for the seconds left of
            // its period; the notes give up its height, so the dialog keeps its size.
            Row {
                id: codeRow

                objectName: "coderow"
                visible: form.popup.found && form.popup.hasSecret
                spacing: 8
                FieldLabel { text: "One-time code"; wrapMode: Text.WordWrap }
                Item {
                    width: form.width - (form.popup.code.length > 0 ? 152 : 86)
                    height: 40

                    PlainLabel {
                        objectName: "code"
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.top: parent.top
                        height: form.popup.code.length > 0 ? 32 : 40
                        verticalAlignment: Text.AlignVCenter
                        visible: form.popup.code.length > 0
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "One-time code " + text
                        font.pixelSize: 22
                        font.bold: true
                        font.letterSpacing: 1
                        color: Theme.accentLight
                        text: form.popup.code
                    }
                    Rectangle {
                        objectName: "codebar"
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.bottom: parent.bottom
                        width: parent.width - 28
                        height: 4
                        radius: 2
                        visible: form.popup.code.length > 0
                        color: Theme.input

                        Rectangle {
                            objectName: "codeleft"
                            width: form.popup.period > 0
                                   ? parent.width * form.popup.secondsLeft / form.popup.period : 0
                            height: parent.height
                            radius: parent.radius
                            // The last few seconds stand out: a code copied now soon expires.
                            color: form.popup.secondsLeft <= 5 ? Theme.error : Theme.accent
                        }
                    }
                    PlainLabel {
                        objectName: "codeerror"
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: form.popup.code.length === 0
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        color: Theme.muted
                        text: form.popup.codeError
                        // A sentence cut short shows whole on hover.
                        ToolTip.visible: truncated && errorHover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: text

                        HoverHandler {
                            id: errorHover
                        }
                    }
                }
                SmallButton {
                    objectName: "copycode"
                    Accessible.name: "Copy one-time code"
                    visible: form.popup.code.length > 0
                    text: "Copy"
                    onClicked: form.popup.copyCode()
                    ToolTip.visible: hovered || visualFocus
                    ToolTip.delay: 500
                    ToolTip.text: "Copy the one-time code (Ctrl+T)"
                }
            }
            // Notes may hold line breaks (an import brings them): a text area that scrolls. Tab
            // moves on from it and Enter types no line break, which typed notes may not gain.
            Row {
                spacing: 8
                FieldLabel { text: "Notes" }
                ScrollView {
                    id: notesView
                    width: form.width - 86
                    height: codeRow.visible ? 124 - codeRow.height - 8 : 124
                    background: Rectangle {
                        radius: 6
                        color: Theme.input
                        border.width: notesField.activeFocus ? 1 : 0
                        border.color: Theme.accentLight
                    }
                    // Notes that overflow say so: their scroll bar stands as long as they do.
                    ScrollBar.vertical: ScrollBar {
                        objectName: "notesscroll"
                        parent: notesView
                        x: notesView.width - width - 2
                        y: notesView.topPadding + 4
                        width: 6
                        height: notesView.availableHeight - 8
                        policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                        // Seen and taken with the mouse at any length of notes.
                        minimumSize: availableHeight > 0 ? Math.min(1, 24 / availableHeight) : 0
                        contentItem: Rectangle {
                            implicitWidth: 6
                            radius: 3
                            color: Theme.accent
                        }
                    }

                    TextArea {
                        id: notesField
                        objectName: "notes"
                        Accessible.name: "Notes"
                        readOnly: form.popup.viewing || !form.popup.found || form.popup.notesCut
                        wrapMode: TextEdit.Wrap
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 10
                        bottomPadding: 10
                        color: readOnly ? Theme.text : Theme.accentLight
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.window
                        selectByMouse: true
                        font.family: Qt.application.font.family
                        font.pixelSize: 14
                        background: null
                    }
                }
            }
            PlainLabel {
                objectName: "status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: Theme.accentLight
                text: form.popup.status
            }
        }
        Row {
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8

            ActionButton {
                id: formToggle
                objectName: "edittoggle"
                width: (form.width - 24) / 4
                visible: form.popup.found
                checkable: true
                text: checked ? "Editing" : "Edit"
                onCheckedChanged: if (checked) titleField.forceActiveFocus()
            }
            ActionButton {
                id: formEdit
                objectName: "edit"
                width: (form.width - 24) / 4
                visible: form.popup.found
                enabled: formToggle.checked
                opacity: enabled ? 1 : 0.5
                primary: true
                text: "Save"
            }
            ActionButton {
                id: formDelete
                objectName: "delete"
                width: (form.width - 24) / 4
                visible: form.popup.found
                text: "Delete"
            }
            ActionButton {
                id: formClose
                objectName: "close"
                width: (form.width - 24) / 4
                text: "Close"
            }
        }
    }

    // A yes-or-no question in a dialog. The default button, yes unless yesIsDefault is false,
    // looks primary. A text longer than the room above the buttons gets a smaller font; a
    // folder too long for a line breaks anywhere.
    component Question: Item {
        id: question

        property alias text: questionText.text
        property alias label: questionText
        property alias yesText: questionYes.text
        property alias noText: questionNo.text
        property alias yesButton: questionYes
        property alias noButton: questionNo
        property bool yesIsDefault: true

        anchors.fill: parent

        PlainLabel {
            id: questionText
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: questionButtons.top
            anchors.bottomMargin: 10
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            fontSizeMode: Text.Fit
            minimumPixelSize: 9
        }
        Row {
            id: questionButtons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10

            ActionButton {
                id: questionNo
                objectName: "close"
                primary: !question.yesIsDefault
                text: "Cancel"
            }
            ActionButton {
                id: questionYes
                objectName: "yes"
                primary: question.yesIsDefault
                text: "Yes"
            }
        }
    }

    // The second sign-in before a share or an import. Laid out by position, not in a column:
    // the code may move the status label, after a refused import to the band at 28 % of the
    // height, which is kept free. The band from 5 % to 15 % is left to the explanatory label
    // that the code adds.
    component SignInForm: Item {
        id: signInForm

        property alias userInput: formUser
        property alias passwordInput: formPassword
        property alias statusLabel: formStatus
        property alias closeButton: formCloseButton
        property alias continueButton: formContinue
        signal submitted

        anchors.fill: parent

        PlainLabel {
            objectName: "instruction"
            y: Math.round(parent.height * 0.17)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Theme.soft
            text: "Confirm your user name and master password."
        }
        Input {
            id: formUser
            objectName: "username"
            y: Math.round(parent.height * 0.35)
            width: parent.width
            placeholderText: "Username"
            focus: true
            nextInput: formPassword
        }
        PasswordInput {
            id: formPassword
            objectName: "p"
            y: formUser.y + 54
            width: parent.width
            placeholderText: "Master Password"
            submits: true
            onSubmitted: formContinue.clicked()
        }
        PlainLabel {
            id: formStatus
            objectName: "label"
            x: (parent.width - width) / 2
            y: formPassword.y + 58
            wrapMode: Text.NoWrap
            color: Theme.muted
            text: "Confirm who you are"
        }
        Row {
            y: formPassword.y + 94
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            ActionButton {
                id: formCloseButton
                objectName: "close"
                width: 170
                text: "Close"
            }
            ActionButton {
                id: formContinue
                objectName: "authenticate"
                width: 170
                primary: true
                text: "Continue"
                onClicked: signInForm.submitted()
            }
        }
    }

    // The sign-in screen.
    LoginWindow {
        id: login

        name: "login"
        firstInput: usernameInput
        username: usernameInput
        p: passwordInput
        errortext: errorLabel
        user_check: userCheckLabel
        signout_notice: signOutNotice

        function signIn() {
            if (login.Login_Authenticate())
                login.showEntries();
        }

        Rectangle {
            id: brand

            width: 340
            height: parent.height
            color: Theme.panel

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.divider
            }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -20
                spacing: 16

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 128
                    height: 128
                    source: "UI/winicon.png"
                    sourceSize: Qt.size(256, 256)
                    smooth: true
                    mipmap: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Tollivar"
                    color: Theme.text
                    font.pixelSize: 36
                    font.bold: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 250
                    text: "Your passwords, sealed twice and kept on this computer."
                    color: Theme.muted
                    font.pixelSize: 14
                    lineHeight: 1.15
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }

        LinkButton {
            objectName: "help"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 18
            text: "Help"
            onClicked: login.help1()
        }

        Column {
            x: brand.width + 60
            width: 340
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            Text {
                text: "Sign In"
                color: Theme.text
                font.pixelSize: 30
                font.bold: true
            }
            Text {
                width: parent.width
                text: "Enter your user name and master password."
                color: Theme.muted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            // Why the program signed out by itself; the next sign-in empties it.
            PlainLabel {
                id: signOutNotice
                objectName: "signout_notice"
                width: parent.width
                visible: text !== ""
                color: Theme.accentLight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                width: 1
                height: 4
            }
            Input {
                id: usernameInput
                objectName: "username"
                width: parent.width
                placeholderText: "Username"
                focus: true
                nextInput: passwordInput
            }
            PasswordInput {
                id: passwordInput
                objectName: "p"
                width: parent.width
                placeholderText: "Master Password"
                submits: true
                onSubmitted: login.signIn()
            }
            MarkupLabel {
                id: errorLabel
                objectName: "errortext"
                width: parent.width
                height: 20
                horizontalAlignment: Text.AlignHCenter
            }
            PlainLabel {
                id: userCheckLabel
                objectName: "user_check"
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
            }
            ActionButton {
                objectName: "signin"
                width: parent.width
                primary: true
                text: "Sign In"
                onClicked: login.signIn()
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "No account yet?"
                    color: Theme.muted
                    font.pixelSize: 14
                }
                LinkButton {
                    objectName: "signup"
                    text: "Create Account"
                    onClicked: login.signup_check()
                }
            }
        }
        // Laid out after the form so that Tab reaches it after the form, as it is read.
        LinkButton {
            objectName: "welcome"
            anchors.horizontalCenter: brand.horizontalCenter
            anchors.bottom: brand.bottom
            anchors.bottomMargin: 24
            text: "About Tollivar"
            onClicked: login.welcome_screen1()
        }
    }

    // The main screen: a new entry on the left, the password generator on the right.
    MainWindow {
        id: main

        name: "Main"
        firstInput: descriptionInput
        description: descriptionInput
        username: entryUserInput
        passw: passwInput
        notes: notesInput
        n: sizeInput
        passwgen: generatedText

        Text {
            x: 40
            y: 28
            text: "Tollivar"
            color: Theme.text
            font.pixelSize: 26
            font.bold: true
        }
        LinkButton {
            objectName: "signout"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            text: "Sign Out"
            // Whatever the desktop's setting, so that the tooltip with the key shows.
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Sign out and lock the vault (Ctrl+L)"
            onClicked: {
                main.sign_out();
                manager.current = "login";
            }
        }

        Column {
            id: entryColumn

            x: 40
            y: 84
            width: 360
            spacing: 10

            Text {
                text: "New Entry"
                color: Theme.text
                font.pixelSize: 18
                font.bold: true
            }
            Input {
                id: descriptionInput
                objectName: "description"
                width: parent.width
                placeholderText: "Entry Title"
                nextInput: entryUserInput
            }
            Input {
                id: entryUserInput
                objectName: "username"
                width: parent.width
                placeholderText: "Username"
                nextInput: passwInput
            }
            Row {
                spacing: 8

                PasswordInput {
                    id: passwInput
                    objectName: "passw"
                    width: entryColumn.width - generateEntry.width - 8
                    placeholderText: "Password"
                    nextInput: notesInput
                }
                // Out of the Tab order, as the Show button is: Ctrl+G does it from the keys.
                ActionButton {
                    id: generateEntry
                    objectName: "generateentry"
                    Accessible.name: "Generate a password for this entry"
                    width: 92
                    height: passwInput.height
                    focusPolicy: Qt.NoFocus
                    font.pixelSize: 12
                    text: "Generate"
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    ToolTip.text: "Generate a password (Ctrl+G)"
                    onClicked: main.generateEntryPassword()
                }
            }
            Input {
                id: notesInput
                objectName: "notes"
                width: parent.width
                placeholderText: "Notes"
                submits: true
                onSubmitted: main.Add_New_Password()
            }
            ActionButton {
                objectName: "add"
                width: parent.width
                primary: true
                text: "Add Entry"
                // Whatever the desktop's setting, so that the tooltip with the key shows.
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: "Store this entry. Ctrl+N starts a new one."
                onClicked: main.Add_New_Password()
            }
        }

        Rectangle {
            x: 430
            y: 84
            width: 1
            height: 380
            color: Theme.divider
        }

        Column {
            id: generatorColumn

            x: 460
            y: 84
            width: 300
            spacing: 10

            Text {
                text: "Password Generator"
                color: Theme.text
                font.pixelSize: 18
                font.bold: true
            }
            Row {
                spacing: 10

                Input {
                    id: sizeInput
                    objectName: "n"
                    width: 110
                    implicitHeight: 56
                    font.pixelSize: 13
                    placeholderText: "Password\nSize"
                    inputMethodHints: Qt.ImhDigitsOnly
                    submits: true
                    onSubmitted: main.random_password()
                }
                ActionButton {
                    objectName: "generate"
                    width: 180
                    height: 56
                    text: "Generate"
                    onClicked: main.random_password()
                }
            }
            // Shown as generated; masked once an entry is added, until Show is pressed.
            TextField {
                id: generatedText
                objectName: "passwgen"

                property bool masked: false

                Accessible.name: "Generated password"
                width: parent.width
                implicitHeight: 44
                readOnly: true
                selectByMouse: true
                echoMode: masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                leftPadding: 14
                rightPadding: 66
                color: Theme.accent
                font.family: "monospace"
                font.pixelSize: 14
                placeholderText: "Generated password"
                placeholderTextColor: Theme.hint
                background: Rectangle {
                    radius: 6
                    color: Theme.panel
                    border.width: 1
                    border.color: generatedText.activeFocus ? Theme.accentLight : Theme.border
                }

                Button {
                    id: generatedReveal
                    objectName: "reveal"
                    visible: generatedText.text !== ""
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: generatedText.masked ? "Show generated password"
                                                          : "Hide generated password"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 54
                    height: 30
                    text: generatedText.masked ? "Show" : "Hide"
                    onClicked: generatedText.masked = !generatedText.masked
                    contentItem: Text {
                        text: generatedReveal.text
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: 12
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 4
                        color: generatedReveal.down ? Theme.shade : "transparent"
                    }
                }
            }
            Row {
                spacing: 10

                ActionButton {
                    objectName: "use"
                    Accessible.name: "Use the generated password"
                    width: 93
                    text: "Use"
                    onClicked: main.sendgenpass()
                }
                ActionButton {
                    objectName: "copy"
                    Accessible.name: "Copy the generated password"
                    width: 93
                    text: "Copy"
                    onClicked: main.copytoclip()
                }
                ActionButton {
                    objectName: "clear"
                    Accessible.name: "Clear the generated password"
                    width: 94
                    text: "Clear"
                    onClicked: main.clear()
                }
            }
        }

        // The strength hints lie below the two columns, where nothing else is, so that no
        // input or button moves for them.
        StrengthHint {
            objectName: "passwstrength"
            x: entryColumn.x
            y: entryColumn.y + entryColumn.height + 14
            width: entryColumn.width
            label: "Password strength"
            password: passwInput.text
            userWords: [descriptionInput.text, entryUserInput.text]
        }
        StrengthHint {
            objectName: "passwgenstrength"
            x: generatorColumn.x
            y: generatorColumn.y + generatorColumn.height + 14
            width: generatorColumn.width
            password: generatedText.text
        }

        Row {
            x: 40
            y: 500
            spacing: 10

            ActionButton {
                objectName: "share"
                width: 175
                height: 56
                text: "Share Entries"
                onClicked: main.Export_Passwords()
            }
            ActionButton {
                objectName: "import"
                width: 175
                height: 56
                text: "Import Entries"
                onClicked: main.Import_Passwords()
            }
        }

        // A generated password for the new entry, from any of its inputs. From the user name
        // or the password, the keyboard then moves on to the notes, as Enter after a typed
        // password does, so that Enter adds the entry.
        Shortcut {
            sequence: "Ctrl+G"
            enabled: manager.current === "Main" && main.visible
                     && (descriptionInput.activeFocus || entryUserInput.activeFocus
                         || passwInput.activeFocus || notesInput.activeFocus)
            onActivated: {
                const onward = entryUserInput.activeFocus || passwInput.activeFocus;
                main.generateEntryPassword();
                if (onward)
                    notesInput.forceActiveFocus(Qt.TabFocusReason);
            }
        }

        // The filter of the entry list, from here as from the list.
        Shortcut {
            sequence: "Ctrl+F"
            enabled: manager.current === "Main" && main.visible
            onActivated: {
                if (passDisp.underDialog())
                    return;
                main.refresh();
                manager.current = "PassDisp";
                passDisp.focusFilter();
            }
        }
        ActionButton {
            objectName: "entries"
            x: 460
            y: 500
            width: 300
            height: 56
            primary: true
            text: "View Entries"
            onClicked: {
                main.refresh();
                manager.current = "PassDisp";
            }
        }
    }

    // The entry list screen; it builds its search bar, "Go Back" and list itself, in front of
    // what is laid out here.
    Password_Screen {
        id: passDisp

        name: "PassDisp"

        // Within the margin that the screen's own widgets keep from the window's edge.
        Column {
            x: 24
            y: 96
            width: 240
            spacing: 12

            ActionButton {
                objectName: "share"
                width: parent.width
                text: "Share Entries"
                onClicked: passDisp.Export_Passwords()
            }
            ActionButton {
                objectName: "import"
                width: parent.width
                text: "Import Entries"
                onClicked: passDisp.Import_Passwords()
            }
            ActionButton {
                objectName: "backup"
                width: parent.width
                text: "Backup and Restore"
                onClicked: passDisp.Backup()
            }
            ActionButton {
                objectName: "mergebackup"
                width: parent.width
                text: "Merge From Backup…"
                onClicked: passDisp.Merge_From_Backup()
            }
            ActionButton {
                objectName: "changemaster"
                width: parent.width
                text: "Change Master Password"
                onClicked: passDisp.Change_Master_Password()
            }
            ActionButton {
                objectName: "health"
                width: parent.width
                text: "Password Health"
                onClicked: passDisp.Password_Health()
            }
            ActionButton {
                objectName: "browsers"
                width: parent.width
                text: "Browser Connections"
                onClicked: passDisp.Browser_Connections()
            }
        }
    }

    ContentLayout {
        name: "Welcome"

        // At the first start a welcome that leads on to the sign-up; asked for from the sign-in
        // screen, what the program is, with its version.
        Welcome {
            id: welcome

            close: welcomeClose
            defaultButton: welcomeClose

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: welcomeClose.top
                anchors.bottomMargin: 22
                spacing: 12

                Text {
                    objectName: "welcometitle"
                    width: parent.width
                    text: welcome.about ? "About Tollivar" : "Welcome to Tollivar"
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                PlainLabel {
                    objectName: "welcometext"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.softer
                    text: welcome.about
                          ? "A password manager for one user on this computer: your entries, "
                            + "sealed twice in a vault under your master password.\n\nVersion "
                            + welcome.version
                          : "Tollivar keeps your passwords in a vault on this computer, sealed "
                            + "with a master password that only you know.\n\nOn your first "
                            + "start you create your account next: a user name and a master "
                            + "password."
                }
            }
            ActionButton {
                id: welcomeClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                width: 200
                primary: true
                text: welcome.about ? "Close" : "Continue"
            }
        }
    }

    ContentLayout {
        name: "SignUp_Pop"

        SignUp_Pop {
            id: signUpForm

            user: signUpUser
            p1: signUpP1
            p2: signUpP2
            signup: signUpSubmit
            cred_error: signUpRules
            firstInput: signUpUser
            defaultButton: signUpSubmit

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                PlainLabel {
                    width: parent.width
                    color: Theme.soft
                    text: "Choose the user name and master password you will sign in with."
                }
                Input {
                    id: signUpUser
                    objectName: "user"
                    width: parent.width
                    placeholderText: "Username"
                    focus: true
                    nextInput: signUpP1
                }
                PasswordInput {
                    id: signUpP1
                    objectName: "p1"
                    width: parent.width
                    placeholderText: "Master Password"
                    nextInput: signUpP2
                }
                MasterStrength {
                    objectName: "p1strength"
                    width: parent.width
                    explains: false
                    password: signUpP1.text
                    userWords: [signUpUser.text]
                }
                PasswordInput {
                    id: signUpP2
                    objectName: "p2"
                    width: parent.width
                    placeholderText: "Confirm Master Passwords"
                    submits: true
                    onSubmitted: signUpSubmit.clicked()
                }
                PlainLabel {
                    id: signUpRules
                    objectName: "cred_error"
                    width: parent.width
                    color: Theme.muted
                    font.pixelSize: 12
                    text: "User name: " + Rules.userNameMinimum + " to " + Rules.userNameMaximum
                          + " characters, no commas.\nMaster password: at least "
                          + Rules.masterPasswordMinimum
                          + " characters, not the same as the user name. It cannot be recovered."
                          + " Make it strong: should your vault files or their backup ever be "
                          + "copied, it is all that stands between the copy and your entries."
                }
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                ActionButton {
                    objectName: "cancel"
                    width: 170
                    text: "Cancel"
                    onClicked: login.close()
                }
                ActionButton {
                    id: signUpSubmit
                    objectName: "signup"
                    width: 170
                    primary: true
                    text: "Sign Up"
                    onClicked: {
                        if (signUpForm.check()) {
                            login.close();
                            signUpForm.check_and_disp();
                        }
                    }
                }
            }
        }
    }

    ContentLayout {
        name: "UserError"

        UserError {
            close: userErrorClose
            defaultButton: userErrorClose

            PlainLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                horizontalAlignment: Text.AlignHCenter
                text: "An account already exists on this computer, so a second one cannot be "
                      + "made. Sign in with its user name and master password."
            }
            ActionButton {
                id: userErrorClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }

    ContentLayout {
        name: "Help1"

        Help1 {
            close: helpClose
            defaultButton: helpClose

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 8

                PlainLabel {
                    objectName: "helptext"
                    width: parent.width
                    font.pixelSize: 13
                    text: "Sign in with the user name and master password you chose at sign-up, "
                          + "then press Enter. No account yet? Choose Create Account. "
                          + "Your master password cannot be recovered, so keep it safe."
                }
                // The keys of the signed-in screens, two to a row.
                Grid {
                    objectName: "shortcuts"
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 3

                    Repeater {
                        model: [
                            ["Ctrl+F", "Filter the entry list"],
                            ["Ctrl+B", "Copy the user name"],
                            ["Ctrl+C", "Copy the password"],
                            ["Ctrl+T", "Copy one-time code"],
                            ["Ctrl+L", "Lock: sign out"],
                            ["Ctrl+N", "New entry"]
                        ]
                        delegate: Row {
                            required property var modelData
                            spacing: 6

                            PlainLabel {
                                width: 44
                                font.pixelSize: 13
                                font.bold: true
                                color: Theme.accentLight
                                text: modelData[0]
                            }
                            PlainLabel {
                                font.pixelSize: 13
                                text: modelData[1]
                            }
                        }
                    }
                }
            }
            ActionButton {
                id: helpClose
                objectName: "close"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                primary: true
                text: "Close"
            }
        }
    }

    ContentLayout {
        name: "Success_Signup"

        Success_Signup {
            close: successClose
            defaultButton: successClose

            PlainLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                text: "Your account and your vault are ready. When you close this, you are "
                      + "signed in to them."
            }
            ActionButton {
                id: successClose
                objectName: "close"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }

    ContentLayout {
        name: "signup_error"

        Signup_error {
            id: signUpRefusal
            close: signUpErrorClose
            defaultButton: signUpErrorClose

            MarkupLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                fontSize: 13
                text: "Your account was not created: [color=c30101]"
                      + Markup.escape(signUpRefusal.reason) + "[/color]"
                      + (!signUpRefusal.aboutTheRules ? "" : "\nCheck that:\n"
                      + "\u2022 the user name has [color=00abae]" + Rules.userNameMinimum + " to "
                      + Rules.userNameMaximum + " characters[/color] and no comma\n"
                      + "\u2022 the master password has [color=00abae]at least "
                      + Rules.masterPasswordMinimum + " characters[/color]\n"
                      + "\u2022 the master password differs from the user name\n"
                      + "\u2022 both master passwords match")
            }
            ActionButton {
                id: signUpErrorClose
                objectName: "close"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }

    ContentLayout {
        name: "Password_Size_Popup"

        Password_Size_Popup {
            id: entryRefusal
            close: sizeErrorClose
            defaultButton: sizeErrorClose

            MarkupLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                text: "That cannot be done: [color=c30101]" + Markup.escape(entryRefusal.reason)
                      + "[/color]\n\nCheck that:\n\n"
                      + "\u2022 a password size is a whole number from [color=00abae]"
                      + Rules.sizeMinimum + " to " + Rules.sizeMaximum + "[/color]\n\n"
                      + "\u2022 a new entry has a title of [color=00abae]" + Rules.titleMinimum
                      + " to " + Rules.titleMaximum + " characters[/color] "
                      + "that no other entry uses, whatever the letter case\n\n"
                      + "\u2022 a new entry has a password of [color=00abae]at least one character[/color]"
            }
            ActionButton {
                id: sizeErrorClose
                objectName: "close"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }

    ContentLayout {
        name: "Password_Added"

        Password_Added {
            close: addedClose
            defaultButton: addedClose

            PlainLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                horizontalAlignment: Text.AlignHCenter
                text: "Your first entry has been added to the vault."
            }
            ActionButton {
                id: addedClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }

    ContentLayout {
        name: "passwordpopup"

        Passwordpopup {
            id: listEntry

            title: listForm.titleInput
            username: listForm.usernameInput
            password: listForm.passwordInput
            notes: listForm.notesInput
            close: listForm.closeButton
            deleteButton: listForm.deleteButton
            edit: listForm.editButton
            edittoggle: listForm.editToggle
            viewing: !listForm.editToggle.checked
            defaultButton: listForm.editToggle.checked ? listForm.editButton : listForm.closeButton

            EntryForm {
                id: listForm
                anchors.fill: parent
                popup: listEntry
            }
        }
    }

    ContentLayout {
        name: "search_popup"

        Search_popup {
            id: foundEntry

            title: searchForm.titleInput
            username: searchForm.usernameInput
            password: searchForm.passwordInput
            notes: searchForm.notesInput
            close: searchForm.closeButton
            deleteButton: searchForm.deleteButton
            edit: searchForm.editButton
            edittoggle: searchForm.editToggle
            viewing: !searchForm.editToggle.checked
            defaultButton: searchForm.editToggle.checked ? searchForm.editButton
                                                         : searchForm.closeButton

            EntryForm {
                id: searchForm
                anchors.fill: parent
                popup: foundEntry
            }
        }
    }

    ContentLayout {
        name: "Edit_Confirmation"

        Edit_Confirmation {
            close: editQuestion.noButton
            yes: editQuestion.yesButton
            defaultButton: editQuestion.yesButton

            Question {
                id: editQuestion
                text: "Save the changes to this entry?"
            }
        }
    }

    // Enter backs out; only Yes deletes.
    ContentLayout {
        name: "Delete_Confirmation"

        Delete_Confirmation {
            close: deleteQuestion.noButton
            yes: deleteQuestion.yesButton
            defaultButton: deleteQuestion.noButton

            Question {
                id: deleteQuestion
                yesIsDefault: false
                text: "Delete this entry? It cannot be brought back."
            }
        }
    }

    ContentLayout {
        name: "Files_Changed"

        Files_Changed {
            id: changed
            info: changedQuestion.label
            close: changedQuestion.noButton
            yes: changedQuestion.yesButton
            defaultButton: changedQuestion.noButton

            Question {
                id: changedQuestion
                noText: "Close"
                yesText: changed.repairs ? "Repair…" : "Accept Files"
                yesIsDefault: false
            }
        }
    }

    // A vault whose files do not open whole is written anew from what reads.
    ContentLayout {
        name: "Repair_Vault"

        Repair_Vault {
            id: repairVault

            p: repairPasswordInput
            close: repairCancel
            firstInput: repairPasswordInput
            defaultButton: repairConfirm

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14

                PlainLabel {
                    objectName: "plan"
                    width: parent.width
                    color: Theme.soft
                    text: repairVault.plan
                }
                PasswordInput {
                    id: repairPasswordInput
                    objectName: "p"
                    width: parent.width
                    placeholderText: "Your Master Password"
                    focus: true
                    submits: true
                    onSubmitted: repairConfirm.clicked()
                }
                PlainLabel {
                    objectName: "reason"
                    width: parent.width
                    visible: repairVault.reason !== ""
                    color: Theme.errorText
                    font.pixelSize: 13
                    text: repairVault.reason
                }
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                ActionButton {
                    id: repairCancel
                    objectName: "close"
                    width: 170
                    text: "Cancel"
                }
                ActionButton {
                    id: repairConfirm
                    objectName: "repair"
                    width: 170
                    primary: true
                    text: "Repair"
                    onClicked: repairVault.repair()
                }
            }
        }
    }

    ContentLayout {
        name: "Conflict_Copies"

        Conflict_Copies {
            info: conflictQuestion.label
            close: conflictQuestion.noButton
            yes: conflictQuestion.yesButton
            defaultButton: conflictQuestion.yesButton

            Question {
                id: conflictQuestion
                noText: "Later"
                yesText: "Merge"
                yesIsDefault: true
            }
        }
    }

    // A question from the browser extension; Deny is the default, so that Enter typed for
    // another window allows nothing.
    ContentLayout {
        name: "Browser_Question"

        Browser_Question {
            info: browserQuestion.label
            close: browserQuestion.noButton
            yes: browserQuestion.yesButton
            defaultButton: browserQuestion.noButton

            Question {
                id: browserQuestion
                noText: "Deny"
                yesText: "Allow"
                yesIsDefault: false
            }
        }
    }

    ContentLayout {
        name: "Browser_Connections"

        Browser_Connections {
            id: connections

            close: connectionsClose
            defaultButton: connectionsClose

            Flickable {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: connectionsClose.top
                anchors.bottomMargin: 12
                contentHeight: connectionsColumn.height
                clip: true

                Column {
                    id: connectionsColumn
                    width: parent.width
                    spacing: 8

                    PlainLabel {
                        objectName: "status"
                        width: parent.width
                        color: Theme.soft
                        font.pixelSize: 13
                        text: connections.status
                    }
                    PlainLabel {
                        width: parent.width
                        font.bold: true
                        text: connections.browsers.length === 0
                              ? "No browser is allowed to ask for logins."
                              : "Browsers allowed to ask for logins"
                    }
                    Repeater {
                        model: connections.browsers
                        delegate: Row {
                            required property string modelData
                            required property int index
                            spacing: 8
                            PlainLabel {
                                width: connectionsColumn.width - 66
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 13
                                text: modelData
                            }
                            SmallButton {
                                objectName: "revokebrowser" + index
                                text: "Revoke"
                                onClicked: connections.revokeBrowser(index)
                            }
                        }
                    }
                    PlainLabel {
                        width: parent.width
                        font.bold: true
                        text: connections.sites.length === 0
                              ? "No entry is allowed to fill a site yet."
                              : "Entries allowed to fill sites"
                    }
                    Repeater {
                        model: connections.sites
                        delegate: Row {
                            required property string modelData
                            required property int index
                            spacing: 8
                            PlainLabel {
                                width: connectionsColumn.width - 66
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 13
                                text: modelData
                            }
                            SmallButton {
                                objectName: "revokesite" + index
                                text: "Revoke"
                                onClicked: connections.revokeSite(index)
                            }
                        }
                    }
                }
            }
            ActionButton {
                id: connectionsClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: 200
                primary: true
                text: "Close"
            }
        }
    }

    ContentLayout {
        name: "Password_Health"

        Password_Health {
            id: health

            close: healthClose
            defaultButton: healthClose

            PlainLabel {
                id: healthSummary
                objectName: "summary"
                anchors.left: parent.left
                anchors.right: parent.right
                color: Theme.soft
                font.pixelSize: 13
                text: health.audited === 0
                      ? "There is nothing to check yet: the vault holds no entries."
                      : health.count === 0
                      ? "No entry needs attention: every password is strong, used by one entry "
                        + "only, and made of neither its entry's title nor its user name."
                      : health.count + " of " + health.audited + " entries need attention, "
                        + "worst first. Choose one to open it."
            }
            // A weak master password, first: it guards every entry at once.
            Button {
                id: masterRow
                objectName: "masterrow"
                anchors.top: healthSummary.bottom
                anchors.topMargin: visible ? 12 : 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 14
                visible: health.masterScore >= 0
                height: visible ? topPadding + bottomPadding + masterVerdict.y
                                  + masterVerdict.implicitHeight : 0
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Master password, " + health.masterVerdict
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 6
                contentItem: Item {
                    Text {
                        objectName: "healthtitle"
                        anchors.left: parent.left
                        anchors.right: masterBar.left
                        anchors.rightMargin: 10
                        height: 20
                        text: "Master password"
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 14
                        font.bold: true
                        verticalAlignment: Text.AlignVCenter
                    }
                    StrengthBar {
                        id: masterBar
                        anchors.right: parent.right
                        y: 7
                        width: 60
                        height: 6
                        score: health.masterScore
                    }
                    Text {
                        id: masterVerdict
                        objectName: "healthverdict"
                        y: 22
                        width: parent.width
                        text: health.masterVerdict
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.soft
                        font.pixelSize: 12
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: masterRow.down ? Theme.buttonPressed
                                          : masterRow.hovered ? Theme.buttonHovered : Theme.input
                    border.width: masterRow.visualFocus ? 2 : 1
                    border.color: masterRow.visualFocus ? Theme.text : Theme.error
                }
                onClicked: health.change_master_password()
            }
            ListView {
                id: healthList
                objectName: "healthlist"
                anchors.top: masterRow.bottom
                anchors.topMargin: 12
                anchors.bottom: healthClose.top
                anchors.bottomMargin: 12
                anchors.left: parent.left
                anchors.right: parent.right
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: health.entries
                delegate: Button {
                    id: healthRow

                    required property int index
                    required property string title
                    required property string verdict
                    required property int score
                    required property int unnamed
                    // Every entry sharing the password named, once asked for.
                    property bool whole: false

                    width: ListView.view.width - 14
                    // As high as the verdict needs, and the button that names the rest of the
                    // entries sharing the password.
                    height: topPadding + bottomPadding
                            + (rowShowAll.visible ? rowShowAll.y + rowShowAll.height
                                                  : rowVerdict.y + rowVerdict.implicitHeight)
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: title + ", " + verdict
                    contentItem: Item {
                        Text {
                            objectName: "healthtitle"
                            anchors.left: parent.left
                            anchors.right: rowBar.left
                            anchors.rightMargin: 10
                            height: 20
                            text: healthRow.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.pixelSize: 14
                            font.bold: true
                            verticalAlignment: Text.AlignVCenter
                        }
                        StrengthBar {
                            id: rowBar
                            anchors.right: parent.right
                            y: 7
                            width: 60
                            height: 6
                            score: healthRow.score
                        }
                        Text {
                            id: rowVerdict
                            objectName: "healthverdict"
                            y: 22
                            width: parent.width
                            text: healthRow.whole ? health.whole_verdict(healthRow.index)
                                                  : healthRow.verdict
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.soft
                            font.pixelSize: 12
                        }
                        LinkButton {
                            id: rowShowAll
                            objectName: "showall"
                            visible: healthRow.unnamed > 0 && !healthRow.whole
                            y: rowVerdict.y + rowVerdict.implicitHeight + 2
                            height: 22
                            leftPadding: 0
                            font.pixelSize: 12
                            text: "Name the " + healthRow.unnamed + " more"
                            onClicked: healthRow.whole = true
                        }
                    }
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 6
                    background: Rectangle {
                        radius: 6
                        color: healthRow.down ? Theme.buttonPressed
                                              : healthRow.hovered ? Theme.buttonHovered : Theme.input
                        border.width: healthRow.visualFocus ? 2 : 1
                        border.color: healthRow.visualFocus ? Theme.text : Theme.border
                    }
                    onClicked: health.open_entry(index)
                }
                ScrollBar.vertical: ScrollBar {
                    width: 8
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
            ActionButton {
                id: healthClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                primary: true
                text: "Close"
            }
        }
    }

    ContentLayout {
        name: "Login_Popup_export"

        Login_Popup_export {
            id: shareSignIn

            username: shareSignInForm.userInput
            p: shareSignInForm.passwordInput
            label: shareSignInForm.statusLabel
            close: shareSignInForm.closeButton
            firstInput: shareSignInForm.userInput
            defaultButton: shareSignInForm.continueButton

            SignInForm {
                id: shareSignInForm
                onSubmitted: shareSignIn.authenticate()
            }
        }
    }

    ContentLayout {
        name: "Login_Popup_import"

        Login_Popup_import {
            id: importSignIn

            username: importSignInForm.userInput
            p: importSignInForm.passwordInput
            label: importSignInForm.statusLabel
            close: importSignInForm.closeButton
            firstInput: importSignInForm.userInput
            defaultButton: importSignInForm.continueButton

            SignInForm {
                id: importSignInForm
                onSubmitted: importSignIn.authenticate()
            }
        }
    }

    ContentLayout {
        name: "Choose_Export"

        Choose_Export {
            id: chooser

            target_username: shareTo
            chosenEntries: shareTitles
            commonpassw: shareCommon
            close: chooserClose
            firstInput: shareTo
            defaultButton: shareChosen

            Column {
                id: shareForm
                anchors.left: parent.left
                width: (parent.width - 20) / 2
                spacing: 12

                PlainLabel {
                    width: parent.width
                    color: Theme.soft
                    text: "Write a share file for other Tollivar users. Separate names and "
                          + "titles with commas, exactly as they are spelled, or tick the "
                          + "entries in the list."
                }
                Input {
                    id: shareTo
                    objectName: "target_username"
                    width: parent.width
                    placeholderText: "Recipients' usernames"
                    focus: true
                    nextInput: shareTitles
                }
                Input {
                    id: shareTitles
                    objectName: "ChosenEntries"
                    width: parent.width
                    placeholderText: "Titles of the entries to share"
                    // Enter goes on to the common password as before; Tab goes through the list.
                    nextInput: shareCommon
                    onTextChanged: chooser.titles_typed(text)
                }
            }
            // Every entry, ticked as the titles input names it: the way to share a title that
            // holds a comma.
            Input {
                id: shareFilter
                objectName: "sharefilter"
                anchors.right: parent.right
                width: shareForm.width
                placeholderText: "Filter the entries"
                nextInput: shareList
                onTextChanged: chooser.filter_entries(text)
            }
            ListView {
                id: shareList
                objectName: "sharelist"
                anchors.top: shareFilter.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                width: shareForm.width
                clip: true
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                model: chooser.entries
                Accessible.role: Accessible.List
                Accessible.name: "Entries to share"
                // Tab in lands on the first row, which Space then ticks.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0)
                                          currentIndex = 0
                Keys.onSpacePressed: (event) => {
                    if (currentItem)
                        chooser.tick(currentIndex, !currentItem.ticked);
                    event.accepted = true;
                }
                Keys.onReturnPressed: shareCommon.forceActiveFocus(Qt.TabFocusReason)
                Keys.onEnterPressed: shareCommon.forceActiveFocus(Qt.TabFocusReason)
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: 6
                    color: Theme.input
                    border.width: shareList.activeFocus ? 1 : 0
                    border.color: Theme.accentLight
                }
                PlainLabel {
                    anchors.centerIn: parent
                    visible: shareList.count === 0
                    color: Theme.muted
                    font.pixelSize: 12
                    text: shareFilter.text === "" ? "No entries" : "No entry matches"
                }
                delegate: CheckBox {
                    id: shareRow

                    required property int index
                    required property string title
                    required property string userName
                    required property bool ticked

                    width: ListView.view.width
                    height: 44
                    // The model holds the tick: a click asks for it to change.
                    checkable: false
                    checked: ticked
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: title
                    onClicked: {
                        shareList.currentIndex = index;
                        chooser.tick(index, !ticked);
                    }
                    indicator: Rectangle {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 3
                        color: shareRow.checked ? Theme.accent : "transparent"
                        border.width: 1
                        border.color: shareRow.checked ? Theme.accent : Theme.soft
                        Text {
                            anchors.centerIn: parent
                            visible: shareRow.checked
                            text: "\u2713"
                            color: Theme.window
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                    contentItem: Column {
                        leftPadding: 40
                        rightPadding: 8
                        topPadding: 5
                        Text {
                            width: shareRow.width - 48
                            text: shareRow.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.pixelSize: 14
                        }
                        Text {
                            width: shareRow.width - 48
                            text: shareRow.userName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.muted
                            font.pixelSize: 11
                        }
                    }
                    background: Rectangle {
                        color: shareList.activeFocus && shareRow.ListView.isCurrentItem
                               ? Theme.buttonHovered : "transparent"
                        radius: 6
                    }
                }
            }
            // After the tick list in the layout file, so that Tab goes from the titles into it
            // and out of it to the common password.
            Column {
                id: shareSecret
                anchors.left: parent.left
                anchors.top: shareForm.bottom
                anchors.topMargin: 12
                width: shareForm.width
                spacing: 12

                PasswordInput {
                    id: shareCommon
                    objectName: "commonpassw"
                    width: parent.width
                    placeholderText: "Common Password"
                    submits: true
                    onSubmitted: shareChosen.clicked()
                }
                PlainLabel {
                    width: parent.width
                    color: Theme.muted
                    font.pixelSize: 12
                    text: "The common password has at least " + Rules.commonPasswordMinimum
                          + " characters. Tell it to the "
                          + "recipients another way than the share file."
                }
            }
            Column {
                anchors.left: parent.left
                width: shareForm.width
                anchors.bottom: parent.bottom
                spacing: 10

                ActionButton {
                    id: shareChosen
                    objectName: "export_selected"
                    width: parent.width
                    primary: true
                    text: "Share These Entries"
                    onClicked: chooser.export_selected()
                }
                ActionButton {
                    objectName: "export_all"
                    width: parent.width
                    text: "Share All Entries"
                    onClicked: chooser.export_all()
                }
                ActionButton {
                    id: chooserClose
                    objectName: "close"
                    width: parent.width
                    text: "Close"
                }
            }
        }
    }

    ContentLayout {
        name: "Common_Password_Required"

        Common_Password_Required {
            commonpassw: importCommon
            close: importCommonClose
            submit: importCommonSubmit
            firstInput: importCommon
            defaultButton: importCommonSubmit

            PasswordInput {
                id: importCommon
                objectName: "commonpassw"
                anchors.left: parent.left
                anchors.right: parent.right
                placeholderText: "Common Password of the share file"
                focus: true
                submits: true
                onSubmitted: importCommonSubmit.clicked()
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                ActionButton {
                    id: importCommonClose
                    objectName: "close"
                    width: 170
                    text: "Cancel"
                }
                ActionButton {
                    id: importCommonSubmit
                    objectName: "submit"
                    width: 170
                    primary: true
                    text: "Import"
                }
            }
        }
    }

    ContentLayout {
        name: "Backup"

        Backup {
            id: backupForm

            close: backupClose
            defaultButton: backupCreate

            PlainLabel {
                anchors.left: parent.left
                anchors.right: parent.right
                color: Theme.soft
                text: "Create Backup copies your vault files to Desktop/Tollivar Files/Backup, "
                      + "replacing the backup made before.\n\nRestore Backup puts those copies "
                      + "back over your vault: entries added or changed since the backup was "
                      + "made are lost."
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10

                ActionButton {
                    id: backupCreate
                    objectName: "backup"
                    width: parent.width
                    primary: true
                    text: "Create Backup"
                    onClicked: backupForm.backup()
                }
                ActionButton {
                    objectName: "import_backup"
                    width: parent.width
                    text: "Restore Backup"
                    onClicked: backupForm.confirm_restore()
                }
                ActionButton {
                    id: backupClose
                    objectName: "close"
                    width: parent.width
                    text: "Close"
                }
            }
        }
    }

    // Before a restore: what it replaces. Enter backs out; only Restore restores.
    ContentLayout {
        name: "Restore_Confirmation"

        Restore_Confirmation {
            id: restoreConfirmation

            close: restoreQuestion.noButton
            yes: restoreQuestion.yesButton
            defaultButton: restoreQuestion.noButton

            Question {
                id: restoreQuestion
                yesText: "Restore"
                yesIsDefault: false
                text: "Restore the backup over your vault? "
                      + (restoreConfirmation.entries < 0
                         ? "The entries it holds now are"
                         : restoreConfirmation.entries === 1
                           ? "The 1 entry it holds now is"
                           : "The " + restoreConfirmation.entries + " entries it holds now are")
                      + " replaced by the backup's: whatever was added or changed since the "
                      + "backup was made is lost."
                Component.onCompleted: label.objectName = "question"
            }
        }
    }

    // The sign-up's inputs and rules, the current master password first. Only its buttons
    // close it; a refusal is said above the rules and the dialog stays open.
    ContentLayout {
        name: "Change_Master_Password"

        Change_Master_Password {
            id: changeMaster

            current: changeCurrent
            p1: changeP1
            p2: changeP2
            close: changeCancel
            firstInput: changeCurrent
            defaultButton: changeSubmit

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                PlainLabel {
                    width: parent.width
                    color: Theme.soft
                    text: "Type your current master password, then the new one twice."
                }
                PasswordInput {
                    id: changeCurrent
                    objectName: "current"
                    width: parent.width
                    placeholderText: "Current Master Password"
                    focus: true
                    nextInput: changeP1
                }
                PasswordInput {
                    id: changeP1
                    objectName: "p1"
                    width: parent.width
                    placeholderText: "New Master Password"
                    nextInput: changeP2
                }
                MasterStrength {
                    objectName: "p1strength"
                    width: parent.width
                    password: changeP1.text
                    userWords: [changeMaster.user]
                }
                PasswordInput {
                    id: changeP2
                    objectName: "p2"
                    width: parent.width
                    placeholderText: "Confirm New Master Password"
                    submits: true
                    onSubmitted: changeSubmit.clicked()
                }
                PlainLabel {
                    objectName: "reason"
                    width: parent.width
                    visible: changeMaster.reason !== ""
                    color: Theme.errorText
                    font.pixelSize: 13
                    text: changeMaster.reason
                }
                PlainLabel {
                    objectName: "rules"
                    width: parent.width
                    color: Theme.muted
                    font.pixelSize: 12
                    text: "At least " + Rules.masterPasswordMinimum + " characters, not the "
                          + "same as the user name nor the current one. It cannot be recovered."
                }
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                ActionButton {
                    id: changeCancel
                    objectName: "close"
                    width: 170
                    text: "Cancel"
                }
                ActionButton {
                    id: changeSubmit
                    objectName: "change"
                    width: 170
                    primary: true
                    text: "Change"
                    onClicked: changeMaster.change()
                }
            }
        }
    }

    // A restore of a backup made under an earlier master password asks for that one.
    ContentLayout {
        name: "Backup_Password"

        Backup_Password {
            id: backupPassword

            p: backupPasswordInput
            close: backupPasswordCancel
            firstInput: backupPasswordInput
            defaultButton: backupPasswordRestore

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14

                PlainLabel {
                    objectName: "explanation"
                    width: parent.width
                    color: Theme.soft
                    text: "This backup was made under an earlier master password, and only "
                          + "that password opens it. Type it to restore the backup: your vault "
                          + "then comes back as it was, with that master password."
                }
                PasswordInput {
                    id: backupPasswordInput
                    objectName: "p"
                    width: parent.width
                    placeholderText: "The Backup's Master Password"
                    focus: true
                    submits: true
                    onSubmitted: backupPasswordRestore.clicked()
                }
                PlainLabel {
                    objectName: "reason"
                    width: parent.width
                    visible: backupPassword.reason !== ""
                    color: Theme.errorText
                    font.pixelSize: 13
                    text: backupPassword.reason
                }
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                ActionButton {
                    id: backupPasswordCancel
                    objectName: "close"
                    width: 170
                    text: "Cancel"
                }
                ActionButton {
                    id: backupPasswordRestore
                    objectName: "restore"
                    width: 170
                    primary: true
                    text: "Restore"
                    onClicked: backupPassword.restore()
                }
            }
        }
    }

    ContentLayout {
        name: "resultpop"

        Resultpop {
            info: resultInfo
            close: resultClose
            defaultButton: resultClose

            MarkupLabel {
                id: resultInfo
                objectName: "info"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: resultClose.top
                anchors.bottomMargin: 6
                shrinkToFit: true
            }
            ActionButton {
                id: resultClose
                objectName: "close"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                primary: true
                text: "OK"
            }
        }
    }
}
