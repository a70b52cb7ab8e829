import QtQuick

// A milestone: its picture behind the text under the milestone's colour.
Item {
    id: root
    required property var row
    implicitHeight: 96
    clip: true
    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        source: root.row ? root.row.MilestoneThumbUrl : ""
    }
    Rectangle {
        anchors.fill: parent
        color: root.row && root.row.Model.Milestone && root.row.Model.Milestone.OverlayHex !== "" ? root.row.Model.Milestone.OverlayHex : "#52C6A8"
        opacity: root.row && root.row.Model.Milestone ? Math.max(0.4, root.row.Model.Milestone.OverlayOpacity) : 0.65
    }
    ActivityBody {
        row: root.row
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        font.pixelSize: 16
        font.bold: true
    }
}
