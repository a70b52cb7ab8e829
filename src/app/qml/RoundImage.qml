import QtQuick

// A picture drawn as the ellipse that fills the item, cropped to cover it
// (what a rounded, clipping rectangle does not do: its clip is square).
// `source`, `status` and `sourceSize` are the loading Image's.
Item {
    id: root
    property alias source: image.source
    property alias status: image.status
    property alias sourceSize: image.sourceSize
    property alias asynchronous: image.asynchronous
    property int fillMode: Image.PreserveAspectCrop // always cropped to cover

    Image {
        id: image
        visible: false
        asynchronous: true
        // painted again only when the picture shown changes: a load that
        // starts over a blank ellipse leaves it as it is. A new source can
        // come from the cache already loaded, with no change of status.
        onStatusChanged: repaint()
        onSourceChanged: repaint()
        function repaint() {
            if (status === Image.Ready || canvas.shows) canvas.requestPaint()
        }
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        property bool shows: false
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            shows = image.status === Image.Ready && image.implicitWidth > 0 && image.implicitHeight > 0
            if (!shows) return
            ctx.beginPath()
            ctx.ellipse(0, 0, width, height)
            ctx.closePath()
            ctx.clip()
            const iw = image.implicitWidth, ih = image.implicitHeight
            const scale = Math.max(width / iw, height / ih)
            const sw = width / scale, sh = height / scale
            ctx.drawImage(image, (iw - sw) / 2, (ih - sh) / 2, sw, sh, 0, 0, width, height)
        }
    }
}
