import QtQuick
import QtQuick.Controls

// Trim and crop: the square preview (drag and zoom the picture), and the
// strip of frames under the trim slider (2 to 6 seconds).
Item {
    id: root
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        spacing: 16

        CropPreview {
            objectName: "PreviewContainer"
            page: root.page
            interactive: true
            BusyIndicator {
                anchors.centerIn: parent
                running: root.page.IsLoading || root.page.IsMediaLoading
                visible: running
            }
        }

        Text {
            objectName: "TrimTimes"
            color: "#BBBBBB"
            text: qsTr("%1 s to %2 s").arg(root.page.TrimStartSeconds.toFixed(1)).arg(root.page.TrimEndSeconds.toFixed(1))
        }

        Item {
            id: filmStripGrid
            objectName: "FilmStripGrid"
            width: root.page.PreviewWindowWidth
            height: root.page.ThumbnailSize + 36

            ListView {
                id: thumbnailListView
                objectName: "ThumbnailListView"
                width: parent.width
                height: root.page.ThumbnailSize
                orientation: ListView.Horizontal
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 0
                model: root.page.Thumbnails
                delegate: Rectangle {
                    required property string thumb
                    width: root.page.ThumbnailSize
                    height: root.page.ThumbnailSize
                    color: "#222222"
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        cache: false
                        source: parent.thumb
                    }
                }
                onContentXChanged: root.page.StripScrolled(contentX - originX, Math.max(0, contentWidth - width), moving)
                onMovementEnded: root.page.StripMovementEnded()
                HoverHandler { cursorShape: Qt.SizeHorCursor }
                readonly property real scrollTarget: root.page ? root.page.StripScrollTarget : 0
                onScrollTargetChanged: contentX = originX + scrollTarget
            }
            // The chosen length over the strip.
            Rectangle {
                objectName: "TrimWindow"
                width: root.page.PreviewWindowWidth * root.page.TrimSliderValue / 100
                height: root.page.ThumbnailSize
                color: "transparent"
                border.color: "#00BF8F"
                border.width: 3
            }
            Slider {
                id: trimSlider
                objectName: "TrimSlider"
                anchors.top: thumbnailListView.bottom
                width: root.page.SliderWidth
                from: 0
                to: root.page.SliderMaximum
                value: root.page.TrimSliderValue
                onMoved: root.page.SetSliderValue(value)
                onPressedChanged: root.page.SliderPressed(pressed)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Button { objectName: "Back"; text: qsTr("Back"); onClicked: root.page.Back() }
            Button { objectName: "Next"; text: qsTr("Next"); enabled: !root.page.IsLoading || root.page.VideoWidth > 0; onClicked: root.page.Next() }
        }
    }
}
