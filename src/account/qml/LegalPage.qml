import QtQuick
import QtQuick.Controls

// The attributions of the libraries the app ships.
Item {
    id: root
    required property var page
    Rectangle { anchors.fill: parent; color: "#101010" }
    Flickable {
        objectName: "MyWebView"
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: body.height
        clip: true
        Text {
            id: body
            width: parent.width
            text: root.page.Attributions
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: "white"
        }
    }
}
