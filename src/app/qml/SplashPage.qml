import QtQuick

// The splash page: stays while the warm-up and the first page load.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "zupo"
            color: "#00BF8F"
            font.pixelSize: 48
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Loading\u2026"
            color: "#9A9A9A"
            font.pixelSize: 14
        }
    }
    Component.onCompleted: root.page.ViewLoaded()
}
