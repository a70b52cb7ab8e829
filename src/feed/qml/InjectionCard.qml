import QtQuick
import QtQuick.Controls
import Zupo.App

// The timeline-injection card: its title, a strip of up to five square
// thumbnails laid out by the control, a watch button and a dismiss button.
// `container` names the card's place (the control keeps the strip's state by
// it). A compact card (above the first post in the narrow layouts, where
// height is short) puts the title and its buttons beside the strip instead
// of above and below it.
Rectangle {
    id: card
    objectName: "TimelineInjectionCard"
    required property var control
    required property string container
    property bool compact: false
    readonly property var injection: control.TimelineInjection
    // the column of the title and the buttons beside the strip (compact)
    readonly property real sideWidth: Math.min(140, width / 3)
    implicitHeight: compact ? Math.max(strip.height, watch.y + watch.height - 8) + 16 : watch.y + watch.height + 8
    color: "#202020"
    radius: 4
    // The strip's layout state belongs to this container while it exists.
    Component.onDestruction: if (control) control.MosaicContainerReleased(container)

    IconButton {
        id: dismiss
        objectName: "DismissInjectionButton"
        x: card.width - width - 8
        y: 8
        iconName: "close"
        text: qsTr("Dismiss")
        onClicked: card.control.DismissTimelineInjectionButton_Tapped()
    }
    Text {
        id: title
        objectName: "InjectionTitle"
        x: card.compact ? card.width - card.sideWidth - 8 : 8
        y: card.compact ? dismiss.y + dismiss.height + 4 : dismiss.y + (dismiss.height - height) / 2
        width: card.compact ? card.sideWidth : dismiss.x - 12
        textFormat: Text.PlainText
        elide: Text.ElideRight
        wrapMode: card.compact ? Text.Wrap : Text.NoWrap
        maximumLineCount: card.compact ? 2 : 1
        color: "white"
        font.pixelSize: 15
        text: card.control.TimelineInjectionTitle
    }
    Button {
        id: watch
        objectName: "WatchInjectionButton"
        x: title.x
        y: card.compact ? title.y + title.height + 6 : strip.y + strip.height + 6
        width: card.compact ? Math.min(implicitWidth, card.sideWidth) : implicitWidth
        text: qsTr("Watch")
        onClicked: card.control.MosaicPost_Watch_OnTapped()
    }

    Item {
        id: strip
        objectName: "MosaicStrip"
        x: 8
        y: card.compact ? 8 : dismiss.y + dismiss.height + 6
        width: card.compact ? card.width - card.sideWidth - 24 : card.width - 16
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
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Watch")
        activeFocusOnTab: true
        Accessible.onPressAction: card.control.MosaicPost_Watch_OnTapped()
        Keys.onReturnPressed: card.control.MosaicPost_Watch_OnTapped()
        Keys.onSpacePressed: card.control.MosaicPost_Watch_OnTapped()
        TapHandler { onTapped: card.control.MosaicPost_Watch_OnTapped() }
    }
}
