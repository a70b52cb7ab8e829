import QtQuick
import QtQuick.Controls

// Verification of the e-mail address or phone number: step one explains and
// sends a code, step two takes it. A press on the backdrop closes.
Rectangle {
    id: root
    required property var page
    objectName: "RootGridFullScreenModal"
    color: "#cc000000"
    onWidthChanged: if (root.page) root.page.SizeChanged(width)
    Component.onCompleted: root.page.SizeChanged(width)

    MouseArea {
        Accessible.ignored: true // the backdrop; Escape closes the modal
        anchors.fill: parent
        onPressed: function(mouse) { mouse.accepted = root.page.RootGrid_OnPointerPressed(root.objectName) }
    }

    Rectangle {
        objectName: "VerifyModalContainer"
        anchors.centerIn: parent
        width: root.page.VisualState === "PhoneState" ? parent.width - 20 : Math.min(parent.width - 20, 480)
        height: column.implicitHeight + 40
        color: "#1e1e1e"
        radius: 4
        MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12

            ProgressBar {
                objectName: "Progress"
                width: parent.width
                indeterminate: true
                visible: root.page.IsLoading
            }
            // Step one: what happens, then send (or type a code already had).
            Column {
                objectName: "StepOne"
                visible: root.page.IsStepOne
                width: parent.width
                spacing: 12
                Text {
                    width: parent.width
                    text: root.page.ConfirmationDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#ffffff"
                }
                Row {
                    spacing: 8
                    Button {
                        objectName: "SendSMS"
                        text: root.page.Text("VerifySendCode")
                        onClicked: root.page.SendSMS_Click()
                    }
                    Button {
                        objectName: "EnterCode"
                        text: root.page.Text("VerifyEnterCode")
                        onClicked: root.page.EnterCode_Click()
                    }
                }
            }
            // Step two: the code.
            Column {
                objectName: "StepTwo"
                visible: root.page.IsStepTwo
                width: parent.width
                spacing: 12
                Text {
                    width: parent.width
                    text: root.page.EnterConfirmationDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#ffffff"
                }
                TextField {
                    objectName: "ConfirmationRichEditBox"
                    Accessible.name: root.page.IsPhone ? qsTr("Confirmation code") : qsTr("E-mail address")
                    width: parent.width
                    color: root.page.SecondaryBrush.a > 0 ? root.page.SecondaryBrush : "#ffffff"
                    enabled: !root.page.IsLoading
                    text: root.page.ConfirmationText
                    onTextEdited: root.page.ConfirmationText = text
                    Keys.onReturnPressed: root.page.Submit_Click()
                }
                Text {
                    objectName: "ErrorMsg"
                    width: parent.width
                    visible: text.length > 0
                    text: root.page.ErrorMsg
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#ff6b6b"
                }
                Text {
                    objectName: "Resend"
                    text: root.page.IsPhone ? root.page.ResendText : root.page.ResendEmail
                    textFormat: Text.PlainText
                    color: "#52c6a8"
                    font.underline: true
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    activeFocusOnTab: true
                    Accessible.onPressAction: (root.page.IsPhone ? root.page.ResendText_Click() : root.page.ResendEmail_Click())
                    Keys.onReturnPressed: (root.page.IsPhone ? root.page.ResendText_Click() : root.page.ResendEmail_Click())
                    Keys.onSpacePressed: (root.page.IsPhone ? root.page.ResendText_Click() : root.page.ResendEmail_Click())
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.page.IsPhone ? root.page.ResendText_Click() : root.page.ResendEmail_Click()
                    }
                }
                Button {
                    objectName: "Submit"
                    text: root.page.Text("VerifySubmit")
                    enabled: !root.page.IsLoading
                    onClicked: root.page.Submit_Click()
                }
            }
            Button {
                objectName: "Cancel"
                text: root.page.Text("Cancel")
                onClicked: root.page.Cancel_Click()
            }
        }
    }
}
