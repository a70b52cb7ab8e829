import QtQuick

// A count of grouped activity.
ActivityRow {
    id: root
    implicitHeight: 52
    ActivityBody {
        row: root.item
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
    }
}
