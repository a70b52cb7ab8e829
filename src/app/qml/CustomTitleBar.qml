import QtQuick

// The strip over the top of the window: the app's name and icon, or a back button.
Rectangle {
    id: root
    required property var titleBar
    height: root.titleBar.ActualHeight
    visible: root.titleBar.IsVisible
    color: root.titleBar.BackgroundColor

    Row {
        id: panel
        objectName: "BackAndBrandingGrid"
        visible: root.titleBar.IsBackAndBrandingVisible
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 8
        spacing: 8
        layoutDirection: root.titleBar.IsRightToLeft ? Qt.RightToLeft : Qt.LeftToRight

        Rectangle {
            objectName: "BackBtn"
            visible: root.titleBar.IsBackButtonVisible
            width: 32
            height: 24
            color: backArea.containsMouse ? root.titleBar.ButtonHoverBackgroundColor : "transparent"
            Text {
                anchors.centerIn: parent
                text: "\u2190"
                color: "white"
                font.pixelSize: 16
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.titleBar.Back_Click()
            }
        }
        Rectangle {
            objectName: "ZupoIcon"
            visible: root.titleBar.IsIconVisible
            width: 18
            height: 18
            radius: 4
            color: "#00BF8F"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "ZupoText"
            text: "Zupo"
            color: "white"
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
