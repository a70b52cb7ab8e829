import QtQuick
import QtQuick.Controls

// A flat button that shows one of the app's icons. `text` is its name: what
// assistive technology reads and the tooltip shows; it is not drawn.
Button {
    id: root
    property string iconName: ""
    property color iconColor: root.palette.buttonText
    flat: true
    display: AbstractButton.IconOnly
    icon.source: root.iconName.length > 0 ? "qrc:/icons/ui/" + root.iconName + ".png" : ""
    icon.color: root.iconColor
    icon.width: 20
    icon.height: 20
    ToolTip.visible: root.hovered && root.text.length > 0
    ToolTip.text: root.text
    ToolTip.delay: 600
}
