import QtQuick

// Two buttons for exercising the notification poller.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    Column {
        anchors.centerIn: parent
        spacing: 12
        BlankHoverButton {
            width: 220
            text: "Clear last notification"
            onClicked: root.page.ClearLastNotification()
        }
        BlankHoverButton {
            width: 220
            text: "Check notifications"
            onClicked: root.page.CheckNotifications()
        }
    }
}
