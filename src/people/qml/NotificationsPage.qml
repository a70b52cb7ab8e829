import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Zupo.Feed
import Zupo.App

// The activity page: the activity list, and beside it on a wide window the
// target of the row tapped. The page switches wide and narrow at 965 pixels
// and fades in after the switch.
Rectangle {
    id: root
    objectName: "NotificationsPageInstance"
    required property var page
    color: "#101010"

    states: [
        State { name: "WideState"; when: root.width >= 965 },
        State { name: "NarrowState"; when: root.width < 965 }
    ]
    onStateChanged: root.page.LayoutStateChangedTo(state)
    // The page can be gone before its view (a page the frame let go): the
    // view's last size changes then have nobody to tell.
    onWidthChanged: if (root.page) root.page.PageSizeChanged(width, height)
    onHeightChanged: if (root.page) root.page.PageSizeChanged(width, height)
    Component.onCompleted: {
        root.page.LayoutStateChangedTo(state)
        root.page.PageLoaded()
    }
    Component.onDestruction: if (root.page) root.page.PageUnloaded()

    readonly property real targetOpacity: root.page.RootOpacity
    onTargetOpacityChanged: {
        if (targetOpacity > 0) fade.restart()
        else { fade.stop(); root.opacity = 0 }
    }
    OpacityAnimator { id: fade; target: root; from: 0; to: 1; duration: 200 }

    Item {
        id: notificationsColumn
        objectName: "NotificationsColumn"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: root.state === "NarrowState" ? root.width : Math.min(440, root.width / 2)
        onWidthChanged: root.page.NotificationsListWidth = width

        ListView {
            id: list
            objectName: "NotificationsList"
            anchors.fill: parent
            visible: !root.page.HasError
            clip: true
            model: root.page.Notifications
            // rows that scroll out come back for the rows that scroll in
            // (of the same kind): a row is costly to build and cheap to rebind
            reuseItems: true
            currentIndex: root.page.SelectedNotificationIndex
            boundsBehavior: Flickable.DragOverBounds
            // the pull that refreshes: let go after dragging the top down far enough
            onDragEnded: if (contentY - originY < -80) root.page.PullToRefreshRequested()
            onContentYChanged: root.page.ListScrolled(contentY - originY)
            onAtYEndChanged: if (atYEnd && count > 0 && root.page.Notifications.HasMoreItems) root.page.Notifications.LoadMoreItemsAsync(0)
            readonly property real scrollTarget: root.page.ScrollTarget
            onScrollTargetChanged: applyScroll()
            onCountChanged: if (root.page.ScrollTarget >= 0) Qt.callLater(applyScroll)
            function applyScroll() {
                if (root.page.ScrollTarget < 0) return
                contentY = originY + Math.min(root.page.ScrollTarget, Math.max(0, contentHeight - height))
                root.page.ScrollApplied()
            }
            // a row's tap, Enter or Space (ActivityRow)
            signal rowTapped(var row)
            onRowTapped: function(row) { root.page.NotificationListElement_OnTapped(row) }
            delegate: DelegateChooser {
                role: "template"
                DelegateChoice { roleValue: "HeaderTemplate"; delegate: HeaderTemplate {} }
                DelegateChoice { roleValue: "FollowRequestTemplate"; delegate: FollowRequestTemplate {} }
                DelegateChoice { roleValue: "MilestoneTemplate"; delegate: MilestoneTemplate {} }
                DelegateChoice { roleValue: "GroupCountTemplate"; delegate: GroupCountTemplate {} }
                DelegateChoice { delegate: NotificationTemplate {} }
            }
            header: Item {
                width: list.width
                height: root.page.IsBusy && !root.page.IsLoading ? 40 : 0
                BusyIndicator { anchors.centerIn: parent; running: parent.height > 0; visible: running; height: 32 }
            }
        }
        MessageHost {
            objectName: "ListError"
            anchors.fill: parent
            template: root.page.HasConnectivityError ? "ConnectivityErrorTemplate" : (root.page.HasGeneralError ? "GeneralErrorTemplate" : "")
        }
        Text {
            objectName: "EmptyActivity"
            visible: root.page.IsEmpty && !root.page.HasError && !root.page.IsLoading
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("No activity yet. When people follow you, like or comment on your posts, you'll see it here.")
            color: "#9A9A9A"
            font.pixelSize: 15
        }
        BusyIndicator {
            anchors.centerIn: parent
            running: root.page.IsLoading
            visible: running
        }
        // the error over a list that has rows: a retry asks for the same page again
        Rectangle {
            objectName: "ErrorControlInstance"
            visible: root.page.HasPopupError
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
            height: 64
            radius: 4
            color: "#E6202020"
            Text {
                anchors { left: parent.left; leftMargin: 12; right: buttons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: root.page.PopupErrorMessage
                color: "white"
                wrapMode: Text.Wrap
                font.pixelSize: 13
                textFormat: Text.PlainText
            }
            Row {
                id: buttons
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 6
                Button { objectName: "RetryButton"; text: qsTr("Try again"); onClicked: root.page.ErrorRetry() }
                IconButton { iconName: "close"; text: qsTr("Dismiss"); onClicked: root.page.ErrorDismiss() }
            }
        }
    }

    Item {
        id: rightPane
        objectName: "RightPane"
        visible: root.state !== "NarrowState"
        anchors { left: notificationsColumn.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        Rectangle { anchors.fill: parent; color: "#141414" }
        Text {
            objectName: "ActivityPlaceholder"
            visible: root.page.ShowActivityPlaceholder
            anchors.centerIn: parent
            text: qsTr("Choose an activity to see it here.")
            color: "#6A6A6A"
            font.pixelSize: 16
        }
        Loader {
            anchors.fill: parent
            active: root.page.ShowZupoList && rightPane.visible
            sourceComponent: ZupoListControl { control: root.page.ZupoList }
        }
        Loader {
            anchors.fill: parent
            active: root.page.ProfileUserId !== "" && rightPane.visible
            sourceComponent: ProfileControl { control: root.page.Profile }
        }
        Loader {
            anchors.fill: parent
            active: root.page.ShowUserList && rightPane.visible
            sourceComponent: ZupoUserListControl { control: root.page.UserList; showsErrors: true }
        }
    }
}
