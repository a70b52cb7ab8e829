import QtQuick
import Zupo.App

// One user of a list: avatar, name, Kwazo screen name, follow button.
Item {
    id: row
    required property var user
    property color fillColor: "#00BF8F"
    signal clicked()
    signal avatarShown(var avatar)
    height: 64

    Rectangle {
        anchors.fill: parent
        color: tap.pressed ? "#202020" : "transparent"
    }
    Accessible.role: Accessible.Button
    Accessible.name: row.user ? row.user.Username : ""
    activeFocusOnTab: true
    Accessible.onPressAction: row.clicked()
    Keys.onReturnPressed: row.clicked()
    Keys.onSpacePressed: row.clicked()
    TapHandler { id: tap; onTapped: row.clicked() }

    Item {
        id: avatar
        objectName: "AvatarContainer"
        // the BitmapImageSource shown, set by the control
        property var fill: null
        x: 12
        width: 44
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "#333333"
            RoundImage {
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                source: avatar.fill ? avatar.fill.Source : ""
                onStatusChanged: {
                    if (!avatar.fill) return
                    if (status === Image.Ready) avatar.fill.BitmapOnImageOpened()
                    else if (status === Image.Error) avatar.fill.BitmapOnImageFailed()
                }
            }
        }
        Component.onCompleted: row.avatarShown(avatar)
    }
    Column {
        anchors { left: avatar.right; leftMargin: 12; right: follow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        Text {
            objectName: "UserName"
            width: parent.width
            text: row.user ? row.user.Username : ""
            color: "white"
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            visible: row.user !== null && row.user.IsKwazoDisplayed
            text: row.user ? "@" + row.user.KwazoScreenname : ""
            color: "#9A9A9A"
            font.pixelSize: 13
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    ZupoFollowToggleButton {
        id: follow
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        user: row.user
        fillColor: row.fillColor
    }
}
