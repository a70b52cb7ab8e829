import QtQuick
import QtQuick.Shapes
import Zupo.App

// An activity: the user's avatar with the kind's glyph, the text and time,
// a comment, and the post's thumbnail or a follow button.
Item {
    id: root
    required property var row
    implicitHeight: Math.max(72, column.implicitHeight + 20)

    ActivityAvatar { id: avatar; row: root.row; x: 16; y: 12 }
    // the kind's glyph on the avatar's corner
    Rectangle {
        id: glyph
        objectName: "Glyph"
        visible: root.row.GlyphVisibility || root.row.GlyphFollowedVisibility || root.row.HeartGlyphVisibility
        x: avatar.x + avatar.width - 14
        y: avatar.y + avatar.height - 14
        width: 20
        height: 20
        radius: 10
        color: root.row.GlyphFollowedVisibility ? "#00BF8F" : (root.row.GlyphBrush.a > 0 ? root.row.GlyphBrush : "#F2C80F")
        Shape {
            visible: root.row.GlyphData !== ""
            anchors.centerIn: parent
            width: 12
            height: 12
            scale: root.row.GlyphFollowedVisibility || root.row.GlyphData.indexOf("M 8.39066") === 0 ? 12 / 53.33 : 1
            transformOrigin: Item.TopLeft
            x: (parent.width - width * scale) / 2
            y: (parent.height - height * scale) / 2
            ShapePath {
                fillColor: root.row.GlyphFollowedVisibility ? root.row.GlyphBrush : Theme.textOn(glyph.color)
                strokeColor: "transparent"
                PathSvg { path: root.row.GlyphData }
            }
        }
        ZupoIcon {
            visible: root.row.HeartGlyphVisibility
            anchors.centerIn: parent
            icon: "liked"
            color: Theme.textOn(glyph.color)
            width: 12
            height: 12
        }
    }
    Column {
        id: column
        anchors { left: avatar.right; leftMargin: 12; right: side.left; rightMargin: 12; top: parent.top; topMargin: 12 }
        spacing: 4
        ActivityBody { width: parent.width; row: root.row }
        Text {
            objectName: "CommentText"
            visible: root.row.HasCommentText
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            text: root.row.RichCommentText
            color: "#CCCCCC"
            linkColor: "#00BF8F"
            font.pixelSize: 13
            onLinkActivated: function(link) { root.row.CommentLinkActivated(link) }
        }
    }
    Item {
        id: side
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 12 }
        width: root.row.HasPost ? 48 : (root.row.FollowVisibility ? follow.implicitWidth : 0)
        height: 48
        Image {
            objectName: "PostThumbnail"
            visible: root.row.HasPost
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: root.row.HasPost && root.row.PostThumbnailBitmapSource ? root.row.PostThumbnailBitmapSource.Source : ""
        }
        ZupoFollowToggleButton {
            id: follow
            visible: root.row.FollowVisibility && followState !== 0
            anchors.verticalCenter: parent.verticalCenter
            user: root.row.FollowVisibility ? root.row.Model.User : null
        }
    }
}
