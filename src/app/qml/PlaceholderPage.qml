import QtQuick

// Stands in for a page whose subsystem is not part of this build yet.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    Text {
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "The home timeline is not part of this build yet."
        color: "#9A9A9A"
        font.pixelSize: 16
        textFormat: Text.PlainText
    }
}
