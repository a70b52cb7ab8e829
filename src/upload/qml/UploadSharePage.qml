import QtQuick
import QtQuick.Controls

// Sharing: the post and its caption, a channel, sharing to Kwazo and
// Facebook, and Share.
Item {
    id: root
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    Flickable {
        id: shareGrid
        objectName: "ShareGrid"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: actions.top }
        clip: true
        contentHeight: body.height + 48
        Column {
            id: body
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 12
            width: Math.min(root.width - 32, 560)

            CropPreview {
                objectName: "PreviewContainer"
                anchors.horizontalCenter: parent.horizontalCenter
                page: root.page
                // No wider than the column: the narrow window would cut it off.
                width: Math.min(root.page.PreviewWindowWidth, parent.width)
                height: width
            }
            Text {
                objectName: "Caption"
                width: parent.width
                wrapMode: Text.Wrap
                color: "white"
                textFormat: Text.StyledText
                text: root.page.CaptionRichText
            }
            ShareChoices { page: root.page; width: parent.width }
            Text {
                objectName: "ErrorMsg"
                width: parent.width
                wrapMode: Text.Wrap
                visible: text.length > 0
                color: "#E05555"
                textFormat: Text.PlainText
                text: root.page.ErrorMsg
            }
        }
    }
    // Back and Share stay in view below the scrolling content.
    Row {
        id: actions
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        spacing: 12
        Button { objectName: "Back"; text: qsTr("Back"); onClicked: root.page.Back() }
        Button {
            objectName: "Share"
            text: qsTr("Share")
            enabled: root.page.IsShareEnabled && !root.page.IsLoading
            onClicked: root.page.Share_OnClick()
        }
    }
    BusyIndicator { anchors.centerIn: parent; running: root.page.IsLoading || root.page.IsSaving; visible: running }
}
