import QtQuick
import QtMultimedia
import Zupo.App

// One tile of a profile grid: a post's thumbnail that previews under the
// mouse, or a pending upload with its progress and menu.
Item {
    id: root
    objectName: tile && tile.IsUploadJob ? "UploadJobTile" : "ProfileThumbnail"
    required property var item
    readonly property var tile: item
    property var control: null
    readonly property var post: tile ? tile.Zupo : null
    Accessible.role: Accessible.Button
    Accessible.name: root.tile && root.tile.IsUploadJob ? qsTr("Upload") : qsTr("Post")
    // From the keyboard: what a left tap on the tile does.
    function press() {
        if (root.job) {
            const at = root.mapToItem(null, root.width / 2, root.height / 2)
            root.control.UploadJob_OnTapped(root.tile, at.x, at.y)
        } else root.control.Thumbnail_Tapped(root.tile)
    }
    activeFocusOnTab: true
    Accessible.onPressAction: root.press()
    Keys.onReturnPressed: root.press()
    Keys.onEnterPressed: root.press()
    Keys.onSpacePressed: (event) => { event.accepted = true }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.press(); event.accepted = true } }
    readonly property var job: tile ? tile.UploadJob : null
    readonly property bool previewing: post !== null && post.IsPlaying

    // ---- a post
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "#1b1b1b"
        visible: root.post !== null
    }
    Image {
        id: thumb
        objectName: "ThumbnailImage"
        // the BitmapImageSource shown, set by the control
        property var bitmap: null
        visible: root.post !== null
        anchors.fill: parent
        anchors.margins: 2
        source: bitmap ? bitmap.Source : ""
        sourceSize.width: 240
        sourceSize.height: 240
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        opacity: 0
        onStatusChanged: {
            if (!bitmap) return
            if (status === Image.Ready) bitmap.BitmapOnImageOpened()
            else if (status === Image.Error) bitmap.BitmapOnImageFailed()
        }
    }
    Loader {
        anchors.fill: thumb
        active: root.previewing
        sourceComponent: VideoOutput {
            id: output
            objectName: "PreviewOutput"
            fillMode: VideoOutput.PreserveAspectCrop
            Component.onCompleted: {
                if (root.control && typeof root.control.PreviewPlayer.SetVideoOutput === "function")
                    root.control.PreviewPlayer.SetVideoOutput(output)
            }
        }
    }

    // ---- an upload
    Item {
        anchors.fill: parent
        anchors.margins: 2
        visible: root.job !== null
        Image {
            anchors.fill: parent
            source: root.job ? root.job.ThumbUrl : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            opacity: 0.5
        }
        Rectangle {
            objectName: "UploadProgress"
            anchors { left: parent.left; bottom: parent.bottom }
            height: 4
            width: parent.width * Math.max(0, Math.min(1, (root.job ? root.job.Progress : 0) / 100))
            color: "#00BF8F"
            visible: root.job !== null && root.job.IsActive
        }
        ZupoIcon {
            anchors.centerIn: parent
            visible: root.job !== null && root.job.IsNotActive
            icon: "refresh"
            width: 28
            height: 28
        }
    }

    function point(p) { return root.mapToItem(null, p.x, p.y) }
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: (eventPoint, button) => {
            const at = root.point(eventPoint.position)
            if (root.job) root.control.UploadJob_OnTapped(root.tile, at.x, at.y)
            else if (button === Qt.RightButton) {
                const onPicture = thumb.contains(thumb.mapFromItem(root, eventPoint.position.x, eventPoint.position.y))
                root.control.Thumbnail_RightTapped(root.tile, onPicture, at.x, at.y)
            } else root.control.Thumbnail_Tapped(root.tile)
        }
    }
    HoverHandler {
        onHoveredChanged: {
            if (!root.post) return
            if (hovered) root.control.HoverPlay(root.tile)
            else root.control.HoverPause(root.tile)
        }
    }
    Component.onCompleted: root.control.ThumbnailContainerChanging(thumb, root.tile, false)
    GridView.onPooled: root.control.ThumbnailContainerChanging(thumb, root.tile, true)
    GridView.onReused: root.control.ThumbnailContainerChanging(thumb, root.tile, false)
    Component.onDestruction: if (root.control) root.control.ThumbnailContainerChanging(thumb, root.tile, true)
}
