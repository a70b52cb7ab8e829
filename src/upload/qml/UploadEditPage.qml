import QtQuick
import QtQuick.Controls

// Trim and crop: the square preview (drag and zoom the picture), and the
// strip of frames under the trim slider (2 to 6 seconds).
Item {
    id: root
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    // The content scrolls when the window is too short for it; Back and Next stay in view.
    Flickable {
        id: pageScroll
        objectName: "PageScroll"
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

            CropPreview {
                objectName: "PreviewContainer"
                anchors.horizontalCenter: parent.horizontalCenter
                page: root.page
                interactive: true
                BusyIndicator {
                    anchors.centerIn: parent
                    running: root.page.IsLoading || root.page.IsMediaLoading
                    visible: running
                }
            }

            Text {
                objectName: "TrimTimes"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#BBBBBB"
                text: qsTr("%1 s to %2 s").arg(root.page.TrimStartSeconds.toFixed(1)).arg(root.page.TrimEndSeconds.toFixed(1))
            }

            // The strip spans the page; its paddings place the frames under the preview.
            TrimStrip { page: root.page; width: root.width }
        }
    }
    // While "SaveForLater" renders the draft the page waits: nothing under it takes input.
    Rectangle {
        objectName: "SavingOverlay"
        anchors.fill: parent
        visible: root.page.IsSaving
        color: "#99000000"
        z: 2
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }
        BusyIndicator { objectName: "SavingIndicator"; anchors.centerIn: parent; running: parent.visible }
    }
    Row {
        id: actions
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        spacing: 12
        Button { objectName: "Back"; text: qsTr("Back"); onClicked: root.page.Back() }
        Button { objectName: "Next"; text: qsTr("Next"); enabled: !root.page.IsLoading || root.page.VideoWidth > 0; onClicked: root.page.Next() }
    }
}
