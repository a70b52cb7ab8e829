import QtQuick
import QtMultimedia

// A player's picture: the player is handed this output when it exists.
VideoOutput {
    id: output
    required property var player
    fillMode: VideoOutput.PreserveAspectCrop
    Component.onCompleted: {
        if (output.player && typeof output.player.SetVideoOutput === "function") output.player.SetVideoOutput(output)
    }
}
