import QtQuick

// The blocked face a profile shows for a blocked user; what a tap does is the host's.
Rectangle {
    id: root
    objectName: "ButtonBlocked"
    property color fillColor: "#E04848"
    signal tapped()
    implicitWidth: 96
    implicitHeight: 32
    radius: 4
    color: root.fillColor
    border.color: root.fillColor
    border.width: 1
    Text {
        anchors.centerIn: parent
        text: qsTr("Blocked")
        color: "white"
        font.pixelSize: 13
        font.bold: true
    }
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Blocked")
    activeFocusOnTab: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()
    TapHandler { onTapped: root.tapped() }
}
