import QtQuick

// The face of a follow state: a label on a rounded box. The follow buttons
// use one per state, coloured by their fill colour.
Rectangle {
    id: face
    property string label: ""
    property color fillColor: "#00BF8F"
    property bool filled: false
    property color textColor: filled ? "white" : fillColor
    implicitWidth: Math.max(88, caption.implicitWidth + 24)
    implicitHeight: 32
    radius: 4
    color: filled ? fillColor : "transparent"
    border.color: fillColor
    border.width: 1
    Text {
        id: caption
        anchors.centerIn: parent
        text: face.label
        color: face.textColor
        font.pixelSize: 13
        font.bold: true
        textFormat: Text.PlainText
    }
}
