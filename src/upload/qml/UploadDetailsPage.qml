import QtQuick
import QtQuick.Controls

// The caption: the post plays in the square preview; the caption is written
// below it (at most 140 characters, with mention and tag suggestions). Enter
// goes on to sharing; a tap beside the box closes the suggestions.
Item {
    id: root
    objectName: "PageRoot"
    required property var page

    function reportSize() {
        if (!root.page || width <= 0 || height <= 0) return
        root.page.SetWindowSize(width, height)
        root.page.WindowSizeChanged(height, captionBox.height, 24 + 16, root.page.PreviewWindowWidth, actions.height + 12)
    }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    // The content scrolls when the window is too short for it; Back and Next stay in view.
    Flickable {
        id: scroller
        objectName: "MainScrollViewer"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: actions.top }
        clip: true
        flickableDirection: Flickable.VerticalFlick
        interactive: contentHeight > height
        contentHeight: body.height + 32

        Column {
            id: body
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16
            width: root.page.PreviewWindowWidth
            Accessible.ignored: true // a tap beside the box only closes its list
            TapHandler { onTapped: root.page.ZupoTextEditBox.AttemptCloseList() }

            CropPreview { objectName: "PreviewContainer"; page: root.page }

            CaptionBox { id: captionBox; objectName: "CaptionGrid"; page: root.page; width: parent.width }
            BusyIndicator { running: root.page.IsSaving; visible: running }
        }
    }
    Connections {
        target: root.page
        function onScrollToTopRequested() { scroller.contentY = 0 }
    }
    Row {
        id: actions
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        spacing: 12
        Button { objectName: "Back"; text: qsTr("Back"); onClicked: root.page.Back() }
        Button { objectName: "Next"; text: qsTr("Next"); onClicked: root.page.Next() }
    }
}
