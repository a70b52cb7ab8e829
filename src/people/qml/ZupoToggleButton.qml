import QtQuick
import QtQuick.Controls

// A button that shows one of seven visuals chosen by its state (the like,
// re-post and follow buttons). The visuals are components set by the host;
// an Off toggle with a hover visual shows it while the pointer is over it.
Button {
    id: root
    // ZupoToggleButtonState: Off 0, On 1, Disabled 2, NotFollowing 3, Following 4, FollowRequested 5, Hover 6
    property int state: 0
    property Component offVisual
    property Component onVisual
    property Component disabledVisual
    property Component notFollowingVisual
    property Component followingVisual
    property Component followRequestedVisual
    property Component hoverVisual
    // The visual of the last state in the table; a value outside it keeps the previous one.
    property Component activeVisual: offVisual

    function visualFor(s) {
        switch (s) {
        case 0: return offVisual
        case 1: return onVisual
        case 2: return disabledVisual
        case 3: return notFollowingVisual
        case 4: return followingVisual
        case 5: return followRequestedVisual
        case 6: return hoverVisual
        }
        return undefined
    }
    onStateChanged: {
        const v = visualFor(state)
        if (v !== undefined) activeVisual = v
    }

    background: null
    contentItem: Loader {
        objectName: "ContentControl"
        sourceComponent: root.activeVisual
        HoverHandler {
            onHoveredChanged: {
                if (hovered && root.hoverVisual && root.state === 0) root.state = 6
                else if (!hovered && root.state === 6) root.state = 0
            }
        }
    }
}
