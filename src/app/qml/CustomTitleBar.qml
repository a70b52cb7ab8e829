import QtQuick
import QtQuick.Window
import QtQuick.Controls

// The strip over the top of the window: the app's name and icon, or a back
// button, and the caption buttons. The strip is the window's drag region:
// dragging it moves the window, a double click maximises or restores it.
Rectangle {
    id: root
    required property var titleBar
    readonly property var win: root.titleBar.Window
    readonly property var colors: root.win.TitleBarColors
    readonly property bool active: Window.active
    height: root.titleBar.ActualHeight
    visible: root.titleBar.IsVisible
    color: root.active ? root.colors.BackgroundColor : root.colors.InactiveBackgroundColor
    Accessible.role: Accessible.TitleBar
    Accessible.name: Window.window ? Window.window.title : "Zupo"

    DragHandler {
        target: null
        onActiveChanged: if (active) root.titleBar.CaptionDragStarted()
    }
    TapHandler {
        onDoubleTapped: root.titleBar.CaptionDoubleClicked()
    }

    Row {
        id: panel
        objectName: "BackAndBrandingGrid"
        visible: root.titleBar.IsBackAndBrandingVisible
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 8
        spacing: 8
        layoutDirection: root.titleBar.IsRightToLeft ? Qt.RightToLeft : Qt.LeftToRight

        Rectangle {
            objectName: "BackBtn"
            visible: root.titleBar.IsBackButtonVisible
            width: 32
            height: 24
            color: backArea.containsMouse || activeFocus ? root.colors.ButtonHoverBackgroundColor : "transparent"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Back")
            Accessible.onPressAction: root.titleBar.Back_Click()
            Keys.onReturnPressed: root.titleBar.Back_Click()
            Keys.onEnterPressed: root.titleBar.Back_Click()
            // Space acts on its release, as a button does: the window's keys take that
            // release first where Space is theirs (it pauses the feed), and then the
            // button stays still.
            Keys.onSpacePressed: (event) => { event.accepted = true }
            Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.titleBar.Back_Click(); event.accepted = true } }
            ToolTip.visible: backArea.containsMouse
            ToolTip.text: qsTr("Back")
            ToolTip.delay: 600
            ZupoIcon {
                anchors.centerIn: parent
                icon: "back"
                width: 16
                height: 16
                color: root.active ? root.colors.ForegroundColor : root.colors.InactiveForegroundColor
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.titleBar.Back_Click()
            }
        }
        Rectangle {
            objectName: "ZupoIcon"
            visible: root.titleBar.IsIconVisible
            width: 18
            height: 18
            radius: 4
            color: "#00BF8F"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "ZupoText"
            text: "Zupo"
            color: root.active ? root.colors.ForegroundColor : root.colors.InactiveForegroundColor
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // The caption buttons, drawn in the caption colours.
    Row {
        objectName: "CaptionButtons"
        visible: root.win.ExtendsViewIntoTitleBar
        anchors.right: parent.right
        height: parent.height

        Repeater {
            model: [
                { name: "MinimizeButton", icon: "minimize", label: qsTr("Minimize") },
                { name: "MaximizeButton", icon: root.win.IsMaximized ? "restore" : "maximize",
                  label: root.win.IsMaximized ? qsTr("Restore") : qsTr("Maximize") },
                { name: "CloseButton", icon: "close", label: qsTr("Close") }
            ]
            delegate: Rectangle {
                id: button
                required property var modelData
                objectName: modelData.name
                width: 46
                height: root.height
                color: buttonArea.pressed ? root.colors.ButtonPressedBackgroundColor
                     : buttonArea.containsMouse ? root.colors.ButtonHoverBackgroundColor
                     : root.active ? root.colors.ButtonBackgroundColor : root.colors.ButtonInactiveBackgroundColor
                function press() {
                    if (button.modelData.name === "MinimizeButton")
                        root.titleBar.MinimizeClicked()
                    else if (button.modelData.name === "MaximizeButton")
                        root.titleBar.MaximizeClicked()
                    else
                        root.titleBar.CloseClicked()
                }
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: button.modelData.label
                Accessible.onPressAction: button.press()
                Keys.onReturnPressed: button.press()
                Keys.onEnterPressed: button.press()
                // Space acts on its release, as a button does: the window's keys take that
                // release first where Space is theirs (it pauses the feed), and then the
                // button stays still.
                Keys.onSpacePressed: (event) => { event.accepted = true }
                Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { button.press(); event.accepted = true } }
                ToolTip.visible: buttonArea.containsMouse
                ToolTip.text: button.modelData.label
                ToolTip.delay: 600
                Rectangle {
                    anchors.fill: parent
                    visible: button.activeFocus
                    color: "transparent"
                    border.color: root.colors.ButtonHoverForegroundColor
                }
                ZupoIcon {
                    anchors.centerIn: parent
                    icon: button.modelData.icon
                    width: 12
                    height: 12
                    color: buttonArea.pressed ? root.colors.ButtonPressedForegroundColor
                         : buttonArea.containsMouse ? root.colors.ButtonHoverForegroundColor
                         : root.active ? root.colors.ButtonForegroundColor : root.colors.ButtonInactiveForegroundColor
                }
                MouseArea {
                    id: buttonArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: button.press()
                }
            }
        }
    }
}
