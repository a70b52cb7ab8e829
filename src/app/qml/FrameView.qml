import QtQuick

// Shows the page a frame holds: loads the page's view and hands it the page.
// The page's view takes the focus with the frame view.
FocusScope {
    id: root
    property var frame: null
    readonly property var content: root.frame ? root.frame.Content : null

    function reload() {
        if (!root.content || root.frame.ContentView.toString() === "") {
            loader.source = ""
            return
        }
        loader.setSource(root.frame.ContentView, { "page": root.content })
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
    }
    onContentChanged: reload()
    Component.onCompleted: reload()
}
