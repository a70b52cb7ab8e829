import QtQuick
import QtQuick.Controls

// The channel grid and the Zupo, Kwazo and Facebook ticks, shared by the share
// page and the share window's page (both have these members).
Column {
    id: choices
    required property var page
    spacing: 8

    Text { color: "#BBBBBB"; text: qsTr("Channel") }
    GridView {
        id: channelGridView
        objectName: "ChannelGridView"
        width: parent.width
        height: Math.max(cellHeight, Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight)
        interactive: false
        cellWidth: 132
        cellHeight: 56
        model: choices.page.Channels
        delegate: Rectangle {
            required property var modelData
            required property int index
            width: channelGridView.cellWidth - 6
            height: channelGridView.cellHeight - 6
            radius: 4
            color: modelData === choices.page.SelectedChannel ? "#00BF8F" : "#2B2B2B"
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
            Accessible.role: Accessible.Button
            Accessible.name: modelData.ExploreName
            activeFocusOnTab: true
            Accessible.onPressAction: choices.page.ChannelGridView_OnItemClick(index)
            Keys.onReturnPressed: choices.page.ChannelGridView_OnItemClick(index)
            Keys.onSpacePressed: choices.page.ChannelGridView_OnItemClick(index)
            TapHandler { onTapped: choices.page.ChannelGridView_OnItemClick(parent.index) }
        }
    }
    BusyIndicator { running: choices.page.LoadingChannels; visible: running }
    CheckBox {
        objectName: "ShareToZupo"
        text: qsTr("Post to Zupo")
        checked: choices.page.ShareToZupo
        onToggled: choices.page.ShareToZupo = checked
    }
    CheckBox {
        objectName: "ShareToKwazo"
        text: qsTr("Share to Kwazo")
        enabled: choices.page.IsShareEnabled
        checked: choices.page.ShareToKwazo
        onToggled: checked ? choices.page.ShareToKwazo_OnChecked() : choices.page.ShareToKwazo = false
    }
    CheckBox {
        objectName: "ShareToFacebook"
        text: qsTr("Share to Facebook")
        enabled: choices.page.IsShareEnabled
        checked: choices.page.ShareToFacebook
        onToggled: checked ? choices.page.ShareToFacebook_OnChecked() : choices.page.ShareToFacebook = false
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        visible: text.length > 0
        color: "#E05555"
        textFormat: Text.PlainText
        text: choices.page.ShareToErrorMessage
    }
}
