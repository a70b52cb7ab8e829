import QtQuick
import QtQuick.Controls

// The profile in the activity pane: picture, name, counts, follow, and the
// answer to a pending follow request.
Rectangle {
    id: root
    required property var control
    readonly property var user: root.control.User
    color: "#141414"

    Column {
        visible: root.user !== null
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 12
        Item {
            id: avatar
            objectName: "ProfileAvatar"
            width: 96
            height: 96
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#333333"
                clip: true
                Image {
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    source: root.user ? root.user.AvatarUrl : ""
                }
            }
            TapHandler { onTapped: root.control.OpenProfile() }
        }
        Text {
            objectName: "ProfileName"
            width: parent.width
            text: root.user ? root.user.Username : ""
            color: "white"
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.user ? root.user.Description : ""
            color: "#CCCCCC"
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
        Text {
            text: root.user ? qsTr("%1 followers · %2 following · %3 posts").arg(root.user.FollowerCount).arg(root.user.FollowingCount).arg(root.user.PostCount) : ""
            color: "#9A9A9A"
            font.pixelSize: 13
            textFormat: Text.PlainText
        }
        ZupoFollowToggleButtonLarge {
            user: root.user
            fillColor: root.user ? root.user.ProfileBgBrush : "#00BF8F"
        }
        Rectangle {
            objectName: "FollowRequestPanel"
            visible: root.user !== null && root.user.FollowApprovalPending
            width: parent.width
            height: 56
            color: "#202020"
            radius: 4
            Text {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                text: root.user ? root.user.Username + " " + qsTr("wants to follow you") : ""
                color: "white"
                font.pixelSize: 14
                textFormat: Text.PlainText
            }
            Row {
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 8
                Button {
                    objectName: "AcceptFollow"
                    text: qsTr("Accept")
                    enabled: !root.control.IsAnswering
                    onClicked: root.control.AcceptFollow_Clicked()
                }
                Button {
                    objectName: "RejectFollow"
                    text: qsTr("Decline")
                    enabled: !root.control.IsAnswering
                    onClicked: root.control.RejectFollow_Clicked()
                }
            }
        }
    }
    MessageHost {
        anchors.fill: parent
        template: root.control.ErrorTemplate
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.control.IsLoading
        visible: running
    }
}
