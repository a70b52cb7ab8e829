import QtQuick
import QtQuick.Controls
import Zupo.People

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

    component Count: Text {
        property alias tapped: tap
        color: "#bbbbbb"
        font.pixelSize: 14
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        TapHandler { id: tap }
    }
    component Glyph: Text {
        property color tint: "#bbbbbb"
        color: tint
        font.pixelSize: 22
        horizontalAlignment: Text.AlignHCenter
        width: 30
    }

    Row {
        spacing: 4
        ZupoToggleButton {
            id: likeButton
            objectName: "LikeButton"
            Accessible.name: qsTr("Like")
            offVisual: Component { Glyph { text: "\u2661" } }
            onVisual: Component { Glyph { text: "\u2665"; tint: "#e0245e" } }
            hoverVisual: Component { Glyph { text: "\u2665"; tint: "#80e0245e" } }
            // Set from the post and by the pointer; never bound, so a hover does not cut the post off.
            function follow() { state = root.likeState }
            Component.onCompleted: follow()
            onClicked: root.control.Likes_OnTapped(likeButton)
        }
        Count {
            objectName: "LikeCount"
            text: root.item ? root.item.LikeStatText : ""
            tapped.onTapped: root.control.LikesCount_OnTapped()
        }
    }
    Row {
        spacing: 4
        ZupoToggleButton {
            id: rezupoButton
            objectName: "RezupoButton"
            Accessible.name: qsTr("Repost")
            enabled: root.item && root.item.RezupoEnabled
            offVisual: Component { Glyph { text: "\u21c4" } }
            onVisual: Component { Glyph { text: "\u21c4"; tint: "#00bf8f" } }
            hoverVisual: Component { Glyph { text: "\u21c4"; tint: "#8000bf8f" } }
            disabledVisual: Component { Glyph { text: "\u21c4"; tint: "#555555" } }
            function follow() { state = root.rezupoState }
            Component.onCompleted: follow()
            onClicked: root.control.Rezupos_OnTapped(rezupoButton)
        }
        Count {
            objectName: "RezupoCount"
            text: root.item ? root.item.RezupoStatText : ""
            tapped.onTapped: root.control.RezuposCount_OnTapped()
        }
    }
    Row {
        spacing: 4
        Button {
            objectName: "CommentsButton"
            flat: true
            text: "\u{1F4AC}"
            Accessible.name: qsTr("Comments")
            onClicked: root.control.Comments_OnTapped()
        }
        Count {
            objectName: "CommentsCount"
            text: root.item ? root.item.CommentStatText : ""
            tapped.onTapped: root.control.CommentsCount_OnTapped()
        }
    }
    Button {
        objectName: "SimilarZuposButton"
        flat: true
        text: "\u2728"
        Accessible.name: qsTr("Similar posts")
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
