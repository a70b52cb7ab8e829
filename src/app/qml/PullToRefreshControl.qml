import QtQuick
import QtQuick.Controls

// Pull-to-refresh around scrolling content: a 100-pixel pull area above the
// content, kept scrolled away; scrolling all the way up shows the ring while
// the control's refresh target reloads. The control (PullToRefreshControl)
// decides; this view reports the offset and carries out the view changes.
Item {
    id: root
    required property var control
    // The root frame's width, which the pull area spans when StretchWholeWindow is set.
    property real rootFrameWidth: Window.window ? Window.window.width : width
    default property alias content: contentArea.data
    readonly property real pullAreaHeight: 100

    onWidthChanged: control.OnSizeChanged(width, rootFrameWidth)
    onRootFrameWidthChanged: control.OnSizeChanged(width, rootFrameWidth)
    Component.onCompleted: {
        control.OnApplyTemplate(rootFrameWidth)
        control.OnLoadedOrPanelResized()
    }

    Flickable {
        id: scroll
        objectName: "ScrollView"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: panel.height
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: root.control.OnViewChanged(contentY)
        // The snap point: a pull released short of the top settles back over the pull area.
        onMovementEnded: {
            if (root.control.IsSnapMandatory && contentY < root.pullAreaHeight && contentY >= 1)
                root.control.ScrollAway(true)
        }

        Item {
            id: panel
            objectName: "MyPanel"
            width: scroll.width
            height: root.pullAreaHeight + scroll.height
            onHeightChanged: root.control.OnLoadedOrPanelResized()

            Item {
                id: pulling
                objectName: "PullingGrid"
                width: root.control.PullingGridWidth > 0 ? root.control.PullingGridWidth : scroll.width
                height: root.pullAreaHeight
                Row {
                    objectName: "PullDownVisual"
                    anchors.centerIn: parent
                    visible: root.control.IsPullDownVisualVisible
                    spacing: 6
                    ZupoIcon { icon: "down"; color: "#aaaaaa"; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        color: "#aaaaaa"
                        font.pixelSize: 16
                        textFormat: Text.PlainText
                        text: qsTr("Pull to refresh")
                    }
                }
                BusyIndicator {
                    objectName: "ProgressRing"
                    anchors.centerIn: parent
                    running: root.control.IsProgressRingActive
                    visible: running
                }
            }
            Item {
                id: contentArea
                objectName: "Content"
                y: root.pullAreaHeight
                width: scroll.width
                height: scroll.height
            }
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: scroll
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }
    Connections {
        target: root.control
        function onChangeViewRequested(offset, animate) {
            scrollAnimation.stop()
            if (animate) {
                scrollAnimation.to = offset
                scrollAnimation.start()
            } else {
                scroll.contentY = offset
            }
        }
    }
}
