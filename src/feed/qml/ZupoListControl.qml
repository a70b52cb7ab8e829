import QtQuick
import QtQuick.Controls
import Zupo.Upload
import Zupo.App

// The post feed: a snapping list of playing posts or a grid of thumbnails,
// with the error overlays, the error banner and the loading indicator. All
// decisions are the control's; this view reports input and sizes to it.
Item {
    id: root
    required property var control
    focus: true
    clip: true

    function reportSize() {
        if (width > 0 && height > 0 && root.Window.window)
            root.control.SizeChanged(width, height, root.Window.window.width, root.Window.window.height)
    }
    // The grid's tiles follow the control's width (the grid may be wider: its panel's least width).
    onWidthChanged: { reportSize(); root.control.GridSizeChanged(width, 0) }
    onHeightChanged: reportSize()
    Connections {
        // The window's own height counts (the control takes the header and title bar off it).
        target: root.Window.window
        function onHeightChanged() { root.reportSize() }
    }
    Component.onCompleted: {
        reportSize()
        root.control.GridSizeChanged(width, 0)
        root.control.SetWindow(root.Window.window)
    }
    // The window's keys reach the list (on release) wherever the focus is.
    Window.onWindowChanged: if (root.control) root.control.SetWindow(root.Window.window)

    Keys.onPressed: (event) => {
        // Moving between posts happens on release; keep the list from acting on the press.
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Space)
            event.accepted = true
    }

    // Takes the focus away from the posts, so that no button of a post keeps
    // the keyboard (Space would press it).
    Item {
        id: hiddenButton
        objectName: "HiddenButton"
        activeFocusOnTab: false
    }

    // Only where no picture covers it: an opaque item hidden under another is
    // still drawn at every frame of the video, which software rendering pays for.
    Rectangle { anchors.fill: parent; color: "#101010"; visible: !(background.visible && background.status === Image.Ready) }

    // The active post's picture, enlarged, darkened and blurred; opaque.
    Image {
        id: background
        objectName: "CanvasControlContainer"
        anchors.fill: parent
        visible: source.toString() !== ""
        source: root.control.BlurredBackgroundSource
        fillMode: Image.Stretch
        smooth: true
        cache: false
    }

    ListView {
        id: mainList
        objectName: "ZupoMainList"
        anchors.fill: parent
        visible: root.control.IsListMode
        opacity: root.control.GridOpacity * root.control.ZupoListOpacity
        model: root.control.ZupoList
        snapMode: ListView.SnapOneItem
        // The first post can be pulled down: pulled 100 past its top, the list
        // refreshes (the pull control starts one refresh at a time).
        boundsBehavior: Flickable.DragOverBounds
        readonly property real pullDistance: Math.max(0, originY - contentY)
        keyNavigationEnabled: false
        cacheBuffer: Math.max(0, height)
        reuseItems: false
        interactive: root.control.IsListMode

        delegate: PostDelegate {
            control: root.control
            width: mainList.width
            // Until the window's first resize the list has no height (less
            // than none under the header): posts of that size would all fit
            // in it, be made at once, and on growing push the view far down
            // the list. One pixel tall, only the first is made meanwhile.
            height: Math.max(1, mainList.height)
            // A comment box keeps the focus it was given, and so does a control
            // the keyboard reached with Tab (a click on a button gives none).
            onActiveFocusChanged: {
                const f = root.Window.activeFocusItem
                const byTab = f && (f.focusReason === undefined ? f.activeFocusOnTab
                                    : f.focusReason === Qt.TabFocusReason || f.focusReason === Qt.BacktabFocusReason)
                if (activeFocus && !(f && (f.objectName.startsWith("TextInputBox") || byTab))) hiddenButton.forceActiveFocus()
            }
        }

        HoverHandler {
            acceptedDevices: PointerDevice.Mouse
            onHoveredChanged: hovered ? root.control.MainListPointerEntered() : root.control.MainListPointerExited()
        }
        WheelHandler {
            // Under the narrow comments pane the list does not scroll.
            enabled: root.control.IsNarrowState && root.control.IsCommentsActivated
            onWheel: (event) => { event.accepted = root.control.PointerWheelChanged() }
        }
        onContentYChanged: {
            if (contentY < originY) { // pulled past the first post: no post moved
                root.control.ListModePullToRefreshControl.OnViewChanged(100 - pullDistance)
                return
            }
            // Only the user's scrolling picks the post: the view also moves when
            // the control positions it or its posts get their size late (a slow
            // first layout), and read then it maps to a far post.
            if (!moving) return
            root.control.ListViewChanged(true)
            settleTimer.restart()
        }
        onMovementEnded: root.control.ListViewChanged(false)
        Timer {
            // A wheel scroll may end without a movement end: settle after a pause.
            id: settleTimer
            interval: 160
            onTriggered: if (!mainList.moving) root.control.ListViewChanged(false)
        }
        Component.onCompleted: {
            root.control.AttachListView(mainList)
            root.control.ListLoaded()
        }
        Connections {
            target: root.control
            function onScrollToIndexRequested(index, grid) {
                // the first row shows with what stands above it (the card)
                if (grid && index < Math.max(1, Math.floor(thumbnails.width / thumbnails.cellWidth)))
                    thumbnails.positionViewAtBeginning()
                else if (grid) thumbnails.positionViewAtIndex(index, GridView.Beginning)
                else mainList.positionViewAtIndex(index, ListView.Beginning)
            }
        }
    }


    // The grid's title ("Home" on the home feed), in a band above the tiles.
    Text {
        id: gridTitle
        objectName: "GridTitle"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        visible: !root.control.IsListMode && root.control.IsGridTitleVisible
        text: root.control.GridTitle
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    GridView {
        id: thumbnails
        objectName: "ZupoThumbnailsGridView"
        anchors { left: parent.left; top: gridTitle.visible ? gridTitle.bottom : parent.top; bottom: parent.bottom }
        anchors.topMargin: gridTitle.visible ? 8 : 0
        // Never narrower than its panel's least width.
        width: Math.max(parent.width, root.control.GridMinPanelWidth)
        visible: !root.control.IsListMode
        opacity: root.control.GridOpacity
        // Its tiles are made when the grid is first shown, and kept from
        // then on: a launch in list mode builds none of them.
        readonly property bool gridMode: !root.control.IsListMode
        property bool tilesMade: false
        onGridModeChanged: if (gridMode) tilesMade = true
        model: gridMode || tilesMade ? root.control.ZupoList : null
        cellWidth: root.control.GridItemWidth > 0 ? root.control.GridItemWidth : 292
        cellHeight: root.control.GridItemHeight > 0 ? root.control.GridItemHeight : 416
        // The grid is pulled to refresh as the list is.
        boundsBehavior: Flickable.DragOverBounds
        readonly property real pullDistance: Math.max(0, originY - contentY)
        onContentYChanged: {
            if (contentY < originY) {
                root.control.GridPull.OnViewChanged(100 - pullDistance)
                return
            }
            if (!gridRestore.running) root.control.GridScrolled(contentY - originY)
        }
        // A restored offset is applied once the tiles are laid out, or after 150 ms.
        function applyScrollTarget(force) {
            const target = scrollTarget
            if (target < 0) return
            if (!force && contentHeight < target + height && count > 0 && !gridRestore.elapsed) return
            contentY = originY + Math.max(0, Math.min(target, contentHeight - height))
            gridRestore.stop()
            root.control.GridScrollApplied()
        }
        onContentHeightChanged: applyScrollTarget(false)
        Timer {
            id: gridRestore
            property bool elapsed: false
            interval: 150
            onTriggered: { elapsed = true; thumbnails.applyScrollTarget(true) }
        }
        readonly property real scrollTarget: root.control.GridScrollTarget
        onScrollTargetChanged: {
            if (scrollTarget < 0) return
            gridRestore.elapsed = false
            gridRestore.restart()
            applyScrollTarget(false)
        }
        Component.onCompleted: if (scrollTarget >= 0) { gridRestore.restart(); applyScrollTarget(false) }
        delegate: GridTile {
            control: root.control
            width: thumbnails.cellWidth
            height: thumbnails.cellHeight
        }
        header: Item {
            width: root.width
            height: gridCard.visible ? gridCard.height + 16 : 0
            // made when the grid first shows a card
            KeptLoader {
                id: gridCard
                wanted: root.control.ShowTimelineInjection && !root.control.IsListMode
                visible: wanted
                width: root.control.IsInjectionSideBySide ? Math.min(parent.width - 16, 900) : Math.min(parent.width - 16, 600)
                x: (parent.width - width) / 2
                y: 8
                sourceComponent: InjectionCard {
                    container: "GridInjectionContainer"
                    control: root.control
                }
            }
        }
    }

    // How far the list or the grid is pulled, then the ring while the refresh
    // runs (at least its minimum time).
    BusyIndicator {
        objectName: "ProgressRing"
        readonly property var pull: root.control.IsListMode ? root.control.ListModePullToRefreshControl : root.control.GridPull
        readonly property real pulled: root.control.IsListMode ? mainList.pullDistance : thumbnails.pullDistance
        readonly property bool refreshing: pull.IsProgressRingActive
        anchors.horizontalCenter: parent.horizontalCenter
        y: refreshing ? 24 : Math.min(pulled, 100) - height
        visible: refreshing || pulled > 0
        opacity: refreshing ? 1 : Math.min(pulled / 100, 1)
        running: visible
    }

    // Error overlays of an empty list (made when a list first shows one).
    KeptLoader {
        anchors.centerIn: parent
        wanted: root.control.IsConnectivityErrorGridVisible || root.control.IsGeneralErrorGridVisible
                || root.control.HasNoZuposErrorGridVisible
        visible: wanted
        sourceComponent: Column {
            spacing: 12
            Text {
                objectName: "ErrorText"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#dddddd"
                font.pixelSize: 18
                textFormat: Text.PlainText
                text: root.control.IsConnectivityErrorGridVisible ? qsTr("No connection. Check your network and try again.")
                    : root.control.HasNoZuposErrorGridVisible ? qsTr("No posts here yet.")
                    : qsTr("Something went wrong loading these posts.")
            }
            Button {
                objectName: "ErrorRetryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !root.control.HasNoZuposErrorGridVisible
                text: qsTr("Try again")
                onClicked: root.control.ErrorRetry()
            }
        }
    }

    // The grid's card stands above its first row (the grid's header, so it
    // pushes the tiles down); the first post holds it in list mode. Its
    // arrangement follows the width the grid gives it.
    Item {
        id: gridInjectionWidth
        property real lastWidth: 0
        function resized() {
            root.control.GridTimelineInjection_OnSizeChanged(root.width, lastWidth)
            lastWidth = root.width
        }
        Connections {
            target: root
            function onWidthChanged() { gridInjectionWidth.resized() }
        }
        Component.onCompleted: resized()
    }

    ListTitleAndHints {
        anchors.fill: parent
        z: 1
        control: root.control
    }

    // The upload queue's first job, over the home feed and the user's own
    // lists: made when a list first shows it.
    KeptLoader {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        z: 2
        wanted: root.control.IsUploadProgressVisible
        sourceComponent: UploadJobProgressControl {
            objectName: "UploadJobProgressControl"
            uploadJobs: root.control.IsUploadProgressVisible ? root.control.UploadJobs : null
        }
    }

    // Error banner over posts (made when a list first shows one).
    KeptLoader {
        wanted: root.control.HasPopupError
        visible: wanted
        anchors { left: parent.left; right: parent.right; top: parent.top }
        sourceComponent: Rectangle {
            objectName: "ErrorBanner"
            height: 48
            color: "#b33a3a"
            Text {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                color: "white"
                textFormat: Text.PlainText
                text: root.control.PopupErrorMessage
            }
            Row {
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 6
                Button { text: qsTr("Retry"); onClicked: root.control.ErrorRetry() }
                Button { text: qsTr("Dismiss"); onClicked: root.control.ErrorDismiss() }
            }
        }
    }

    BusyIndicator {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        running: root.control.IsLoading || root.control.ShowLoadingIndicator
        visible: running
    }

    // Full screen: the list on a timeline page of its own.
    Button {
        objectName: "FullScreenButton"
        anchors { right: gridSwitch.left; bottom: parent.bottom; margins: 12 }
        visible: root.control.IsFullScreenEnabled && root.control.IsListMode
        text: qsTr("Full screen")
        onClicked: root.control.FullScreenTapped()
    }

    // The grid switch.
    Button {
        id: gridSwitch
        objectName: "ShowGridButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
        visible: root.control.IsGridEnabled
        text: root.control.IsListMode ? qsTr("Grid") : qsTr("List")
        onClicked: {
            if (root.control.IsListMode) {
                root.control.ShowGrid()
                return
            }
            // The visible tiles: the first under the top edge, the last over the bottom edge.
            const first = thumbnails.indexAt(1, thumbnails.contentY + 1)
            const last = thumbnails.indexAt(thumbnails.width - 1, thumbnails.contentY + thumbnails.height - 1)
            root.control.GlyphTVTapped(first < 0 ? 0 : first, last < 0 ? thumbnails.count - 1 : last,
                                       Math.max(1, Math.floor(thumbnails.width / thumbnails.cellWidth)),
                                       thumbnails.cellHeight)
        }
    }

    // The grid's preview stops when the window loses activation.
    Connections {
        target: root.Window.window
        function onActiveChanged() { if (root.Window.window && !root.Window.window.active) root.control.WindowLostFocus() }
    }

    // The menus are made when the first one is asked for: a launch opens
    // none, and a dozen menus with their items were built under the first post.
    Loader {
        id: menus
        anchors.fill: parent
        z: 5
        Connections {
            target: root.control
            function onShowMenuRequested(key, x, y, editCaptionVisible) {
                if (!menus.item) menus.setSource("ZupoListMenus.qml", { control: root.control })
                menus.item.show(key, x, y, editCaptionVisible)
            }
        }
    }

    Component {
        id: heartComponent
        TappedToLike {}
    }
    Connections {
        target: root.control
        function onHeartRequested(x, y, rotation) {
            heartComponent.createObject(root, { x: x, y: y, tilt: rotation })
        }
    }
}
