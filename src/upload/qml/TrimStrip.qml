import QtQuick
import QtQuick.Controls

// The strip of frames under the trim slider (2 to 6 seconds), shared by the
// trim page and the share window's page. It spans the page's width; its
// paddings start the first frame under the preview's left edge, where the
// trim window stays, and end the video's last pixel at the window's right
// edge when scrolled to the end: the window covers the frames of the times
// the page names.
Item {
    id: filmStripGrid
    required property var page
    objectName: "FilmStripGrid"
    height: filmStripGrid.page.ThumbnailSize + trimSlider.height

    ListView {
        id: thumbnailListView
        objectName: "ThumbnailListView"
        width: parent.width
        height: filmStripGrid.page.ThumbnailSize
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        cacheBuffer: 0
        leftMargin: filmStripGrid.page.SliderPaddingLeft
        rightMargin: filmStripGrid.page.SliderPaddingRight
        model: filmStripGrid.page.Thumbnails
        // From the strip's start, paddings included (computed here: a binding on contentX
        // may not have caught up when contentX's own handler runs).
        function offsetNow() { return contentX - originX + leftMargin }
        delegate: Item {
            id: frame
            required property string thumb
            required property int index
            width: filmStripGrid.page.ThumbnailSize
            height: filmStripGrid.page.ThumbnailSize
            // The list's clip bounds: the last frame shows only the part the video covers.
            Item {
                clip: true
                width: Math.max(0, Math.min(frame.width,
                                            filmStripGrid.page.ThumbnailListViewClipBounds.width - frame.index * frame.width))
                height: frame.height
                Rectangle {
                    width: frame.width
                    height: frame.height
                    color: "#222222"
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        cache: false
                        source: frame.thumb
                    }
                }
            }
        }
        onContentXChanged: {
            kept = offsetNow()
            filmStripGrid.page.StripScrolled(kept, moving)
        }
        onMovementEnded: filmStripGrid.page.StripMovementEnded()
        HoverHandler { cursorShape: Qt.SizeHorCursor }

        function scrollTo(target) {
            contentX = originX - leftMargin + Math.max(0, Math.min(target, filmStripGrid.page.ScrollableWidth))
        }
        // New paddings (a window of another length or width) keep the place on the strip.
        property real kept: 0
        onLeftMarginChanged: if (!moving) scrollTo(kept)
        onRightMarginChanged: if (!moving) scrollTo(kept)
        Component.onCompleted: scrollTo(filmStripGrid.page.StripScrollTarget)
    }
    Connections {
        target: filmStripGrid.page
        // the frame view hands a view being torn down its next page
        ignoreUnknownSignals: true
        function onStripScrollTargetChanged() { thumbnailListView.scrollTo(filmStripGrid.page.StripScrollTarget) }
    }
    // The chosen length, fixed over the strip at the preview's left edge.
    Rectangle {
        objectName: "TrimWindow"
        x: filmStripGrid.page.SliderPaddingLeft
        width: filmStripGrid.page.PreviewWindowWidth * filmStripGrid.page.TrimSliderValue / 100
        height: filmStripGrid.page.ThumbnailSize
        color: "transparent"
        border.color: "#00BF8F"
        border.width: 3
    }
    Slider {
        id: trimSlider
        objectName: "TrimSlider"
        Accessible.name: qsTr("Trim")
        anchors.top: thumbnailListView.bottom
        x: filmStripGrid.page.SliderPaddingLeft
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
