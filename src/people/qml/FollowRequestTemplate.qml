import QtQuick

// A pending follow request; tapping it opens the requester, where it is answered.
ActivityRow {
    id: root
    implicitHeight: 68
    ActivityAvatar { id: avatar; row: root.item; x: 16; anchors.verticalCenter: parent.verticalCenter }
    ActivityBody {
        row: root.item
        anchors { left: avatar.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
    }
}
