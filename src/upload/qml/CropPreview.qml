import QtQuick
import QtMultimedia

// The square preview: the video laid out at its own size inside a 400-unit
// window, placed by the page's crop matrix and scaled to the preview's width.
Item {
    id: root
    required property var page
    property bool interactive: false
    width: root.page.PreviewWindowWidth
    height: root.page.PreviewWindowWidth
    clip: true

    Rectangle { anchors.fill: parent; color: "black" }

    Item {
        id: cropWindow
        width: 400
        height: 400
        scale: root.width / 400
        transformOrigin: Item.TopLeft

        VideoOutput {
            id: previewElement
            objectName: "PreviewElement"
            width: root.page.VideoWidth
            height: root.page.VideoHeight
            fillMode: VideoOutput.Stretch
            transform: Matrix4x4 {
                readonly property var m: root.page.CropMatrix
                matrix: Qt.matrix4x4(m[0], m[2], 0, m[4],
                                     m[1], m[3], 0, m[5],
                                     0, 0, 1, 0,
                                     0, 0, 0, 1)
            }
            Component.onCompleted: {
                if (root.page.Player && typeof root.page.Player.SetVideoOutput === "function")
                    root.page.Player.SetVideoOutput(previewElement)
            }
        }

        DragHandler {
            id: drag
            target: null
            enabled: root.interactive
            // A page that scrolls in a short window must not take the framing drag over.
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            property point last: Qt.point(0, 0)
            onActiveChanged: last = Qt.point(0, 0)
            onTranslationChanged: {
                root.page.CropDrag(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }
        PinchHandler {
            target: null
            enabled: root.interactive
            property real last: 1
            onActiveChanged: last = 1
            onActiveScaleChanged: {
                root.page.CropZoom(activeScale / last, centroid.position.x, centroid.position.y)
                last = activeScale
            }
        }
        WheelHandler {
            enabled: root.interactive
            onWheel: (event) => {
                root.page.CropZoom(event.angleDelta.y > 0 ? 1.1 : 1 / 1.1, point.position.x, point.position.y)
            }
        }
        HoverHandler { enabled: root.interactive; cursorShape: Qt.SizeAllCursor }
    }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Play or pause")
    activeFocusOnTab: true
    Accessible.onPressAction: root.page.ViewportTapped()
    Keys.onReturnPressed: root.page.ViewportTapped()
    Keys.onSpacePressed: root.page.ViewportTapped()
    TapHandler { onTapped: root.page.ViewportTapped() }
}
