import QtQuick

// The error overlay; the control object holds the message and the commands.
Rectangle {
    id: root
    required property var control
    visible: root.control.IsActive
    color: root.control.EffectiveBackgroundBrush

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 16
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.control.ErrorMessage
            color: "white"
            font.pixelSize: 15
            textFormat: Text.PlainText
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            BlankHoverButton {
                objectName: "RetryButton"
                width: 120
                text: root.control.RetryButtonText
                onClicked: root.control.RetryButton_Tapped()
            }
            BlankHoverButton {
                objectName: "DismissButton"
                width: 120
                visible: root.control.DismissCommand !== null
                icon: "close"
                accessibleName: qsTr("Dismiss")
                onClicked: root.control.DismissButton_Tapped()
            }
        }
    }
}
