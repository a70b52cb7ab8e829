import QtQuick

// A header above new activity, older activity or follow requests.
ActivityRow {
    id: root
    selectable: false
    implicitHeight: 36
    Text {
        objectName: "HeaderText"
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        text: root.item ? root.item.HeaderText : ""
        color: "#9A9A9A"
        font.pixelSize: 13
        font.bold: true
        font.capitalization: Font.AllUppercase
        textFormat: Text.PlainText
    }
}
