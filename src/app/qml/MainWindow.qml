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
    // One palette for every control of the window (the share window too):
    // the style's light-theme defaults would draw dark text on the dark pages.
    readonly property var themeColors: view.Palette
    palette.window: themeColors["window"]
    palette.windowText: themeColors["windowText"]
    palette.base: themeColors["base"]
    palette.alternateBase: themeColors["alternateBase"]
    palette.text: themeColors["text"]
    palette.button: themeColors["button"]
    palette.buttonText: themeColors["buttonText"]
    palette.brightText: themeColors["brightText"]
    palette.highlight: themeColors["highlight"]
    palette.highlightedText: themeColors["highlightedText"]
    palette.link: themeColors["link"]
    palette.linkVisited: themeColors["linkVisited"]
    palette.placeholderText: themeColors["placeholderText"]
    palette.toolTipBase: themeColors["toolTipBase"]
    palette.toolTipText: themeColors["toolTipText"]
    palette.light: themeColors["light"]
    palette.midlight: themeColors["midlight"]
    palette.mid: themeColors["mid"]
    palette.dark: themeColors["dark"]
    palette.shadow: themeColors["shadow"]
    palette.disabled.text: themeColors["disabled.text"]
    palette.disabled.windowText: themeColors["disabled.windowText"]
    palette.disabled.buttonText: themeColors["disabled.buttonText"]
    palette.disabled.brightText: themeColors["disabled.brightText"]

    function focusIsTextInput() {
        var item = window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    // Keys the page leaves unhandled come up to here (the title bar's).
    FocusScope {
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
            event.accepted = window.titleBar.KeyUp(event.key, event.modifiers, window.focusIsTextInput(),
                                                   event.isAutoRepeat)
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
                focus: true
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
            MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses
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

        Loader {
            objectName: "MemoryCounter"
            active: window.view.MemoryCounter !== null
            anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
            sourceComponent: InstanceCountPopupControl {
                control: window.view.MemoryCounter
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

        // Without a system frame the window's edges and corners resize it.
        Item {
            id: resizeEdges
            objectName: "ResizeEdges"
            readonly property int grip: 5
            anchors.fill: parent
            visible: window.view.Window.ExtendsViewIntoTitleBar && !window.view.Window.IsMaximized
                     && !window.view.Window.IsFullScreen
            Repeater {
                model: [
                    { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
                    { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
                    { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
                    { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
                    { edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor },
                    { edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor },
                    { edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor },
                    { edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor }
                ]
                delegate: MouseArea {
                    required property var modelData
                    Accessible.ignored: true // the window's frame, not its content
                    readonly property bool atLeft: modelData.edges & Qt.LeftEdge
                    readonly property bool atRight: modelData.edges & Qt.RightEdge
                    readonly property bool atTop: modelData.edges & Qt.TopEdge
                    readonly property bool atBottom: modelData.edges & Qt.BottomEdge
                    readonly property int g: resizeEdges.grip
                    x: atRight ? resizeEdges.width - g : 0
                    y: atBottom ? resizeEdges.height - g : 0
                    width: atLeft || atRight ? g : resizeEdges.width
                    height: atTop || atBottom ? g : resizeEdges.height
                    cursorShape: modelData.cursor
                    onPressed: window.view.Window.StartSystemResize(modelData.edges)
                }
            }
        }
    }
}
