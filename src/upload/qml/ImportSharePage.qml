import QtQuick
import QtQuick.Controls

// The share window: the shared video trimmed and framed, a caption, a
// channel and the shares, and Share; or, for a file that cannot be used, the
// error state.
Item {
    id: root
    objectName: "PageRoot"
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: { reportSize(); if (root.page) root.page.CalculateSuggestionsHeight(height, cropGrid.height) }
    Component.onCompleted: { reportSize(); root.page.CalculateSuggestionsHeight(height, cropGrid.height) }

    Rectangle {
        objectName: "RootGrid"
        anchors.fill: parent
        color: "#101010"
    }

    Column {
        objectName: "ErrorState"
        anchors.centerIn: parent
        visible: root.page.HasError
        spacing: 12
        Text {
            width: Math.min(root.width - 40, 400)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: "#E05555"
            text: root.page.Text("error_import_video_unknown_error")
        }
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: actions.top }
        visible: !root.page.HasError
        clip: true
        contentHeight: content.height + 48
        Column {
            id: content
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            spacing: 12
            width: root.page.PreviewWindowWidth
            // A tap beside the caption box closes its suggestions.
            Accessible.ignored: true // a tap beside the box only closes its list
            TapHandler { onTapped: root.page.ZupoTextEditBox.AttemptCloseList() }

            Row {
                objectName: "UserHeader"
                spacing: 8
                visible: root.page.User !== null
                Rectangle {
                    objectName: "UserAvatar"
                    width: 32
                    height: 32
                    radius: 16
                    clip: true
                    color: root.page.User ? root.page.User.ProfileBgBrush : "transparent"
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        source: root.page.User ? root.page.User.AvatarUrl : ""
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        color: root.page.User ? root.page.User.ProfileBgBrush : "white"
                        text: root.page.User ? root.page.User.Username : ""
                    }
                    Text {
                        visible: root.page.User ? root.page.User.IsKwazoDisplayed : false
                        textFormat: Text.PlainText
                        color: "#888888"
                        text: root.page.User ? root.page.User.KwazoDisplayScreenname : ""
                    }
                }
            }

            Column {
                id: cropGrid
                objectName: "CropGrid"
                spacing: 12
                CropPreview {
                    objectName: "PreviewContainer"
                    page: root.page
                    interactive: true
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: root.page.IsLoading || root.page.IsMediaLoading
                        visible: running
                    }
                }
                // The strip spans the window; its paddings place the frames under the preview.
                TrimStrip { page: root.page; x: -content.x; width: root.width }
            }

            CaptionBox {
                objectName: "CaptionGrid"
                page: root.page
                width: parent.width
                enabled: !root.page.IsSharing
            }
            ShareChoices { page: root.page; width: parent.width }

        }
    }
    // Share stays in view below the scrolling content.
    Row {
        id: actions
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        visible: !root.page.HasError
        spacing: 12
        Button {
            objectName: "Share"
            text: qsTr("Share")
            enabled: root.page.IsShareEnabled && !root.page.IsLoading && !root.page.IsSharing
            onClicked: root.page.Share_OnClick()
        }
        BusyIndicator {
            objectName: "SharingProgress"
            running: root.page.IsSharing
            visible: running
            width: 32
            height: 32
        }
    }
}
