import QtQuick
import QtQuick.Controls

// Block, report, remove comments, hide re-posts: ticks, the reasons of the
// server's menu, and one submit button whose text says what it will do.
Item {
    id: root
    objectName: "RootPage"
    required property var page
    readonly property var vm: root.page.BlockAndReportViewModel

    Rectangle {
        id: backdrop
        objectName: "RootGridFullScreenModal"
        anchors.fill: parent
        color: "#CC000000"
        // only a press on the backdrop itself, not on the box
        MouseArea {
            Accessible.ignored: true // the backdrop; Escape closes the modal
            anchors.fill: parent
            onPressed: function(mouse) { mouse.accepted = true; root.page.Backdrop_Pressed() }
        }
    }

    Rectangle {
        id: box
        objectName: "BlockAndReportModal"
        anchors.centerIn: parent
        // desktop, narrow and phone widths. One binding, not states: Qt Quick 6.4
        // leaks a state's binding on an item's width each time the state is left.
        width: root.width >= 720 ? 520 : (root.width >= 480 ? root.width - 80 : root.width)
        height: Math.min(root.height, content.implicitHeight + 40)
        color: "#1C1C1C"
        radius: 6
        opacity: 0
        // swallow presses inside the box
        MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses
        OpacityAnimator { id: enter; target: box; from: 0; to: 1; duration: 200 }
        // the enter transition runs once the menu is there
        readonly property bool ready: root.vm !== null && !root.page.IsLoading
        onReadyChanged: if (ready) enter.restart()
        Component.onCompleted: if (ready) enter.restart()

        BusyIndicator {
            anchors.centerIn: parent
            running: root.page.IsLoading
            visible: running
        }

        Flickable {
            anchors { fill: parent; margins: 20 }
            contentHeight: content.implicitHeight
            clip: true
            visible: root.vm !== null
            Column {
                id: content
                width: parent.width
                spacing: 10
                CheckBox {
                    id: blockBox
                    objectName: "BlockCheck"
                    width: parent.width
                    text: root.vm ? root.vm.BlockUserText : ""
                    checked: root.vm ? root.vm.IsBlockChecked : false
                    onToggled: root.vm.IsBlockChecked = checked
                }
                Text {
                    width: parent.width
                    leftPadding: 36
                    wrapMode: Text.Wrap
                    text: root.vm ? root.vm.BlockUserSubText : ""
                    color: "#9A9A9A"
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
                CheckBox {
                    objectName: "RemoveCommentsCheck"
                    width: parent.width
                    visible: root.vm !== null && root.vm.IsRemoveCommentsOptionVisible
                    text: root.vm ? root.vm.RemoveUserCommentsText : ""
                    checked: root.vm ? root.vm.IsRemoveCommentsChecked : false
                    onToggled: root.vm.IsRemoveCommentsChecked = checked
                }
                CheckBox {
                    objectName: "HideRezuposCheck"
                    width: parent.width
                    visible: root.vm !== null && root.vm.IsHideRezuposOptionVisible
                    text: root.vm ? root.vm.HideRezuposText : ""
                    checked: root.vm ? root.vm.IsHideRezuposChecked : false
                    onToggled: root.vm.IsHideRezuposChecked = checked
                }
                CheckBox {
                    objectName: "ReportCheck"
                    width: parent.width
                    text: qsTr("Report")
                    checked: root.vm ? root.vm.IsReportChecked : false
                    onToggled: root.vm.IsReportChecked = checked
                }
                Repeater {
                    objectName: "Reasons"
                    model: root.vm ? root.vm.Reasons : []
                    delegate: RadioButton {
                        required property var modelData
                        required property int index
                        objectName: "Reason" + index
                        leftPadding: 36
                        text: modelData.Title
                        enabled: modelData.IsEnabled
                        checked: modelData.Checked
                        opacity: modelData.ReportSubTextStyle === "SmallTextStyle" ? 1.0 : 0.5
                        onClicked: root.vm.SelectChoice(index)
                    }
                }
                Text {
                    objectName: "ErrorMessage"
                    width: parent.width
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    text: root.vm ? root.vm.ErrorMessage : ""
                    color: "#E04848"
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
                Button {
                    objectName: "SubmitButton"
                    anchors.right: parent.right
                    text: root.vm ? root.vm.SubmitButtonText : ""
                    enabled: root.vm !== null && root.vm.IsSubmitEnabled && !root.page.IsSubmitting
                    onClicked: root.page.SubmitButton_Tapped()
                }
            }
        }
    }
}
