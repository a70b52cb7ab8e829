import QtQuick
import QtQuick.Controls

// A paged list of users; more pages load as the list nears its end.
Item {
    id: root
    objectName: "ControlRoot"
    required property var control
    // the list itself, for hosts that follow its scrolling
    property alias listView: list
    // hosts without an error view of their own show the list's, with its retry
    property bool showsErrors: false
    readonly property color fillColor: root.control.SecondaryBrush.a > 0 ? root.control.SecondaryBrush : "#00BF8F"

    ListView {
        id: list
        objectName: "UserListGridView"
        anchors.fill: parent
        clip: true
        model: root.control.Users
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        delegate: UserRow {
            id: row
            required property var item
            width: ListView.view.width
            user: item
            fillColor: root.fillColor
            property var avatarItem: null
            onClicked: root.control.User_Tapped(row.user)
            onAvatarShown: function(a) { row.avatarItem = a; root.control.ContainerContentChanging(a, row.user, false) }
            ListView.onPooled: root.control.ContainerContentChanging(row.avatarItem, row.user, true)
            ListView.onReused: root.control.ContainerContentChanging(row.avatarItem, row.user, false)
        }
        onContentYChanged: root.control.ListScrolled(contentY - originY)
        onAtYEndChanged: if (atYEnd && count > 0 && root.control.Users.HasMoreItems) root.control.Users.LoadMoreItemsAsync(0)
        readonly property real scrollTarget: root.control.ScrollTarget
        onScrollTargetChanged: list.applyScroll()
        function applyScroll() {
            if (root.control.ScrollTarget < 0) return
            list.contentY = list.originY + Math.min(root.control.ScrollTarget, Math.max(0, list.contentHeight - list.height))
            root.control.ScrollApplied()
        }
        onCountChanged: if (root.control.ScrollTarget >= 0) Qt.callLater(list.applyScroll)
        footer: Item {
            width: list.width
            height: root.control.IsBusy ? 48 : 0
            BusyIndicator { anchors.centerIn: parent; running: root.control.IsBusy; visible: running }
        }
    }
    Text {
        objectName: "EmptyText"
        visible: root.control.IsEmpty
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.control.EmptyText
        color: "#9A9A9A"
        font.pixelSize: 15
        textFormat: Text.PlainText
    }
    MessageHost {
        objectName: "UserListError"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        template: root.showsErrors ? root.control.ErrorTemplate : ""
        retryable: true
        onRetry: root.control.Retry_Click()
    }
}
