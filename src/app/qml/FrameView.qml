import QtQuick

// Shows the page a frame holds: loads the page's view and hands it the page.
Item {
    id: root
    property var frame: null

    function reload() {
        if (!root.frame || !root.frame.Content || root.frame.ContentView.toString() === "") {
            loader.source = ""
            return
        }
        loader.setSource(root.frame.ContentView, { "page": root.frame.Content })
    }

    Loader {
        id: loader
        anchors.fill: parent
    }
    Connections {
        target: root.frame
        ignoreUnknownSignals: true
        function onContentChanged() { root.reload() }
    }
    onFrameChanged: reload()
    Component.onCompleted: reload()
}
