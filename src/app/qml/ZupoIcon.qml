import QtQuick
import QtQuick.Controls.impl

// An icon of the app's own set (resources/icons/ui, rendered at build time),
// tinted with `color`: no font decides whether it shows.
IconImage {
    id: root
    property string icon: "" // the icon's name in the set
    source: root.icon.length > 0 ? "qrc:/icons/ui/" + root.icon + ".png" : ""
    color: "white"
    width: 20
    height: 20
    sourceSize: Qt.size(64, 64)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
