import QtQuick

// A thumbnail of the grid; the post previews under the mouse.
Item {
    id: root
    objectName: "ZupoGridItem"
    required property var item
    required property int index
    property var control
    readonly property bool previewing: item && item.IsPlaying && control && !control.IsListMode

    // The grid pages in too, as its end comes into view.
    Component.onCompleted: if (control) control.ItemShown(index)

    Rectangle { anchors.fill: parent; anchors.margins: 4; color: "#1b1b1b" }
    Image {
        id: thumb
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 4 }
        height: width
        source: root.item ? root.item.ThumbnailUri : ""
        sourceSize.width: 292
        sourceSize.height: 292
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        // A right tap on the picture opens the tile's menu.
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => {
                const at = thumb.mapToItem(null, point.position.x, point.position.y)
                root.control.GridItemRightTapped(root.item, at.x, at.y)
            }
        }
    }
    Loader {
        anchors.fill: thumb
        readonly property var player: root.previewing ? root.control.GridPlayer : null
        function follow() {
            if (player) setSource("PlayerOutput.qml", { player: player })
            else source = ""
        }
        onPlayerChanged: follow()
        Component.onCompleted: if (player) follow()
    }
    // The text under the picture fills the tile's band: the author and up to
    // three lines of the caption from its top, the loops on its last line.
    Item {
        objectName: "GridTileText"
        clip: true
        anchors { left: parent.left; right: parent.right; top: thumb.bottom; bottom: parent.bottom
                  leftMargin: 12; rightMargin: 12; topMargin: 8; bottomMargin: 10 }
        Row {
            id: author
            width: parent.width
            spacing: 8
            PostAvatar {
                id: avatar
                width: 28
                height: 28
                bitmap: root.item ? root.item.AvatarBitmapSource : null
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - avatar.width - 8
                text: root.item ? root.item.UserName : ""
                color: "white"
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "GridCaption"
            anchors { left: parent.left; right: parent.right; top: author.bottom; topMargin: 4 }
            wrapMode: Text.Wrap
            maximumLineCount: 3
            color: "#dddddd"
            textFormat: Text.RichText
            text: root.item ? root.item.RichBodyGrid[0] : ""
        }
        Text {
            id: loops
            anchors { left: parent.left; bottom: parent.bottom }
            text: root.item ? root.item.LoopText + root.item.LoopLabelText : ""
            color: "#00bf8f"
            textFormat: Text.PlainText
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.item ? qsTr("Post by %1").arg(root.item.UserName) : ""
    activeFocusOnTab: true
    Accessible.onPressAction: root.control.GridItemTapped(root.index)
    Keys.onReturnPressed: root.control.GridItemTapped(root.index)
    // Space acts on its release, as a button does: the window's keys take that
    // release first where Space is theirs (it pauses the feed), and then the
    // button stays still.
    Keys.onSpacePressed: (event) => { event.accepted = true }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.GridItemTapped(root.index); event.accepted = true } }
    TapHandler { onTapped: root.control.GridItemTapped(root.index) }
    HoverHandler {
        onHoveredChanged: hovered ? root.control.HoverPlay(root.item) : root.control.HoverPause(root.item)
    }
}
