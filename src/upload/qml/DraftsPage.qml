import QtQuick
import QtQuick.Controls
import QtMultimedia
import Zupo.App

// The saved drafts: a grid of thumbnails that play on hover; a tap reopens a
// draft, a right tap or press and hold offers to delete it.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    Row {
        id: topBar
        objectName: "TopBar"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 12
        IconButton {
            objectName: "GoBackButton"
            iconName: "back"
            text: qsTr("Back")
            onClicked: root.page.GoBackButton_Tapped()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.page.Text("Drafts")
            textFormat: Text.PlainText
            color: "#ffffff"
            font.pixelSize: 22
        }
    }

    Text {
        objectName: "EmptyText"
        anchors.centerIn: parent
        visible: root.page.IsEmpty
        text: root.page.Text("NoDrafts")
        textFormat: Text.PlainText
        color: "#aaaaaa"
    }

    Item {
        id: gridArea
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom; topMargin: 12 }
        property real lastWidth: 0
        onWidthChanged: {
            root.page.DraftThumbnailsGridViewOnSizeChanged(width, lastWidth, grid.leftMargin)
            lastWidth = width
        }

        GridView {
            id: grid
            objectName: "DraftThumbnailsGridView"
            width: Math.max(parent.width, root.page.PanelMinWidth + leftMargin)
            height: parent.height
            leftMargin: 0
            clip: true
            cellWidth: root.page.ItemWidth
            cellHeight: root.page.ItemHeight
            model: root.page.DraftList
            cacheBuffer: 0

            delegate: Item {
                id: cell
                required property var item
                width: grid.cellWidth
                height: grid.cellHeight
                objectName: "Draft"
                Component.onCompleted: root.page.DraftThumbnailsGridView_OnContainerContentChanging(cell.item, false)
                Component.onDestruction: {
                    if (!root.page) return
                    root.page.DraftThumbnailsGridView_OnContainerContentChanging(cell.item, true)
                    root.page.GridViewItemContainer_OnDeinitializing(cell.item)
                }

                Rectangle {
                    id: frame
                    anchors { fill: parent; margins: 4 }
                    color: "#1e1e1e"

                    Item {
                        id: media
                        anchors { left: parent.left; right: parent.right; top: parent.top }
                        height: width

                        Image {
                            objectName: "DraftThumbnail"
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            source: cell.item.ThumbnailBitmap ? cell.item.ThumbnailBitmap.Source : ""
                            opacity: status === Image.Ready ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            onStatusChanged: {
                                if (!cell.item.ThumbnailBitmap) return
                                if (status === Image.Ready) cell.item.ThumbnailBitmap.BitmapOnImageOpened()
                                else if (status === Image.Error) cell.item.ThumbnailBitmap.BitmapOnImageFailed()
                            }
                        }
                        VideoOutput {
                            id: video
                            objectName: "DraftVideo"
                            anchors.fill: parent
                            visible: cell.item.IsPlaying
                            fillMode: VideoOutput.PreserveAspectCrop
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => root.page.Draft_OnRightTapped(cell.item, cell.item.IsPlaying ? "video" : "thumbnail",
                                                                              point.scenePosition.x, point.scenePosition.y)
                        }
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onLongPressed: root.page.Draft_OnRightTapped(cell.item, cell.item.IsPlaying ? "video" : "thumbnail",
                                                                        point.scenePosition.x, point.scenePosition.y)
                            onTapped: root.page.Draft_OnTapped(cell.item)
                        }
                    }
                    Text {
                        objectName: "DraftCaption"
                        anchors { left: parent.left; right: parent.right; top: media.bottom; margins: 8 }
                        text: cell.item.Caption
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: "#ffffff"
                    }
                }
                HoverHandler {
                    onHoveredChanged: {
                        if (hovered) root.page.HoverPlay(cell.item, video)
                        else root.page.HoverPause(cell.item)
                    }
                }
            }
        }
    }

    Menu {
        id: deleteDraftFlyout
        objectName: "DeleteDraftFlyout"
        MenuItem {
            objectName: "DeleteDraftItem"
            text: root.page.Text("delete")
            onTriggered: root.page.Delete_MenuItemClicked()
        }
    }
    Connections {
        target: root.page
        function onDeleteMenuRequested(windowX, windowY) {
            const p = root.mapFromItem(null, windowX, windowY)
            deleteDraftFlyout.popup(p.x, p.y)
        }
    }
}
