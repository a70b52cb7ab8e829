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
        onStatusChanged: canvas.requestPaint()
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (image.status !== Image.Ready || image.implicitWidth <= 0 || image.implicitHeight <= 0) return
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
