import QtQuick

// A pending follow request; tapping it opens the requester, where it is answered.
Item {
    id: root
    required property var row
    implicitHeight: 68
    ActivityAvatar { id: avatar; row: root.row; x: 16; anchors.verticalCenter: parent.verticalCenter }
    ActivityBody {
        row: root.row
        anchors { left: avatar.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
    }
}
