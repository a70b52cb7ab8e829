import QtQuick
import Zupo.App

// The round avatar of an activity row; a tap shows the row's user.
Item {
    id: avatar
    objectName: "AvatarContainer"
    required property var row
    width: 44
    height: 44
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#333333"
        RoundImage {
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: avatar.row && avatar.row.AvatarBitmapSource ? avatar.row.AvatarBitmapSource.Source : ""
            onStatusChanged: {
                const b = avatar.row ? avatar.row.AvatarBitmapSource : null
                if (!b) return
                if (status === Image.Ready) b.BitmapOnImageOpened()
                else if (status === Image.Error) b.BitmapOnImageFailed()
            }
        }
    }
    Component.onCompleted: if (row && row.AvatarBitmapSource) row.AvatarBitmapSource.Refresh()
    Component.onDestruction: if (row && row.AvatarBitmapSource) row.AvatarBitmapSource.CleanUp()
    Accessible.role: Accessible.Button
    Accessible.name: avatar.row && avatar.row.User ? avatar.row.User.Username : qsTr("Profile")
    activeFocusOnTab: true
    Accessible.onPressAction: avatar.row.ToProfile()
    Keys.onReturnPressed: avatar.row.ToProfile()
    Keys.onSpacePressed: avatar.row.ToProfile()
    TapHandler { onTapped: avatar.row.ToProfile() }
}
