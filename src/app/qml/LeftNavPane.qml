import QtQuick

// The navigation pane; every decision is the pane object's (`pane`).
Rectangle {
    id: root
    required property var pane
    color: "#181818"
    // In a short window the entries shrink, down to their icon and label,
    // before the top and bottom groups would overlap.
    readonly property int entries: top.visibleChildren.length + bottom.visibleChildren.length
    readonly property real entryHeight: entries > 0
        ? Math.max(40, Math.min(56, Math.floor((height - 16 - 8 - 4 * Math.max(0, entries - 2)) / entries)))
        : 56

    Component.onCompleted: root.pane.OnLoaded()

    Column {
        id: top
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 8
        spacing: 4

        BlankHoverButton {
            objectName: "ZupoLogo"
            width: parent.width
            height: root.entryHeight
            icon: "logo"
            text: "zupo"
            hoverBrush: "#00BF8F"
            releasedBrush: "#00BF8F"
            onClicked: root.pane.TapLogo()
        }
        BlankHoverButton {
            objectName: "Home"
            width: parent.width
            height: root.entryHeight
            icon: "home"
            text: "Home"
            isPressedIn: root.pane.IsHomeActive
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.TapHome()
        }
        BlankHoverButton {
            objectName: "Search"
            width: parent.width
            height: root.entryHeight
            icon: "search"
            text: "Search"
            isPressedIn: root.pane.IsSearchActive
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.TapSearch()
        }
        Item {
            width: parent.width
            height: notifications.height
            visible: root.pane.IsAuthenticated
            BlankHoverButton {
                id: notifications
                objectName: "Notifications"
                width: parent.width
            height: root.entryHeight
                icon: "activity"
                text: "Activity"
                isPressedIn: root.pane.IsNotificationsActive
                hoverBrush: root.pane.UserBrush
                onClicked: root.pane.TapNotifications()
            }
            Rectangle {
                objectName: "Badge"
                visible: root.pane.NewNotificationsAlertVisibility
                color: root.pane.UserBrush
                radius: 8
                height: 16
                width: Math.max(16, badgeText.implicitWidth + 8)
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.top: parent.top
                anchors.topMargin: 4
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.pane.NewNotificationsCount.toString()
                    color: "white"
                    font.pixelSize: 10
                    textFormat: Text.PlainText
                }
            }
        }
        BlankHoverButton {
            objectName: "Me"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsAuthenticated
            icon: "me"
            text: "Me"
            isPressedIn: root.pane.IsMeActive
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.TapMe()
        }
        BlankHoverButton {
            objectName: "FindFriends"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsFindFriendsVisible
            icon: "friends"
            text: "Friends"
            isPressedIn: root.pane.IsFriendsActive
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.TapFindFriends()
        }
        BlankHoverButton {
            objectName: "Debug"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsDebugMode
            icon: "settings"
            text: "Debug"
            isPressedIn: root.pane.IsDebugActive
            onClicked: root.pane.TapDebug()
        }
    }

    Column {
        id: bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottomMargin: 8
        spacing: 4

        BlankHoverButton {
            objectName: "Pin"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsPinnable
            icon: "pin"
            text: root.pane.PinButtonState === 1 ? "Unpin" : "Pin"
            isPressedIn: root.pane.PinToggleState === 1 || root.pane.PinToggleState === 6
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.TogglePin()
            onHoveredChanged: hovered ? root.pane.PinPointerEntered() : root.pane.PinPointerExited()
        }
        BlankHoverButton {
            objectName: "Mute"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsMuteVisible
            icon: root.pane.IsMuted ? "muted" : "sound"
            text: root.pane.IsMuted ? "Muted" : "Sound"
            isPressedIn: root.pane.IsMuted
            hoverBrush: root.pane.UserBrush
            onClicked: root.pane.ToggleMute()
        }
        BlankHoverButton {
            objectName: "Upload"
            width: parent.width
            height: root.entryHeight
            visible: root.pane.IsUploadVisible
            icon: "upload"
            text: "Upload"
            isPressedIn: root.pane.IsUploadActive
            hoverBrush: root.pane.UserBrush
            releasedBrush: root.pane.UserBrush
            onClicked: root.pane.TapUpload()
        }
    }
}
