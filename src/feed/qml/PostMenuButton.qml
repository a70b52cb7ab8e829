import QtQuick
import QtQuick.Controls

// The "..." button of a post: the post menu at the button, in window coordinates.
Button {
    id: button
    required property var control
    objectName: "ContextMenuButton"
    flat: true
    text: "\u22ef"
    Accessible.name: qsTr("More")
    onClicked: {
        const at = button.mapToItem(null, button.width / 2, button.height / 2)
        if (button.control.IsNarrowState) button.control.ContextMenuNarrow_OnTapped(at.x, at.y)
        else button.control.ContextMenu_OnTapped(at.x, at.y)
    }
}
