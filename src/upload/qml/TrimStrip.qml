import QtQuick
import QtQuick.Controls

// The strip of frames under the trim slider (2 to 6 seconds), shared by the
// trim page and the share window's page.
Item {
    id: filmStripGrid
    required property var page
    objectName: "FilmStripGrid"
    width: filmStripGrid.page.PreviewWindowWidth
    height: filmStripGrid.page.ThumbnailSize + trimSlider.height

    ListView {
        id: thumbnailListView
        objectName: "ThumbnailListView"
        width: parent.width
        height: filmStripGrid.page.ThumbnailSize
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        model: filmStripGrid.page.Thumbnails
        delegate: Rectangle {
            required property string thumb
            width: filmStripGrid.page.ThumbnailSize
            height: filmStripGrid.page.ThumbnailSize
            color: "#222222"
            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                cache: false
                source: parent.thumb
            }
        }
        onContentXChanged: filmStripGrid.page.StripScrolled(contentX - originX, Math.max(0, contentWidth - width), moving)
        onMovementEnded: filmStripGrid.page.StripMovementEnded()
        HoverHandler { cursorShape: Qt.SizeHorCursor }
        readonly property real scrollTarget: filmStripGrid.page ? filmStripGrid.page.StripScrollTarget : 0
        onScrollTargetChanged: contentX = originX + scrollTarget
    }
    // The chosen length over the strip.
    Rectangle {
        objectName: "TrimWindow"
        width: filmStripGrid.page.PreviewWindowWidth * filmStripGrid.page.TrimSliderValue / 100
        height: filmStripGrid.page.ThumbnailSize
        color: "transparent"
        border.color: "#00BF8F"
        border.width: 3
    }
    Slider {
        id: trimSlider
        objectName: "TrimSlider"
        anchors.top: thumbnailListView.bottom
        width: filmStripGrid.page.SliderWidth
        from: 0
        to: filmStripGrid.page.SliderMaximum
        value: filmStripGrid.page.TrimSliderValue
        onMoved: filmStripGrid.page.SetSliderValue(value)
        onPressedChanged: filmStripGrid.page.SliderPressed(pressed)
        // "ShortHeight" in a short narrow window.
        state: filmStripGrid.page.TrimSliderState
        states: [
            State { name: "NormalHeight" },
            State { name: "ShortHeight"; PropertyChanges { target: trimSlider; height: 24 } }
        ]
    }
}
