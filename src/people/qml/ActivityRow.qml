import QtQuick

// A row of the activity list, the base of each kind's face: the selection's
// shade behind the face, and a tap, Enter or Space that opens the row's
// target (the list passes it to the page). Each kind is its own delegate, so
// a row is built straight from its compiled type.
Item {
    id: row
    objectName: "ActivityRow"
    required property var item
    required property int index
    // a header is never shown as selected
    property bool selectable: true
    width: ListView.view ? ListView.view.width : 0
    height: implicitHeight

    function open() {
        if (row.ListView.view) row.ListView.view.rowTapped(row.item)
    }

    Rectangle {
        anchors.fill: parent
        color: row.selectable && row.ListView.isCurrentItem ? "#1E1E1E" : "transparent"
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("Open activity")
    activeFocusOnTab: true
    Accessible.onPressAction: row.open()
    Keys.onReturnPressed: row.open()
    Keys.onSpacePressed: row.open()
    TapHandler { onTapped: row.open() }
}
