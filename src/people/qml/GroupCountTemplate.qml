import QtQuick

// A count of grouped activity.
Item {
    id: root
    required property var row
    implicitHeight: 52
    ActivityBody {
        row: root.row
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
    }
}
