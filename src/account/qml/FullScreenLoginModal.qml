import QtQuick
import QtQuick.Controls

// The sign-in and sign-up modal over the window: a dark backdrop (a press on
// it closes), the dialog with its two tabs.
Rectangle {
    id: root
    required property var page
    readonly property var model: root.page.LoginModel
    objectName: "RootGridFullScreenModal"
    color: "#cc000000"

    MouseArea {
        Accessible.ignored: true // the backdrop; Escape closes the modal
        anchors.fill: parent
        onPressed: function(mouse) { mouse.accepted = root.page.RootGrid_OnPointerPressed(root.objectName) }
    }

    Rectangle {
        id: container
        objectName: "LoginModalContainer"
        anchors.centerIn: parent
        width: Math.min(parent.width - 20, root.page.WidthState === "DesktopState" ? 520 : parent.width - 20)
        height: Math.min(parent.height - 20, content.implicitHeight + 40)
        color: "#1e1e1e"
        radius: 4
        // Presses on the dialog itself stay here.
        MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

        Column {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 20 }
            spacing: 12

            Text {
                objectName: "ZupoLogo"
                visible: root.page.ZupoLogoVisibility
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zupo"
                textFormat: Text.PlainText
                color: "#00bf8f"
                font.pixelSize: 34
                font.bold: true
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                Button {
                    objectName: "ShowLoginTab"
                    text: root.page.Text("SignInButton")
                    flat: true
                    font.bold: root.model.ShowLogin
                    onClicked: root.page.ShowLogin_OnTapped()
                }
                Button {
                    objectName: "ShowSignUpTab"
                    text: root.page.Text("SignUpButton")
                    flat: true
                    font.bold: root.model.ShowSignup
                    onClicked: root.page.ShowSignUp_OnTapped()
                }
            }

            // The sign-in tab: e-mail and password.
            Column {
                id: loginTab
                objectName: "LoginTab"
                visible: root.model.ShowLogin
                spacing: 10
                x: root.page.LoginInnerMargin.Left
                width: parent.width - root.page.LoginInnerMargin.Left - root.page.LoginInnerMargin.Right
                topPadding: root.page.LoginInnerMargin.Top
                bottomPadding: root.page.LoginInnerMargin.Bottom

                TextField {
                    id: emailBox
                    objectName: "EmailBox"
                    width: parent.width
                    enabled: !root.model.IsBusy
                    placeholderText: root.page.Text("EmailPlaceholder")
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    text: root.model.Username
                    onTextEdited: root.model.Username = text
                    Keys.onReleased: function(event) { root.page.LoginCredentials_OnKeyUp(event.key) }
                }
                TextField {
                    id: passwordBox
                    objectName: "PasswordBox"
                    width: parent.width
                    enabled: !root.model.IsBusy
                    echoMode: TextInput.Password
                    placeholderText: root.page.Text("PasswordPlaceholder")
                    text: root.model.Password
                    onTextEdited: root.model.Password = text
                    Keys.onReleased: function(event) { root.page.LoginCredentials_OnKeyUp(event.key) }
                }
                Text {
                    objectName: "ErrorMessage"
                    width: parent.width
                    visible: text.length > 0
                    text: root.model.ErrorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#ff6b6b"
                }
                Row {
                    spacing: 12
                    Button {
                        objectName: "ConfirmLogin"
                        text: root.page.Text("SignInButton")
                        enabled: !root.model.IsBusy
                        onClicked: root.page.ConfirmLogin_OnTapped()
                    }
                    BusyIndicator {
                        objectName: "ProgressRing"
                        running: root.model.IsBusy
                        visible: running
                        height: 32
                        width: 32
                    }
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
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.page.ForgotPassword_OnTapped()
                    }
                }
                Button {
                    objectName: "LoginKwazo"
                    width: root.page.KwazoLoginWidth
                    text: root.page.Text("SignInWithKwazo")
                    enabled: !root.model.IsBusy
                    onClicked: root.page.LoginKwazo_OnTapped()
                }
            }

            // The sign-up tab: three ways to make an account.
            Column {
                objectName: "SignUpTab"
                visible: root.model.ShowSignup
                spacing: 10
                x: root.page.SignUpInnerMargin.Left
                width: parent.width - root.page.SignUpInnerMargin.Left - root.page.SignUpInnerMargin.Right
                topPadding: root.page.SignUpInnerMargin.Top - 40
                bottomPadding: root.page.SignUpInnerMargin.Bottom

                Button {
                    objectName: "SignUpMicrosoftAccount"
                    width: parent.width
                    text: root.page.Text("SignUpWithMicrosoftAccount")
                    // Offered only where the platform has an account prompt.
                    visible: root.page.IsMicrosoftAccountAvailable
                    enabled: !root.model.IsBusy
                    onClicked: root.page.SignUpMicrosoftAccount_OnTapped()
                }
                Button {
                    objectName: "SignUpEmail"
                    width: parent.width
                    text: root.page.Text("SignUpWithEmail")
                    onClicked: root.page.SignUpEmail_OnTapped()
                }
                Button {
                    objectName: "SignUpKwazo"
                    width: root.page.KwazoLoginWidth
                    text: root.page.Text("SignUpWithKwazo")
                    onClicked: root.page.LoginKwazo_OnTapped()
                }
                Text {
                    width: parent.width
                    visible: text.length > 0 && root.model.ShowSignup
                    text: root.model.ErrorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#ff6b6b"
                }
            }
        }
    }

    Component.onCompleted: if (root.model.ShowLogin) emailBox.forceActiveFocus()
}
