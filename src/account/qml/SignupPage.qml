import QtQuick
import QtQuick.Controls

// The sign-up form: user name, e-mail, password, phone number, the terms.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    function box(name) {
        switch (name) {
        case "UsernameBox": return usernameBox
        case "EmailBox": return emailBox
        case "PasswordBox": return passwordBox
        case "PhoneNumberBox": return phoneNumberBox
        default: return hiddenButton
        }
    }
    Connections {
        target: root.page
        function onFocusRequested(element) { root.box(element).forceActiveFocus() }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 40
        clip: true

        Column {
            id: form
            width: Math.min(parent.width - 40, 420)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 10

            Text {
                text: root.page.Text("SignUpTitle")
                textFormat: Text.PlainText
                color: "#ffffff"
                font.pixelSize: 24
            }
            // The avatar chooser, when the page has one.
            Loader {
                objectName: "AvatarCropControl"
                anchors.horizontalCenter: parent.horizontalCenter
                active: root.page.AvatarCropControl !== null
                Component.onCompleted: if (active) setSource("qrc:/Zupo/Upload/AvatarCropControl.qml", { control: root.page.AvatarCropControl })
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
                placeholderText: root.page.Text("UsernamePlaceholder")
                text: root.page.Username
                onTextEdited: root.page.Username = text
                Keys.onReleased: function(event) { root.page.UsernameBox_OnKeyUp(event.key) }
            }
            TextField {
                id: emailBox
                objectName: "EmailBox"
                width: parent.width
                enabled: !root.page.IsBusy
                placeholderText: root.page.Text("EmailPlaceholder")
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: root.page.Email
                onTextEdited: root.page.Email = text
                Keys.onReleased: function(event) { root.page.EmailBox_OnKeyUp(event.key) }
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
            TextField {
                id: phoneNumberBox
                objectName: "PhoneNumberBox"
                width: parent.width
                enabled: !root.page.IsBusy
                inputMethodHints: Qt.ImhDialableCharactersOnly
                placeholderText: root.page.Text("PhoneNumberPlaceholder")
                text: root.page.PhoneNumber
                onTextEdited: root.page.PhoneNumber = text
                Keys.onReleased: function(event) { root.page.PhoneNumberBox_OnKeyUp(event.key) }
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
                    objectName: "SignUp"
                    text: root.page.Text("CreateAccountButton")
                    enabled: !root.page.IsBusy
                    onClicked: root.page.SignUp_OnTapped()
                }
                BusyIndicator {
                    running: root.page.IsBusy
                    visible: running
                    width: 32
                    height: 32
                }
            }
            SignUpTermsControl {
                page: root.page
                width: parent.width
            }
        }
    }
    // After the page has taken its parameter and saved state.
    Component.onCompleted: Qt.callLater(root.page.OnLoaded)
}
