import QtQuick
import QtMultimedia

// A thumbnail of the grid; the post previews under the mouse.
Item {
    id: root
    objectName: "ZupoGridItem"
    required property var item
    required property int index
    property var control
    readonly property bool previewing: item && item.IsPlaying && control && !control.IsListMode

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
    }
    Loader {
        anchors.fill: thumb
        active: root.previewing
        sourceComponent: VideoOutput {
            id: output
            fillMode: VideoOutput.PreserveAspectCrop
            Component.onCompleted: {
                if (typeof root.control.GridPlayer.SetVideoOutput === "function")
                    root.control.GridPlayer.SetVideoOutput(output)
            }
        }
    }
    Text {
        anchors { left: parent.left; right: parent.right; top: thumb.bottom; margins: 8 }
        text: root.item ? root.item.UserName : ""
        color: "white"
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        anchors { left: parent.left; top: thumb.bottom; topMargin: 30; leftMargin: 8 }
        text: root.item ? root.item.LoopText + root.item.LoopLabelText : ""
        color: "#00bf8f"
        textFormat: Text.PlainText
    }
    TapHandler { onTapped: root.control.GridItemTapped(root.index) }
    HoverHandler {
        onHoveredChanged: hovered ? root.control.HoverPlay(root.item) : root.control.HoverPause(root.item)
    }
}
