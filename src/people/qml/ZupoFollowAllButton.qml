import QtQuick

// Follows everybody a find-friends page shows. Its state has no default:
// until the host sets one, the face keeps its first colours. NotFollowing
// clears the face to a silver border, Following fills it with the fill
// colour; any other state leaves the colours as they are.
Item {
    id: root
    objectName: "ButtonFollowLarge"
    property color fillColor: "#00BF8F"
    property var followCommand: null
    // -1: not set by the host yet
    property int followButtonState: -1
    readonly property color silver: "#9A9A9A"
    implicitWidth: 160
    implicitHeight: 40

    function recolour(s) {
        if (s === 3) {
            face.color = "transparent"
            face.border.color = root.silver
        } else if (s === 4) {
            face.color = root.fillColor
            face.border.color = root.fillColor
        }
    }
    onFollowButtonStateChanged: recolour(followButtonState)
    onFillColorChanged: if (followButtonState === 4) recolour(4)
    Component.onCompleted: recolour(followButtonState)

    Rectangle {
        id: face
        objectName: "FollowAllButton"
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: root.silver
        ZupoToggleButton {
            Accessible.name: root.followButtonState === 4 ? qsTr("Following all") : qsTr("Follow all")
            id: toggle
            anchors.fill: parent
            state: root.followButtonState < 0 ? 0 : root.followButtonState
            onClicked: if (root.followCommand) root.followCommand.Execute(undefined)
            offVisual: Text { text: qsTr("Follow all"); color: "white"; font.pixelSize: 14; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            notFollowingVisual: Text { text: qsTr("Follow all"); color: "white"; font.pixelSize: 14; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            followingVisual: Text { text: qsTr("Following all"); color: "white"; font.pixelSize: 14; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            Component.onCompleted: activeVisual = visualFor(state)
        }
    }
}
