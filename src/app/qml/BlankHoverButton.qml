import QtQuick
import QtQuick.Controls

// A flat button that paints its content with the hover brush while hovered,
// pressed or held pressed in (or focused from the keyboard), and with the
// released brush otherwise. `icon` names one of the app's icons. A button
// and its name for assistive technology (the text, else `accessibleName`,
// which the tooltip of a button without text shows); Tab reaches it and
// Enter or Space presses it.
Item {
    id: root
    property string text: ""
    property string icon: ""
    // Large text in the icon's place (a count), for buttons that show one.
    property string glyph: ""
    property string accessibleName: root.text
    property color hoverBrush: "#00BF8F"
    property color releasedBrush: "#9A9A9A"
    property bool isPressedIn: false
    property bool hovered: false
    property bool pressed: false
    readonly property color foreground: (isPressedIn || hovered || pressed || activeFocus) ? hoverBrush : releasedBrush
    signal clicked()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.accessibleName
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    // Space acts on its release, as a button does: the window's keys take that
    // release first where Space is theirs (it pauses the feed), and then the
    // button stays still.
    Keys.onSpacePressed: (event) => { event.accepted = true }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.clicked(); event.accepted = true } }
    ToolTip.visible: root.hovered && root.text.length === 0 && root.accessibleName.length > 0
    ToolTip.text: root.accessibleName
    ToolTip.delay: 600

    implicitWidth: 72
    implicitHeight: 56

    Column {
        anchors.centerIn: parent
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.glyph.length > 0
            text: root.glyph
            color: root.foreground
            font.pixelSize: 20
            textFormat: Text.PlainText
        }
        ZupoIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.icon.length > 0
            icon: root.icon
            color: root.foreground
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.text.length > 0
            text: root.text
            color: root.foreground
            font.pixelSize: 11
            textFormat: Text.PlainText
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: root.activeFocus
        color: "transparent"
        border.color: root.hoverBrush
        border.width: 1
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
