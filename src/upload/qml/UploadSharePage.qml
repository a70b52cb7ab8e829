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
            }
            Text {
                objectName: "Caption"
                width: parent.width
                wrapMode: Text.Wrap
                color: "white"
                textFormat: Text.StyledText
                text: root.page.CaptionRichText
            }
            Text { color: "#BBBBBB"; text: qsTr("Channel") }
            GridView {
                id: channelGridView
                objectName: "ChannelGridView"
                width: parent.width
                height: Math.max(cellHeight, Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight)
                interactive: false
                cellWidth: 132
                cellHeight: 56
                model: root.page.Channels
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    width: channelGridView.cellWidth - 6
                    height: channelGridView.cellHeight - 6
                    radius: 4
                    color: modelData === root.page.SelectedChannel ? "#00BF8F" : "#2B2B2B"
                    Row {
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 6
                        Image {
                            width: 32
                            height: 32
                            source: parent.parent.modelData.Uri
                            opacity: status === Image.Ready ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            color: "white"
                            elide: Text.ElideRight
                            width: parent.width - 40
                            textFormat: Text.PlainText
                            text: parent.parent.modelData.ExploreName
                        }
                    }
                    TapHandler { onTapped: root.page.ChannelGridView_OnItemClick(parent.index) }
                }
            }
            BusyIndicator { running: root.page.LoadingChannels; visible: running }
            CheckBox {
                objectName: "ShareToZupo"
                text: qsTr("Post to Zupo")
                checked: root.page.ShareToZupo
                onToggled: root.page.ShareToZupo = checked
            }
            CheckBox {
                objectName: "ShareToKwazo"
                text: qsTr("Share to Kwazo")
                enabled: root.page.IsShareEnabled
                checked: root.page.ShareToKwazo
                onToggled: checked ? root.page.ShareToKwazo_OnChecked() : root.page.ShareToKwazo = false
            }
            CheckBox {
                objectName: "ShareToFacebook"
                text: qsTr("Share to Facebook")
                enabled: root.page.IsShareEnabled
                checked: root.page.ShareToFacebook
                onToggled: checked ? root.page.ShareToFacebook_OnChecked() : root.page.ShareToFacebook = false
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                visible: text.length > 0
                color: "#E05555"
                textFormat: Text.PlainText
                text: root.page.ShareToErrorMessage
            }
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
