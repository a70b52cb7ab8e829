import QtQuick
import Zupo.App

// The heart of a double tap: entrance with a move up, a short rest, then it fades away.
ZupoIcon {
    id: heart
    property int tilt: 8
    icon: "liked"
    color: "#ff3b5c"
    width: 96
    height: 96
    rotation: tilt
    scale: 0.2
    opacity: 0

    SequentialAnimation {
        running: true
        ParallelAnimation {
            NumberAnimation { target: heart; property: "scale"; to: 1; duration: 180; easing.type: Easing.OutBack }
            NumberAnimation { target: heart; property: "opacity"; to: 1; duration: 120 }
            NumberAnimation { target: heart; property: "y"; to: heart.y - 30; duration: 400 }
        }
        PauseAnimation { duration: 250 }
        NumberAnimation { target: heart; property: "opacity"; to: 0; duration: 300 }
        ScriptAction { script: heart.destroy() }
    }
}
