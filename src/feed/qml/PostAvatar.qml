import QtQuick
import Zupo.App

// The author's avatar: shows once its picture has opened; when the author's
// picture does not load, the service's default avatar comes instead (the
// bitmap source's backup).
Item {
    id: root
    objectName: "AvatarContainer"
    property var bitmap: null // a BitmapImageSource
    width: 36
    height: 36
    opacity: root.bitmap && !root.bitmap.LoadingVisibility && !root.bitmap.FailedVisibility ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }
    // A new source of the same address (a user copied on restore) finds the
    // picture open already: the image reports no new status, so tell it now.
    onBitmapChanged: Qt.callLater(root.reportStatus)
    function reportStatus() {
        if (!root.bitmap || image.source.toString() === "") return
        if (image.status === Image.Ready) root.bitmap.BitmapOnImageOpened()
        else if (image.status === Image.Error) root.bitmap.BitmapOnImageFailed()
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#333333"
    }
    RoundImage {
        id: image
        objectName: "AvatarImage"
        anchors.fill: parent
        anchors.margins: 1
        asynchronous: true
        sourceSize.width: 72
        sourceSize.height: 72
        source: root.bitmap ? root.bitmap.Source : ""
        onStatusChanged: {
            if (!root.bitmap) return
            if (status === Image.Ready) root.bitmap.BitmapOnImageOpened()
            else if (status === Image.Error) root.bitmap.BitmapOnImageFailed()
        }
    }
}
