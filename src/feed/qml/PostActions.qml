import QtQuick
import QtQuick.Controls
import Zupo.People
import Zupo.App

// The buttons of a post: like and re-post (toggles), their counts (the
// likers and re-posters), comments and their count, similar posts and the
// author's follow. Every tap is the control's; signed out it opens the
// sign-in modal. The row wraps at the width it is given, a button with its
// count staying together, so that none lies beyond the window's edge.
Flow {
    id: root
    objectName: "PostActions"
    required property var item
    required property var control
    spacing: 10
    // The buttons follow these; the pointer sets their hover state in between.
    readonly property int likeState: item ? item.LikeButtonState : 0
    readonly property int rezupoState: item ? (item.RezupoEnabled ? item.RezupoButtonState : 2) : 0
    onLikeStateChanged: likeButton.follow()
    onRezupoStateChanged: rezupoButton.follow()

    // A count that opens its list: a button named by what it counts.
    component Count: Text {
        id: count
        property alias tapped: tap
        property string what: ""
        color: "#bbbbbb"
        font.pixelSize: 14
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: count.text + " " + count.what
        signal activated()
        Accessible.onPressAction: count.activated()
        Keys.onReturnPressed: count.activated()
        // Space acts on its release, as a button does: the window's keys take that
        // release first where Space is theirs (it pauses the feed), and then the
        // button stays still.
        Keys.onSpacePressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { count.activated(); event.accepted = true } }
        TapHandler { id: tap; onTapped: count.activated() }
    }
    component Glyph: Item {
        property string icon: ""
        property color tint: "#bbbbbb"
        implicitWidth: 30
        implicitHeight: 24
        ZupoIcon { anchors.centerIn: parent; icon: parent.icon; color: parent.tint; width: 22; height: 22 }
    }

    Row {
        spacing: 4
        ZupoToggleButton {
            id: likeButton
            objectName: "LikeButton"
            Accessible.name: qsTr("Like")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            ToolTip.delay: 600
            offVisual: Component { Glyph { icon: "like" } }
            onVisual: Component { Glyph { icon: "liked"; tint: "#e0245e" } }
            // an outline: a like the server refused must not look given under the pointer
            hoverVisual: Component { Glyph { icon: "like"; tint: "#e0245e" } }
            // Set from the post and by the pointer; never bound, so a hover does not cut the post off.
            function follow() { state = root.likeState }
            Component.onCompleted: follow()
            onClicked: root.control.Likes_OnTapped(likeButton)
        }
        Count {
            objectName: "LikeCount"
            what: qsTr("likes")
            text: root.item ? root.item.LikeStatText : ""
            onActivated: root.control.LikesCount_OnTapped()
        }
    }
    Row {
        spacing: 4
        ZupoToggleButton {
            id: rezupoButton
            objectName: "RezupoButton"
            Accessible.name: qsTr("Repost")
            enabled: root.item && root.item.RezupoEnabled
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            ToolTip.delay: 600
            offVisual: Component { Glyph { icon: "repost" } }
            onVisual: Component { Glyph { icon: "repost"; tint: "#00bf8f" } }
            hoverVisual: Component { Glyph { icon: "repost"; tint: "#8000bf8f" } }
            disabledVisual: Component { Glyph { icon: "repost"; tint: "#8c8c8c" } }
            function follow() { state = root.rezupoState }
            Component.onCompleted: follow()
            onClicked: root.control.Rezupos_OnTapped(rezupoButton)
        }
        Count {
            objectName: "RezupoCount"
            what: qsTr("reposts")
            text: root.item ? root.item.RezupoStatText : ""
            onActivated: root.control.RezuposCount_OnTapped()
        }
    }
    Row {
        spacing: 4
        IconButton {
            objectName: "CommentsButton"
            iconName: "comments"
            text: qsTr("Comments")
            onClicked: root.control.Comments_OnTapped()
        }
        Count {
            objectName: "CommentsCount"
            what: qsTr("comments")
            text: root.item ? root.item.CommentStatText : ""
            onActivated: root.control.CommentsCount_OnTapped()
        }
    }
    IconButton {
        objectName: "SimilarZuposButton"
        iconName: "similar"
        text: qsTr("Similar posts")
        onClicked: root.control.SimilarZupos_OnTapped()
    }
    Button {
        objectName: "FollowButton"
        flat: true
        visible: root.item && root.item.IsNotFollowing && !root.item.IsMyPost
        text: qsTr("+ Follow")
        onClicked: root.control.Caption_FollowButton_Tapped()
    }
}
