import QtQuick
import Zupo.App

// The face of a follow state: a label, or one of the app's icons, on a
// rounded box. The follow buttons use one per state, coloured by their fill
// colour; on the filled face the text takes what reads on that colour.
Rectangle {
    id: face
    property string label: ""
    property string icon: ""
    property color fillColor: "#00BF8F"
    property bool filled: false
    property color textColor: filled ? Theme.textOn(fillColor) : fillColor
    implicitWidth: Math.max(88, caption.implicitWidth + 24)
    implicitHeight: 32
    radius: 4
    color: filled ? fillColor : "transparent"
    border.color: fillColor
    border.width: 1
    ZupoIcon {
        anchors.centerIn: parent
        visible: face.icon.length > 0
        icon: face.icon
        color: face.textColor
        width: 16
        height: 16
    }
    Text {
        id: caption
        anchors.centerIn: parent
        visible: face.icon.length === 0
        text: face.label
        color: face.textColor
        font.pixelSize: 13
        font.bold: true
        textFormat: Text.PlainText
    }
}
