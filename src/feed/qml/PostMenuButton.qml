import QtQuick
import QtQuick.Controls
import Zupo.App

// The "..." button of a post: the post menu at the button, in window coordinates.
IconButton {
    id: button
    required property var control
    objectName: "ContextMenuButton"
    iconName: "more"
    text: qsTr("More")
    onClicked: {
        const at = button.mapToItem(null, button.width / 2, button.height / 2)
        if (button.control.IsNarrowState) button.control.ContextMenuNarrow_OnTapped(at.x, at.y)
        else button.control.ContextMenu_OnTapped(at.x, at.y)
    }
}
