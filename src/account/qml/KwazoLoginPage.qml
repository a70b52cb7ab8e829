import QtQuick
import QtQuick.Controls

// Sign-in with a Kwazo user name and password.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    function element(name) {
        switch (name) {
        case "UsernameBox": return usernameBox
        case "PasswordBox": return passwordBox
        default: return hiddenButton
        }
    }
    Connections {
        target: root.page
        function onFocusRequested(element) { root.element(element).forceActiveFocus() }
    }

    Column {
        width: Math.min(parent.width - 40, 400)
        anchors.centerIn: parent
        spacing: 10

        Text {
            text: root.page.Text("KwazoSignInTitle")
            textFormat: Text.PlainText
            color: "#ffffff"
            font.pixelSize: 24
        }
        Button {
            id: hiddenButton
            objectName: "HiddenButton"
            width: 0
            height: 0
            opacity: 0
        }
        TextField {
            id: usernameBox
            objectName: "UsernameBox"
            width: parent.width
            enabled: !root.page.IsBusy
            inputMethodHints: Qt.ImhNoAutoUppercase
            placeholderText: root.page.Text("KwazoUsernamePlaceholder")
            text: root.page.Username
            onTextEdited: root.page.Username = text
            Keys.onReleased: function(event) { root.page.UsernameBox_OnKeyUp(event.key) }
        }
        TextField {
            id: passwordBox
            objectName: "PasswordBox"
            width: parent.width
            enabled: !root.page.IsBusy
            echoMode: TextInput.Password
            placeholderText: root.page.Text("PasswordPlaceholder")
            text: root.page.Password
            onTextEdited: root.page.Password = text
            Keys.onReleased: function(event) { root.page.PasswordBox_OnKeyUp(event.key) }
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
                objectName: "KwazoLogin"
                text: root.page.Text("SignInButton")
                enabled: !root.page.IsBusy
                onClicked: root.page.Login_OnTapped()
            }
            BusyIndicator {
                running: root.page.IsBusy
                visible: running
                width: 32
                height: 32
            }
        }
    }
    // After the page has taken its parameter and saved state.
    Component.onCompleted: Qt.callLater(root.page.OnLoaded)
}
