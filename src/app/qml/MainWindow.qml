import QtQuick
import QtQuick.Window

// The window: the root visual (navigation pane beside the root frame, a row
// kept for the title bar), the popup layer, the title bar and the dialogs.
// Back and forward input goes to the title bar object, which decides.
Window {
    id: window
    required property var view
    required property var rootVisual
    readonly property var titleBar: view.TitleBar
    readonly property var popups: view.Popups
    readonly property var dialogs: view.Dialogs

    width: 1024
    height: 720
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: view.IsShareView ? "Zupo \u2013 Share" : "Zupo"
    color: "#101010"

    function focusIsTextInput() {
        var item = window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    Item {
        id: content
        anchors.fill: parent
        focus: true

        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Escape && window.dialogs.IsOpen) {
                window.dialogs.Cancel()
                event.accepted = true
                return
            }
            if (window.titleBar)
                event.accepted = window.titleBar.KeyDown(event.key, event.modifiers)
        }
        Keys.onReleased: function(event) {
            if (window.dialogs.IsOpen || !window.titleBar)
                return
            event.accepted = window.titleBar.KeyUp(event.key, event.modifiers, window.focusIsTextInput())
        }

        Item {
            id: rootGrid
            objectName: "RootVisual"
            anchors.fill: parent

            Loader {
                objectName: "LeftNavPane"
                active: window.rootVisual.IsLeftNavPaneVisible && window.rootVisual.LeftNavPane !== null
                x: 0
                y: window.rootVisual.TitleBarRowHeight
                width: window.rootVisual.LeftColumnWidth
                height: parent.height - y
                sourceComponent: LeftNavPane {
                    pane: window.rootVisual.LeftNavPane
                }
            }
            FrameView {
                objectName: "RootFrame"
                frame: window.rootVisual.RootFrame
                x: window.rootVisual.LeftColumnWidth
                y: window.rootVisual.TitleBarRowHeight
                width: parent.width - x
                height: parent.height - y
                clip: true
            }
        }

        Item {
            objectName: "PopupLayer"
            visible: window.popups.Popup.IsOpen
            y: window.popups.Popup.VerticalOffset
            width: parent.width
            height: parent.height - y
            MouseArea { anchors.fill: parent }
            FrameView {
                anchors.fill: parent
                frame: window.popups.Frame
            }
        }

        Loader {
            objectName: "CustomTitleBar"
            active: window.titleBar !== null
            width: parent.width
            sourceComponent: CustomTitleBar {
                titleBar: window.titleBar
            }
        }

        DialogLayer {
            anchors.fill: parent
            host: window.dialogs
        }

        // The mouse's back and forward buttons, wherever the pointer is.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.BackButton | Qt.ForwardButton
            onPressed: function(mouse) {
                mouse.accepted = window.titleBar ? window.titleBar.PointerPressed(mouse.buttons) : false
            }
        }
    }
}
