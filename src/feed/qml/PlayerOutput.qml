import QtQuick
import QtMultimedia

// A player's picture, cropped to fill its place, handed to the player once
// made. A file of its own, loaded by its URL: the multimedia QML module then
// loads with the first video shown, not with the list under the first post.
VideoOutput {
    id: output
    required property var player
    fillMode: VideoOutput.PreserveAspectCrop
    Component.onCompleted: {
        if (typeof output.player.SetVideoOutput === "function")
            output.player.SetVideoOutput(output)
    }
}
