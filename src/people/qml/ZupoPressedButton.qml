import QtQuick
import QtQuick.Controls

// A button that shows its pressed content while it is held down and its
// released content otherwise; leaving it or a long press shows the released one.
Button {
    id: root
    property Component releasedUI
    property Component pressedUI
    property bool showPressed: false
    background: null
    contentItem: Loader {
        objectName: "ContentControl"
        sourceComponent: root.showPressed && root.pressedUI ? root.pressedUI : root.releasedUI
    }
    onPressed: showPressed = true
    onReleased: showPressed = false
    onCanceled: showPressed = false
    onPressAndHold: showPressed = false
    onHoveredChanged: if (!hovered) showPressed = false
}
