import QtQuick
import QtQuick.Controls

// The timeline-injection card: its title, a strip of up to five square
// thumbnails laid out by the control, a watch button and a dismiss button.
// `container` names the card's place (the control keeps the strip's state by it).
Rectangle {
    id: card
    objectName: "TimelineInjectionCard"
    required property var control
    required property string container
    readonly property var injection: control.TimelineInjection
    implicitHeight: column.implicitHeight + 16
    color: "#202020"
    radius: 4

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 6
        Item {
            width: parent.width
            height: 28
            Text {
                objectName: "InjectionTitle"
                anchors { left: parent.left; right: dismiss.left; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
                text: card.control.TimelineInjectionTitle
            }
            Button {
                id: dismiss
                objectName: "DismissInjectionButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "\u00d7"
                onClicked: card.control.DismissTimelineInjectionButton_Tapped()
            }
        }
        Item {
            id: strip
            objectName: "MosaicStrip"
            width: parent.width
            height: rowHeight
            clip: true
            property real rowHeight: 120
            property real offset: 120
            property real lastWidth: 0
            function relayout() {
                const layout = card.control.MosaicStrip_OnSizeChanged(card.container, width, lastWidth, height)
                lastWidth = width
                if (layout.Offset === undefined) return
                offset = layout.Offset
                if (layout.RowHeight > 0) rowHeight = layout.RowHeight
            }
            onWidthChanged: relayout()
            Component.onCompleted: relayout()
            Repeater {
                model: card.injection ? card.injection.MosaicThumbnails : []
                delegate: Image {
                    required property var modelData
                    required property int index
                    objectName: "MosaicBorder" + (index + 1)
                    visible: modelData !== null
                    width: strip.rowHeight
                    height: strip.rowHeight
                    x: index * strip.offset
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    source: modelData ? modelData.Source : ""
                }
            }
            TapHandler { onTapped: card.control.MosaicPost_Watch_OnTapped() }
        }
        Button {
            objectName: "WatchInjectionButton"
            text: qsTr("Watch")
            onClicked: card.control.MosaicPost_Watch_OnTapped()
        }
    }
}
