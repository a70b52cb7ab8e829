import QtQuick
import Zupo.App

// The round avatar of an activity row; a tap shows the row's user.
// The grey disc behind the picture is the avatar itself (one item less
// per row than a disc inside a container).
Rectangle {
    id: avatar
    objectName: "AvatarContainer"
    required property var row
    width: 44
    height: 44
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
    // The picture is asked for while its row shows it: a list that reuses
    // the row for another lets the last one's go.
    property QtObject shown: null
    function show(r) {
        if (r === avatar.shown) return
        if (avatar.shown) avatar.shown.AvatarShown(false)
        avatar.shown = r
        if (r) r.AvatarShown(true)
    }
    onRowChanged: avatar.show(avatar.row)
    Component.onCompleted: avatar.show(avatar.row)
    Component.onDestruction: avatar.show(null)
    Accessible.role: Accessible.Button
    Accessible.name: avatar.row && avatar.row.Model.User ? avatar.row.Model.User.Username : qsTr("Profile")
    activeFocusOnTab: true
    Accessible.onPressAction: avatar.row.ToProfile()
    Keys.onReturnPressed: avatar.row.ToProfile()
    Keys.onSpacePressed: avatar.row.ToProfile()
    TapHandler { onTapped: avatar.row.ToProfile() }
}
