import QtQuick

// A flat button that paints its content with the hover brush while hovered,
// pressed or held pressed in, and with the released brush otherwise.
Item {
    id: root
    property string text: ""
    property string glyph: ""
    property color hoverBrush: "#00BF8F"
    property color releasedBrush: "#9A9A9A"
    property bool isPressedIn: false
    property bool hovered: false
    property bool pressed: false
    readonly property color foreground: (isPressedIn || hovered || pressed) ? hoverBrush : releasedBrush
    signal clicked()

    implicitWidth: 72
    implicitHeight: 56

    Column {
        anchors.centerIn: parent
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.glyph
            color: root.foreground
            font.pixelSize: 20
            textFormat: Text.PlainText
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.text
            color: root.foreground
            font.pixelSize: 11
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: root.hovered = true
        onExited: { root.hovered = false; root.pressed = false }
        onPressed: root.pressed = true
        onReleased: root.pressed = false
        onCanceled: { root.pressed = false; root.hovered = false }
        onClicked: root.clicked()
    }
}
