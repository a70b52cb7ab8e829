import QtQuick
import QtQuick.Controls.Basic

// A radio-styled navigation button: the fill colour paints its mark, the
// checked state comes from the owner (a click does not change it by itself),
// and the count and its label stand beside it.
Item {
    id: root
    required property var control

    implicitWidth: radio.implicitWidth
    implicitHeight: radio.implicitHeight

    RadioButton {
        id: radio
        objectName: "RadioButton"
        anchors.fill: parent
        checkable: false
        checked: root.control.IsCheckedState
        onClicked: root.control.InnerButton_Click(radio)
        indicator: Rectangle {
            implicitWidth: 16
            implicitHeight: 16
            x: radio.leftPadding
            y: (radio.height - height) / 2
            radius: 8
            color: "transparent"
            border.color: root.control.FillColor
            border.width: 2
            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 4
                color: root.control.FillColor
                visible: radio.checked
            }
        }
        contentItem: Row {
            leftPadding: radio.indicator.width + radio.spacing
            spacing: 4
            Text {
                objectName: "Count"
                text: root.control.CountText
                color: "#FFFFFF"
                textFormat: Text.PlainText
            }
            Text {
                objectName: "CountLabel"
                text: root.control.CountLabel
                color: "#9A9A9A"
                textFormat: Text.PlainText
            }
        }
    }
}
