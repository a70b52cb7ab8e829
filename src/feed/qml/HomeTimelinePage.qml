import QtQuick
import QtQuick.Controls
import Zupo.Account

// The home timeline: the feed, with the signed-out header over the region's
// timeline when nobody is signed in.
Item {
    id: root
    required property var page

    LoggedOutHeaderControl {
        id: loggedOutHeader
        control: root.page.LoggedOutHeader
        visible: !root.page.IsAuthenticated
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? implicitHeight : 0
        onHeightChanged: root.page.ZupoList.HeaderHeight = height
    }

    ZupoListControl {
        anchors { left: parent.left; right: parent.right; top: loggedOutHeader.bottom; bottom: parent.bottom }
        control: root.page.ZupoList
    }
}
