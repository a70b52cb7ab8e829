import QtQuick
import QtQuick.Controls

// The memory counter: one line of text; tapping it drops down the per-type
// instance counts under it, and tapping an entry shows that entry in the line.
Item {
    id: root
    required property var control
    visible: control.IsOpen
    width: Math.max(line.implicitWidth, 120)
    height: Math.max(line.implicitHeight, 24)

    Rectangle { anchors.fill: parent; color: "#c0000000" }
    Text {
        id: line
        objectName: "TextBlock"
        anchors.fill: parent
        color: "white"
        textFormat: Text.PlainText
        text: root.control.Text
        TapHandler { onTapped: root.control.CreateDropDown() }
    }

    Rectangle {
        objectName: "DropDown"
        visible: root.control.IsDropDownOpen
        y: root.height
        width: 400
        height: 800
        color: "white"
        opacity: 0.9
        ListView {
            anchors.fill: parent
            model: root.control.Entries
            delegate: Text {
                required property var modelData
                width: ListView.view.width
                font.pixelSize: 23
                color: "black"
                textFormat: Text.PlainText
                text: modelData.DisplayText
                TapHandler { onTapped: root.control.ListItemOnTapped(modelData) }
            }
        }
    }
}
