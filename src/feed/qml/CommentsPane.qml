import QtQuick
import QtQuick.Controls
import Zupo.Upload
import Zupo.App

// A comments pane of the active post (the narrow or the wide one): the
// comments, oldest at the top with the load-more button above them, the
// error text, and the comment box with its suggestions. The list control
// reads the window's key releases for the box (Enter posts, Escape closes).
Rectangle {
    id: pane
    required property var control
    property bool narrow: false
    readonly property var comments: control ? control.CommentsViewModel : null
    readonly property var editor: control ? (narrow ? control.NarrowCommentBox : control.WideCommentBox) : null
    color: "#181818"
    opacity: control ? control.CommentsOpacity : 0
    enabled: control ? control.IsCommentsHitTestActive : false
    visible: opacity > 0

    IconButton {
        id: closeButton
        objectName: pane.narrow ? "NarrowCommentClose" : "WideCommentClose"
        anchors { right: parent.right; top: parent.top; margins: 4 }
        iconName: "close"
        text: qsTr("Close comments")
        onClicked: pane.control.CommentCloseTapped()
    }

    Text {
        id: errorText
        objectName: pane.narrow ? "NarrowErrorControl" : "WideErrorControl"
        anchors { left: parent.left; right: closeButton.left; top: parent.top; margins: 10 }
        visible: text.length > 0
        text: pane.comments && pane.comments.ErrorText ? pane.comments.ErrorText : ""
        color: "#E05555"
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    ListView {
        id: list
        objectName: pane.narrow ? "NarrowCommentListView" : "WideCommentListView"
        anchors { left: parent.left; right: parent.right; top: closeButton.bottom; bottom: box.top; margins: 8 }
        clip: true
        spacing: 8
        model: pane.comments ? pane.comments.CommentsList : null
        onContentYChanged: if (pane.control) pane.control.CommentsListScrolled(pane.narrow, contentY - originY)
        // A restored pane scrolls back once its comments are laid out.
        readonly property real offsetTarget: pane.control
                                             ? (pane.narrow ? pane.control.NarrowCommentsOffsetTarget : pane.control.WideCommentsOffsetTarget) : -1
        function applyOffset() {
            if (offsetTarget < 0 || count === 0) return
            contentY = originY + Math.max(0, Math.min(offsetTarget, contentHeight - height))
            pane.control.CommentsOffsetApplied(pane.narrow)
        }
        onOffsetTargetChanged: applyOffset()
        onCountChanged: applyOffset()
        Component.onCompleted: applyOffset()
        header: Column {
            width: ListView.view ? ListView.view.width : 0
            spacing: 4
            ProgressBar {
                objectName: "CommentsProgressBar"
                width: parent.width
                indeterminate: true
                visible: pane.comments ? pane.comments.IsBusy : false
            }
            Button {
                objectName: "LoadMoreButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: pane.comments ? pane.comments.HasMoreItems : false
                height: visible ? implicitHeight : 0
                text: pane.comments ? pane.comments.TapToLoadMore : ""
                onClicked: pane.control.LoadMore_Click()
            }
        }
        delegate: Row {
            id: row
            required property var item
            required property int index
            objectName: "Comment" + index
            width: ListView.view.width
            spacing: 8
            PostAvatar {
                width: 32
                height: 32
                bitmap: row.item && row.item.User ? row.item.User.AvatarBitmapSource : null
                Accessible.role: Accessible.Button
                Accessible.name: row.item && row.item.User ? row.item.User.Username : ""
                activeFocusOnTab: true
                Accessible.onPressAction: pane.control.Comments_UserTapped(row.item)
                Keys.onReturnPressed: pane.control.Comments_UserTapped(row.item)
                Keys.onSpacePressed: pane.control.Comments_UserTapped(row.item)
                TapHandler { onTapped: pane.control.Comments_UserTapped(row.item) }
            }
            Text {
                objectName: "CommentBody"
                width: row.width - 40
                wrapMode: Text.Wrap
                color: "#eeeeee"
                textFormat: Text.RichText
                text: pane.control.CommentBodyHtml(row.item)
                onLinkActivated: (link) => pane.control.OpenLink(link)
            }
        }
    }
    Connections {
        target: pane.control
        function onScrollCommentsToBottomRequested(narrow) {
            if (narrow === pane.narrow) list.positionViewAtEnd()
        }
    }

    CaptionEditBox {
        id: box
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
        height: 72
        editor: pane.editor
        boxName: pane.narrow ? "TextInputBoxNarrow" : "TextInputBoxWide"
        keysOnRelease: true
        suggestionsAbove: true
        placeholderText: qsTr("Add a comment")
        suggestionClicked: (item) => pane.control.AutoCompleteListView_OnItemClick(item)
    }
}
