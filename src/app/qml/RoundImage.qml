import QtQuick
import QtQuick.Window
import Zupo.Images

// A picture drawn as the ellipse that fills the item, cropped to cover it
// (what a rounded, clipping rectangle does not do: its clip is square).
// `source`, `status` and `sourceSize` are the loading Image's. The picture
// is made round once, at the item's size, by the image loader's thread
// (RoundImages), and drawn as it comes: nothing is painted on the GUI thread.
Item {
    id: root
    property url source
    property alias status: image.status
    property size sourceSize
    property alias asynchronous: image.asynchronous
    property int fillMode: Image.PreserveAspectCrop // always cropped to cover

    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        source: RoundImages.Address(root.source, root.width, root.height, Screen.devicePixelRatio, root.sourceSize)
    }
}
