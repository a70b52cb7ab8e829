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
    // The picture is asked for while its row shows it: a list that reuses
    // the row for another lets the last one's go. A picture never let go is
    // already on its way (asking again would start its load over).
    property var shown: null
    function show(r) {
        if (r === shown) return
        if (shown && shown.AvatarBitmapSource) shown.AvatarBitmapSource.CleanUp()
        shown = r
        if (r && r.AvatarBitmapSource && r.AvatarBitmapSource.Source.toString() === "") r.AvatarBitmapSource.Refresh()
    }
    onRowChanged: show(row)
    Component.onCompleted: show(row)
    Component.onDestruction: show(null)
    Accessible.role: Accessible.Button
    Accessible.name: avatar.row && avatar.row.User ? avatar.row.User.Username : qsTr("Profile")
    activeFocusOnTab: true
    Accessible.onPressAction: avatar.row.ToProfile()
    Keys.onReturnPressed: avatar.row.ToProfile()
    Keys.onSpacePressed: avatar.row.ToProfile()
    TapHandler { onTapped: avatar.row.ToProfile() }
}
