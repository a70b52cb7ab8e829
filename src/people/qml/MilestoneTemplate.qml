import QtQuick

// A milestone: its picture behind the text under the milestone's colour.
ActivityRow {
    id: root
    implicitHeight: 96
    clip: true
    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        source: root.item ? root.item.MilestoneThumbUrl : ""
    }
    Rectangle {
        anchors.fill: parent
        color: root.item && root.item.Model.Milestone && root.item.Model.Milestone.OverlayHex !== "" ? root.item.Model.Milestone.OverlayHex : "#52C6A8"
        opacity: root.item && root.item.Model.Milestone ? Math.max(0.4, root.item.Model.Milestone.OverlayOpacity) : 0.65
    }
    ActivityBody {
        row: root.item
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        font.pixelSize: 16
        font.bold: true
    }
}
