import QtQuick

// Shows the message or content dialog a dialog host holds.
Rectangle {
    id: root
    required property var host
    visible: root.host.IsOpen
    color: "#B0000000"

    MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 460)
        height: body.implicitHeight + 40
        color: "#2B2B2B"

        Column {
            id: body
            anchors.fill: parent
            anchors.margins: 20
            spacing: 16
            Text {
                visible: text.length > 0
                width: parent.width
                text: root.host.Title
                color: "white"
                font.pixelSize: 18
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "DialogContent"
                width: parent.width
                text: root.host.Content
                color: "white"
                font.pixelSize: 14
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: root.host.Buttons
                    delegate: Rectangle {
                        id: button
                        required property string modelData
                        required property int index
                        width: Math.max(96, label.implicitWidth + 24)
                        height: 32
                        color: index === root.host.DefaultIndex ? "#00BF8F" : "#444444"
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: button.modelData
                            color: "white"
                            textFormat: Text.PlainText
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: button.modelData
                        activeFocusOnTab: true
                        Accessible.onPressAction: root.host.Choose(button.index)
                        Keys.onReturnPressed: root.host.Choose(button.index)
                        Keys.onSpacePressed: root.host.Choose(button.index)
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.host.Choose(button.index)
                        }
                    }
                }
            }
        }
    }
}
