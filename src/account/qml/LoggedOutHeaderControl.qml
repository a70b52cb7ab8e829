import QtQuick
import QtQuick.Controls

// The header above signed-out timelines: the title, Sign in and Sign up.
Rectangle {
    id: root
    required property var control
    objectName: "LoggedOutHeader"
    color: "#161616"
    implicitHeight: 56
    onWidthChanged: if (root.control) root.control.SizeChanged(width)
    Component.onCompleted: root.control.SizeChanged(width)

    Text {
        objectName: "LoggedOutTitle"
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        text: root.control.VisualState === "Narrow" ? "Zupo" : root.control.Text("LoggedOutTitle")
        textFormat: Text.PlainText
        color: "#00bf8f"
        font.pixelSize: root.control.VisualState === "Narrow" ? 18 : 22
        font.bold: true
    }
    // Takes the focus before a modal opens, so no text box keeps it.
    Button {
        id: hiddenButton
        objectName: "HiddenButton"
        width: 0
        height: 0
        opacity: 0
        focusPolicy: Qt.StrongFocus
    }
    Row {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 8
        Button {
            objectName: "Login"
            text: root.control.Text("SignInButton")
            onClicked: { hiddenButton.forceActiveFocus(); root.control.Login_OnTapped() }
        }
        Button {
            objectName: "SignUp"
            text: root.control.Text("SignUpButton")
            onClicked: { hiddenButton.forceActiveFocus(); root.control.SignUp_OnTapped() }
        }
    }
}
