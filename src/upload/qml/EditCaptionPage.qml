import QtQuick
import QtQuick.Controls
import Zupo.App

// Editing a published post's caption: its video loops beside the caption box;
// Save sends it. The error overlay covers the page when a save fails.
Item {
    id: root
    objectName: "RootGrid"
    required property var page

    function reportSize() {
        if (!root.page || width <= 0 || height <= 0) return
        root.page.SetWindowSize(width, height)
        root.page.WindowSizeChanged(height, captionBox.height, topRow.height, zupoRow.height, topBar.height)
    }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    Row {
        id: topBar
        objectName: "TopBar"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 12
        IconButton { id: backButton; objectName: "BackButton"; iconName: "back"; text: qsTr("Back"); onClicked: root.page.BackButton_OnTapped() }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            // The title gives way so that Save stays inside a narrow window.
            width: Math.min(implicitWidth, topBar.width - backButton.width - saveButton.width - 2 * topBar.spacing
                            - (busy.visible ? busy.width + topBar.spacing : 0))
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 20
            textFormat: Text.PlainText
            text: root.page.Text("EditCaptionTitle")
        }
        Button {
            id: saveButton
            objectName: "SaveButton"
            text: root.page.Text("EditCaptionSave")
            enabled: !root.page.IsBusy
            onClicked: root.page.SaveButton_OnTapped()
        }
        BusyIndicator { id: busy; running: root.page.IsBusy; visible: running; width: 32; height: 32 }
    }

    Flickable {
        id: mainScrollViewer
        objectName: "MainScrollViewer"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom; topMargin: 12 }
        clip: true
        contentHeight: mainGrid.height + 24
        Column {
            id: mainGrid
            objectName: "MainGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.page.PreviewWindowWidth
            spacing: 12
            Item { id: topRow; objectName: "MainGridTopRow"; width: parent.width; height: 8 }
            Item {
                id: zupoRow
                objectName: "MainGridZupoRow"
                width: parent.width
                height: root.page.PreviewWindowWidth
                Rectangle {
                    id: previewContainer
                    objectName: "PreviewContainer"
                    anchors.fill: parent
                    color: "black"
                    onWidthChanged: root.page.SetPreviewContainerSize(width, height)
                    onHeightChanged: root.page.SetPreviewContainerSize(width, height)
                    VideoPreview {
                        objectName: "VideoPreviewElement"
                        anchors.fill: parent
                        player: root.page.Player
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Play or pause")
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.page.Viewport_OnTapped()
                    Keys.onReturnPressed: root.page.Viewport_OnTapped()
                    Keys.onSpacePressed: root.page.Viewport_OnTapped()
                    TapHandler { objectName: "Viewport"; onTapped: root.page.Viewport_OnTapped() }
                }
            }
            CaptionBox {
                id: captionBox
                objectName: "CaptionGrid"
                page: root.page
                width: parent.width
                enabled: !root.page.IsBusy
            }
        }
    }

    ErrorControl {
        objectName: "ErrorControl"
        anchors.fill: parent
        control: root.page.ErrorControl
    }
}
