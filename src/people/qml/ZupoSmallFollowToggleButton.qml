import QtQuick

// The small follow button beside a post's author.
ZupoFollowToggleButton {
    small: true
}
