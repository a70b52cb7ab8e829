import QtQuick
import QtQuick.Shapes
import Zupo.App

// An activity: the user's avatar with the kind's glyph, the text and time,
// a comment, and the post's thumbnail or a follow button.
ActivityRow {
    id: root
    implicitHeight: Math.max(72, column.implicitHeight + 20)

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
        // built only for the kinds that show them
        Loader {
            anchors.centerIn: parent
            active: root.item.GlyphVisibility || root.item.GlyphFollowedVisibility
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
            anchors.centerIn: parent
            active: root.item.HeartGlyphVisibility
            sourceComponent: ZupoIcon {
                icon: "liked"
                color: Theme.textOn(glyph.color)
                width: 12
                height: 12
            }
        }
    }
    Column {
        id: column
        anchors { left: avatar.right; leftMargin: 12; right: side.left; rightMargin: 12; top: parent.top; topMargin: 12 }
        spacing: 4
        ActivityBody { width: parent.width; row: root.item }
        Text {
            objectName: "CommentText"
            visible: root.item.HasCommentText
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            text: root.item.RichCommentText
            color: "#CCCCCC"
            linkColor: "#00BF8F"
            font.pixelSize: 13
            onLinkActivated: function(link) { root.item.CommentLinkActivated(link) }
        }
    }
    Item {
        id: side
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 12 }
        width: root.item.HasPost ? 48 : (root.item.FollowVisibility ? follow.implicitWidth : 0)
        height: 48
        Image {
            objectName: "PostThumbnail"
            visible: root.item.HasPost
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: root.item.HasPost && root.item.PostThumbnailBitmapSource ? root.item.PostThumbnailBitmapSource.Source : ""
        }
        Loader {
            id: follow
            active: root.item.FollowVisibility
            visible: active && item !== null && item.followState !== 0
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ZupoFollowToggleButton { user: root.item.Model.User }
        }
    }
}
