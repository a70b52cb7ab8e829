import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Zupo.UploadCanvas
import Zupo.App

// The avatar chooser: the circular preview (drag, pinch or wheel to frame),
// the upload button, the zoom slider and the quarter turn. All decisions are
// the control's.
Item {
    id: root
    required property var control
    objectName: "LayoutRoot"
    implicitWidth: 260
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Item {
            id: photoGrid
            objectName: "PhotoGrid"
            width: 120
            height: 120
            anchors.horizontalCenter: parent.horizontalCenter

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#2a2a2a"
                border.color: root.control.SecondaryBrush.a > 0 ? root.control.SecondaryBrush : "#555555"
                border.width: 2
            }
            AvatarCanvas {
                objectName: "CanvasControl"
                anchors.fill: parent
                control: root.control
                Component.onDestruction: if (root.control) root.control.AvatarCropControl_OnUnloaded()
            }
            Item {
                id: previewElement
                objectName: "PreviewElement"
                anchors.fill: parent
                Component.onCompleted: root.control.SetPreviewSize(width, height)
                onWidthChanged: root.control.SetPreviewSize(width, height)
                onHeightChanged: root.control.SetPreviewSize(width, height)

                DragHandler {
                    target: null
                    property point last: Qt.point(0, 0)
                    onActiveChanged: last = Qt.point(0, 0)
                    onTranslationChanged: {
                        root.control.PreviewElement_OnManipulationDelta(1, translation.x - last.x, translation.y - last.y, false)
                        last = Qt.point(translation.x, translation.y)
                    }
                }
                PinchHandler {
                    target: null
                    property real last: 1
                    onActiveChanged: last = 1
                    onActiveScaleChanged: {
                        root.control.PreviewElement_OnManipulationDelta(activeScale / last, 0, 0, false)
                        last = activeScale
                    }
                }
                WheelHandler {
                    onWheel: (event) => root.control.PreviewElement_OnManipulationDelta(event.angleDelta.y > 0 ? 1.1 : 1 / 1.1, 0, 0, false)
                }
                HoverHandler { cursorShape: root.control.IsImageLoaded ? Qt.SizeAllCursor : Qt.ArrowCursor }
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Choose a picture")
                activeFocusOnTab: true
                Accessible.onPressAction: root.control.PreviewContainer_Click()
                Keys.onReturnPressed: root.control.PreviewContainer_Click()
                Keys.onSpacePressed: root.control.PreviewContainer_Click()
                TapHandler {
                    enabled: !root.control.IsImageLoaded
                    onTapped: root.control.PreviewContainer_Click()
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: root.control.IsBusy
                visible: running
            }
        }

        Text {
            objectName: "ErrorMessage"
            width: 260
            visible: text.length > 0
            text: root.control.ErrorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#ff6b6b"
        }

        Row {
            id: editControlsGrid
            objectName: "EditControlsGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            visible: root.control.IsImageLoaded
            Slider {
                objectName: "Slider"
                Accessible.name: qsTr("Zoom")
                width: 180
                from: root.control.SliderMinimum
                to: root.control.SliderMaximum
                value: root.control.SliderValue
                onMoved: root.control.RangeBase_OnValueChanged(value)
            }
            IconButton {
                objectName: "Rotate"
                iconName: "refresh"
                text: qsTr("Rotate")
                onClicked: root.control.Rotate_Click()
            }
        }

        Button {
            objectName: "ButtonUploadPhoto"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.control.UploadNewPhoto
            enabled: !root.control.IsBusy
            onClicked: root.control.PreviewContainer_Click()
        }
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFile
        nameFilters: root.control.Picker.NameFilters
        currentFolder: root.control.Picker.StartFolder
        onAccepted: root.control.Picker.Picked(selectedFile)
        onRejected: root.control.Picker.Cancelled()
    }
    readonly property bool pickerOpen: root.control ? root.control.Picker.IsOpen : false
    onPickerOpenChanged: if (pickerOpen) picker.open()
}
