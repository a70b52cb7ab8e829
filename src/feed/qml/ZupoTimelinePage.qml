import QtQuick
import QtQuick.Controls
import Zupo.App

// A timeline other than the home feed: the post list, under the explore
// header's strip of tabs for the channel, popular and trending lists. The
// page decides; the view reports the strip's scrolling, the pointer and the
// sizes, and scrolls the strip when asked.
Item {
    id: root
    objectName: "RootGrid"
    required property var page

    Component.onCompleted: root.page.SetWindow(root.Window.window)
    Window.onWindowChanged: if (root.page) root.page.SetWindow(root.Window.window)
    onWidthChanged: sizeTimer.restart()

    // Size changes come in bursts while the window is resized: the selected
    // tab is brought into view once they settle.
    Timer {
        id: sizeTimer
        interval: 50
        onTriggered: {
            // The tab's place from the strip's start (the origin moves as
            // the list lays out tabs of their own widths).
            const tab = tabs.itemAtIndex(root.page.SelectedTabIndex)
            if (tab) root.page.ZupoTimeline_SizeChanged(tab.x - tabs.originX, tab.x - tabs.originX + tab.width)
            else root.page.ZupoTimeline_SizeChanged(0, 0)
        }
    }

    Rectangle {
        id: exploreHeader
        objectName: "ExploreHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: root.page.ShowExploreHeader
        height: visible ? 56 : 0
        color: "#181818"
        onHeightChanged: root.page.ZupoList.HeaderHeight = height

        // Only a mouse (or a pen) hovers: a touch never shows the arrows.
        HoverHandler {
            id: headerHover
            onHoveredChanged: hovered ? root.page.ScrollViewerOnPointerEntered(false) : root.page.ScrollViewerOnPointerExited()
        }
        // The pointer is over an arrow while the header's hover point lies on
        // a shown arrow. Read from the header (not from the arrow buttons'
        // own hover, which follows the platform's hover-effects hint), an
        // arrow that hides under the pointer at the strip's end counts as
        // left, and one that shows under a resting pointer as entered.
        function over(arrow) {
            if (!headerHover.hovered || !arrow.visible) return false
            const p = arrow.mapFromItem(exploreHeader, headerHover.point.position)
            return arrow.contains(p)
        }
        readonly property bool overLeft: over(leftArrow)
        readonly property bool overRight: over(rightArrow)
        onOverLeftChanged: overLeft ? root.page.ArrowPointerEntered(-1) : root.page.ArrowPointerExited()
        onOverRightChanged: overRight ? root.page.ArrowPointerEntered(1) : root.page.ArrowPointerExited()

        ListView {
            id: tabs
            objectName: "ExploreTabsListView"
            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
            orientation: ListView.Horizontal
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Tabs two strip widths either side stay made, so the selected
            // one can be found to bring it back after a resize.
            cacheBuffer: Math.max(0, width * 2)
            model: root.page.ExploreTabs
            function report() {
                root.page.ChannelListView_OnViewChanged(contentX - originX, Math.max(0, contentWidth - width), width)
            }
            onContentXChanged: report()
            onContentWidthChanged: report()
            onWidthChanged: report()
            delegate: Item {
                id: tab
                objectName: "ExploreTab"
                required property var modelData
                width: label.implicitWidth + 28
                height: tabs.height
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: tab.modelData.IsSelected ? 4 : 0
                    color: tab.modelData.HighlightBrush
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: tab.modelData.Title
                    color: tab.modelData.IsSelected ? "white" : "#9a9a9a"
                    font.pixelSize: 15
                    font.bold: tab.modelData.IsSelected
                }
                Accessible.role: Accessible.PageTab
                Accessible.name: tab.modelData.Title
                activeFocusOnTab: true
                Accessible.onPressAction: tab.modelData.NavigateToTab()
                Keys.onReturnPressed: tab.modelData.NavigateToTab()
                Keys.onSpacePressed: tab.modelData.NavigateToTab()
                TapHandler { onTapped: tab.modelData.NavigateToTab() }
            }
            Behavior on contentX {
                id: stripAnimation
                enabled: false
                NumberAnimation { duration: 120 }
            }
            Connections {
                target: root.page
                function onStripScrollRequested(offset, animated) {
                    const to = Math.max(0, Math.min(offset, Math.max(0, tabs.contentWidth - tabs.width)))
                    stripAnimation.enabled = animated
                    tabs.contentX = tabs.originX + to
                    stripAnimation.enabled = false
                }
                // The first placing goes by estimated widths; once the tabs
                // around it are laid out, the second puts it wholly in view.
                function onTabIntoViewRequested(index) {
                    tabs.positionViewAtIndex(index, ListView.Contain)
                    tabs.forceLayout()
                    tabs.positionViewAtIndex(index, ListView.Contain)
                }
            }
        }

        IconButton {
            id: leftArrow
            objectName: "LeftArrow"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            visible: root.page.ChannelLeftButtonVisibility
            iconName: "previous"
            text: qsTr("Previous channels")
        }
        IconButton {
            id: rightArrow
            objectName: "RightArrow"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            visible: root.page.ChannelRightButtonVisibility
            iconName: "forward"
            text: qsTr("Next channels")
        }
    }

    ZupoListControl {
        objectName: "ZupoList"
        anchors { left: parent.left; right: parent.right; top: exploreHeader.bottom; bottom: parent.bottom }
        visible: !root.page.IsLoading
        control: root.page.ZupoList
    }

    ProgressBar {
        objectName: "LoadingIndicator"
        anchors { left: parent.left; right: parent.right; top: exploreHeader.bottom }
        visible: root.page.IsLoading
        indeterminate: true
    }
}
