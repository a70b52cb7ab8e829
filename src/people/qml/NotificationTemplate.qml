import QtQuick
import QtQuick.Shapes
import Zupo.App

// An activity: the user's avatar with the kind's glyph, the text and time,
// a comment, and the post's thumbnail or a follow button.
ActivityRow {
    id: root
    // the texts' heights, not their implicit sizes: asking a wrapped text
    // for its implicit size makes it lay itself out a second time, unwrapped
    implicitHeight: Math.max(72, body.height + (comment.visible ? 4 + comment.height : 0) + 20)
    // what stands at the right: the post's thumbnail or the follow button
    readonly property real sideWidth: root.item.HasPost ? 48 : (root.item.FollowVisibility ? follow.implicitWidth : 0)

    ActivityAvatar { id: avatar; row: root.item; x: 16; y: 12 }
    // the kind's glyph on the avatar's corner
    Rectangle {
        id: glyph
        objectName: "Glyph"
        visible: root.item.GlyphVisibility || root.item.GlyphFollowedVisibility || root.item.HeartGlyphVisibility
        x: avatar.x + avatar.width - 14
        y: avatar.y + avatar.height - 14
        width: 20
        height: 20
        radius: 10
        color: root.item.GlyphFollowedVisibility ? "#00BF8F" : (root.item.GlyphBrush.a > 0 ? root.item.GlyphBrush : "#F2C80F")
        // Each part is built the first time the row shows it and then kept,
        // hidden, while the list reuses the row for other kinds: a reused
        // row rebinds its parts instead of building them again.
        Loader {
            readonly property bool wanted: root.item.GlyphVisibility || root.item.GlyphFollowedVisibility
            anchors.centerIn: parent
            active: false
            visible: wanted
            onWantedChanged: if (wanted) active = true
            Component.onCompleted: if (wanted) active = true
            sourceComponent: Shape {
                width: 12
                height: 12
                scale: root.item.GlyphFollowedVisibility || root.item.GlyphData.indexOf("M 8.39066") === 0 ? 12 / 53.33 : 1
                transformOrigin: Item.TopLeft
                ShapePath {
                    fillColor: root.item.GlyphFollowedVisibility ? root.item.GlyphBrush : Theme.textOn(glyph.color)
                    strokeColor: "transparent"
                    PathSvg { path: root.item.GlyphData }
                }
            }
        }
        Loader {
            readonly property bool wanted: root.item.HeartGlyphVisibility
            anchors.centerIn: parent
            active: false
            visible: wanted
            onWantedChanged: if (wanted) active = true
            Component.onCompleted: if (wanted) active = true
            sourceComponent: ZupoIcon {
                icon: "liked"
                color: Theme.textOn(glyph.color)
                width: 12
                height: 12
            }
        }
    }
    // the text and the comment between the avatar and the side, anchored
    // (no column to lay out)
    ActivityBody {
        id: body
        row: root.item
        anchors { left: avatar.right; leftMargin: 12; right: parent.right; rightMargin: 16 + root.sideWidth + 12; top: parent.top; topMargin: 12 }
    }
    Text {
        id: comment
        objectName: "CommentText"
        visible: root.item.HasCommentText
        anchors { left: body.left; right: body.right; top: body.bottom; topMargin: 4 }
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: root.item.RichCommentText
        color: "#CCCCCC"
        linkColor: "#00BF8F"
        font.pixelSize: 13
        onLinkActivated: function(link) { root.item.CommentLinkActivated(link) }
    }
    Image {
        objectName: "PostThumbnail"
        visible: root.item.HasPost
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 12 }
        width: 48
        height: 48
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        source: root.item.HasPost && root.item.PostThumbnailBitmapSource ? root.item.PostThumbnailBitmapSource.Source : ""
    }
    // built and kept as the glyph's parts are; a kept button of a row that
    // shows none follows nobody
    Loader {
        id: follow
        readonly property bool wanted: root.item.FollowVisibility
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        visible: wanted && item !== null && item.followState !== 0
        // at the left of the side, centred on its 48-pixel height as anchors centre (whole pixels)
        x: root.width - 16 - root.sideWidth
        y: 12 + 24 - Math.floor(height / 2)
        sourceComponent: ZupoFollowToggleButton { user: root.item.FollowVisibility ? root.item.Model.User : null }
    }
}
