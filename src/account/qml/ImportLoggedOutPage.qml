import QtQuick
import QtQuick.Controls

// The share window signed out: sign in first (e-mail or Kwazo), or sign up in
// the main window.
Rectangle {
    id: root
    required property var page
    objectName: "PageRoot"
    color: "#101010"

    Column {
        width: Math.min(parent.width - 40, 400)
        anchors.centerIn: parent
        spacing: 10

        Text {
            width: parent.width
            text: root.page.Text("ShareSignInFirst")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#ffffff"
            font.pixelSize: 18
        }
        TextField {
            objectName: "EmailBox"
            width: parent.width
            enabled: !root.page.IsBusy
            placeholderText: root.page.Text("EmailPlaceholder")
            text: root.page.Username
            onTextEdited: root.page.Username = text
            Keys.onReleased: function(event) { root.page.LoginCredentials_OnKeyUp(event.key) }
        }
        TextField {
            objectName: "PasswordBox"
            width: parent.width
            enabled: !root.page.IsBusy
            echoMode: TextInput.Password
            placeholderText: root.page.Text("PasswordPlaceholder")
            text: root.page.Password
            onTextEdited: root.page.Password = text
            Keys.onReleased: function(event) { root.page.LoginCredentials_OnKeyUp(event.key) }
        }
        Text {
            objectName: "ErrorMessage"
            width: parent.width
            visible: text.length > 0
            text: root.page.ErrorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#ff6b6b"
        }
        Row {
            spacing: 12
            Button {
                objectName: "ConfirmLogin"
                text: root.page.Text("SignInButton")
                enabled: !root.page.IsBusy
                onClicked: root.page.ConfirmLogin_OnTapped()
            }
            BusyIndicator {
                running: root.page.IsBusy
                visible: running
                width: 32
                height: 32
            }
        }
        Button {
            objectName: "LoginKwazo"
            text: root.page.Text("SignInWithKwazo")
            enabled: !root.page.IsBusy
            onClicked: root.page.LoginKwazo_OnTapped()
        }
        Text {
            objectName: "ForgotPassword"
            text: root.page.Text("ForgotPasswordLink")
            textFormat: Text.PlainText
            color: "#52c6a8"
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            activeFocusOnTab: true
            Accessible.onPressAction: root.page.ForgotPassword_OnTapped()
            Keys.onReturnPressed: root.page.ForgotPassword_OnTapped()
            Keys.onSpacePressed: root.page.ForgotPassword_OnTapped()
            MouseArea { anchors.fill: parent; onClicked: root.page.ForgotPassword_OnTapped() }
        }
        Text {
            objectName: "SignUp"
            text: root.page.Text("SignUpButton")
            textFormat: Text.PlainText
            color: "#52c6a8"
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            activeFocusOnTab: true
            Accessible.onPressAction: root.page.SignUp_OnTapped()
            Keys.onReturnPressed: root.page.SignUp_OnTapped()
            Keys.onSpacePressed: root.page.SignUp_OnTapped()
            MouseArea { anchors.fill: parent; onClicked: root.page.SignUp_OnTapped() }
        }
    }
}
