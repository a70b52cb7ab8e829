import QtQuick

// A loader that makes its item the first time it is wanted and keeps it from
// then on: parts a page seldom shows are made only where one is shown, and
// flipping back and forth (a resize across layouts) does not remake them.
Loader {
    property bool wanted: false
    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true
}
