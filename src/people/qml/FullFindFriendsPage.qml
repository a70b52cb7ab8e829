import QtQuick
import QtQuick.Controls

// The whole of one find-friends list, with follow all.
Rectangle {
    id: root
    required property var page
    color: "#101010"
    readonly property color fillColor: root.page.User ? root.page.User.ProfileBgBrush : "#00BF8F"

    Column {
        id: head
        objectName: "FullFriendsGrid"
        visible: root.page.FullFriendsGridVisible
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        Text {
            objectName: root.page.State === 1 ? "ContactsHeader" : (root.page.State === 2 ? "KwazoFriendsHeader" : "SuggestionsHeader")
            text: root.page.State === 1 ? qsTr("Contacts") : (root.page.State === 2 ? qsTr("Kwazo friends") : qsTr("Suggested"))
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        ZupoFollowAllButton {
            objectName: "FollowAll"
            followCommand: root.page.FollowAllCommand
            followButtonState: root.page.FollowAllButtonState
            fillColor: root.fillColor
        }
    }
    ZupoUserListControl {
        objectName: "FullUserListing"
        anchors { left: parent.left; right: parent.right; top: head.bottom; topMargin: 12; bottom: parent.bottom }
        visible: root.page.FullFriendsGridVisible && root.page.EmptyTemplate === ""
        control: root.page.FullUserListing
    }
    MessageHost { objectName: "ErrorTemplate"; anchors.fill: parent; template: root.page.EmptyTemplate }
    MessageHost { objectName: "PageError"; anchors.fill: parent; template: root.page.HasError ? root.page.PageErrorTemplate : "" }
    BusyIndicator { anchors.centerIn: parent; running: root.page.IsLoading; visible: running }
}
