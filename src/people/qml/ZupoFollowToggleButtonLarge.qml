import QtQuick

// The large follow button of a profile header: filled faces.
ZupoFollowToggleButton {
    large: true
}
