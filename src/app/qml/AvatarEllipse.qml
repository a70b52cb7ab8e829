import QtQuick

// The round avatar of an activity item: transparent until its picture has
// opened, then faded in. The Styles handlers fill it when it loads and
// release the picture when it goes.
Item {
    id: ellipse
    required property var styles
    property var dataContext: null
    // A follow request shows the item's own avatar, any other item its user's.
    property bool followRequest: false
    // The picture shown (a BitmapImageSource), set by the handlers.
    property var fill: null
    width: 48
    height: 48
    opacity: 0

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#333333"
        RoundImage {
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: ellipse.fill ? ellipse.fill.Source : ""
            onStatusChanged: {
                if (!ellipse.fill) return
                if (status === Image.Ready) ellipse.fill.BitmapOnImageOpened()
                else if (status === Image.Error) ellipse.fill.BitmapOnImageFailed()
            }
        }
    }

    Component.onCompleted: followRequest ? styles.FollowRequestAvatarContainer_OnLoading(ellipse, dataContext)
                                         : styles.AvatarContainer_Loading(ellipse, dataContext)
    Component.onDestruction: followRequest ? styles.FollowRequestAvatarContainer_OnUnloaded(ellipse, dataContext)
                                           : styles.AvatarContainer_Unloaded(ellipse, dataContext)
}
