import QtQuick
import QtQuick.Controls
import Zupo.App

// One post of the list: thumbnail until it plays, the video while it is the
// active post, caption, counts, the live loop count and the looping indicator.
// A focus scope: when anything in it takes the focus, the list moves the
// focus on to its hidden button.
FocusScope {
    id: root
    required property var item
    required property int index
    property var control
    readonly property bool isActive: control && control.ActiveZupo === item
    readonly property bool wide: control && !control.IsNarrowState
    clip: true

    Component.onCompleted: {
        control.ContainerChanged(root, false)
        control.ItemShown(index) // near the end the next page comes
    }
    Component.onDestruction: if (control) control.ContainerChanged(root, true)

    // The layout state decides where the post and its details go: beside the
    // post (Landscape), over it (Square) or under it (PortraitCrop).
    readonly property bool square: control && control.LayoutState === "Square"
    readonly property bool portrait: control && control.LayoutState === "PortraitCrop"
    // The square video, and the part of it that shows (it is clipped to that).
    readonly property real postSize: control && control.ZupoSize > 0 ? control.ZupoSize : Math.min(width, height)
    readonly property real visibleHeight: control && control.ZupoWrapperSize > 0 ? control.ZupoWrapperSize : postSize
    // Room under the post for the inline caption.
    readonly property real inlineHeight: portrait ? 290 : 0
    // The promoted card stands above the first post in the narrow layouts and
    // pushes it down (the post is cropped by as much); in the wide layout it
    // stands beside it, at the top of the details.
    readonly property bool showsCard: index === 0 && control && control.TimelineInjection !== null
    readonly property real topInset: narrowCard.visible ? narrowCard.height + 16 : 0
    // The post keeps its size where the card leaves room, else it is cropped by as much.
    readonly property real wrapperHeight: Math.max(0, Math.min(visibleHeight, height - topInset - inlineHeight))
    readonly property real blockY: topInset + (control && control.ZupoVerticalAlignment === "Center"
                                   ? Math.max(0, (height - topInset - wrapperHeight - inlineHeight) / 2) : 0)
    // The list's own buttons (grid, full screen) stand at its bottom right:
    // the comments panes end above them.
    readonly property real bottomReserve: control && (control.IsGridEnabled || control.IsFullScreenEnabled) ? 64 : 8
    readonly property bool commentsShown: isActive && control.IsCommentsActivated
    // Opens the author's profile (the name and the avatar of the post).
    component AuthorTap: TapHandler {
        required property var post
        required property var control
        onTapped: control.User_Clicked(post)
    }
    // "Re-posted by …": opens the profile of the one who re-posted it.
    component RezupodByLine: Text {
        required property var item
        required property var control
        objectName: "RezupodBy"
        visible: item !== null && item.IsRezupod
        text: item ? item.RezupodByText : ""
        color: "#aaaaaa"
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.Button
        Accessible.name: text
        activeFocusOnTab: visible
        Accessible.onPressAction: control.RezupodBy_OnTapped()
        Keys.onReturnPressed: control.RezupodBy_OnTapped()
        Keys.onEnterPressed: control.RezupodBy_OnTapped()
        Keys.onSpacePressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { control.RezupodBy_OnTapped(); event.accepted = true } }
        TapHandler { onTapped: parent.control.RezupodBy_OnTapped() }
    }

    // The cards are made for the post that holds one (the first, while there
    // is a card), not for every post.
    KeptLoader {
        id: narrowCard
        wanted: root.showsCard
        visible: root.showsCard && root.control.ShowNarrowStateTimelineInjection
        x: 8
        y: 8
        width: root.width - 16
        sourceComponent: InjectionCard {
            container: "NarrowStateInjectionContainer"
            control: root.control
            compact: true
        }
    }

    Item {
        id: wrapper
        objectName: "ZupoWrapper"
        // A square post beside its details; in the narrow layouts the whole width.
        width: root.wide ? root.visibleHeight : root.width
        height: root.wrapperHeight
        x: root.wide ? Math.max(0, (root.width - width - sidePanel.width) / 2) : 0
        y: root.blockY
        clip: true

        Item {
            id: video
            width: root.postSize
            height: root.postSize
            x: (wrapper.width - width) / 2
            // PortraitCrop keeps the top of the post and crops it from below.
            y: root.portrait ? 0 : (wrapper.height - height) / 2

            // Under the video until its output shows a picture, which covers
            // them whole; hidden then, as software rendering would still draw
            // them under it at every frame.
            readonly property bool covered: root.isActive && root.control && !!root.control.Player
                                            && root.control.Player.IsShowingFrame === true
            Rectangle { anchors.fill: parent; color: "black"; visible: !video.covered }
            Image {
                id: thumbnail
                objectName: "ZupoThumbnail"
                anchors.fill: parent
                visible: !video.covered
                source: root.item ? root.item.ThumbnailUri : ""
                sourceSize.width: 480
                sourceSize.height: 480
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                // The list makes its player once the active post's picture is in.
                readonly property bool settled: root.isActive && status !== Image.Loading
                onSettledChanged: if (settled) root.control.ThumbnailSettled()
            }
            Loader {
                id: videoLoader
                anchors.fill: parent
                // Only the active post holds the player and its output.
                readonly property var player: root.isActive && root.control ? root.control.Player : null
                function follow() {
                    if (player) setSource("PlayerOutput.qml", { player: player })
                    else source = ""
                }
                onPlayerChanged: follow()
                Component.onCompleted: if (player) follow()
            }
        }
        Rectangle {
            objectName: "LoopingButton"
            anchors { right: parent.right; top: parent.top; margins: 12 }
            width: 36; height: 36; radius: 18
            color: "#80000000"
            // "FadeIn" shows it, "FadeOut" hides it; animated when the change asks for it.
            opacity: root.item && root.item.LoopingButtonState === "FadeIn" ? 1 : 0
            Behavior on opacity {
                enabled: root.item ? root.item.HoverTransitions : false
                NumberAnimation { duration: 150 }
            }
            ZupoIcon { anchors.centerIn: parent; icon: "refresh"; color: "#00bf8f" }
        }
        // On a dark disc: the glyph reads on any frame of the video. In the
        // middle of what the details over the post leave of it.
        Rectangle {
            objectName: "AutoPlayButton"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (parent.height - (overlayContainer.visible ? overlayContainer.height : 0) - height) / 2)
            visible: root.isActive && root.item && !root.item.IsPlaying
            width: 72; height: 72; radius: 36
            color: "#a0000000"
            ZupoIcon { anchors.centerIn: parent; anchors.horizontalCenterOffset: 3; icon: "play"; width: 40; height: 40 }
            HoverHandler {
                acceptedDevices: PointerDevice.Mouse
                onHoveredChanged: root.control.SetPointerRegion(root.item, "AutoPlayButton", hovered)
            }
        }
        // The square layout: the post's details lie over its lower edge, with
        // its next button. Made when that layout first shows them (a post in
        // the other layouts never does), kept from then on.
        KeptLoader {
            id: overlayContainer
            // The comments pane takes its place while it is open.
            visible: root.control.OverlayCaptionVisibility && !root.commentsShown
            wanted: root.control.OverlayCaptionVisibility
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            sourceComponent: Rectangle {
                objectName: "OverlayCaptionContainer"
                // Over the post's lower part; the details with their buttons come
                // first. At the list's bottom they end above the list's own buttons.
                readonly property real reserve: wrapper.y + wrapper.height >= root.height - 1 ? root.bottomReserve - 8 : 0
                height: Math.min(wrapper.height, overlayDetails.implicitHeight + 24 + reserve)
                // Dark enough that the grey counts and the green links read over a white frame.
                color: "#d0000000"
                HoverHandler {
                    acceptedDevices: PointerDevice.Mouse
                    onHoveredChanged: root.control.SetPointerRegion(root.item, "OverlayCaptionContainer", hovered)
                }
                Column {
                    id: overlayDetails
                    anchors { left: parent.left; right: nextOverlay.left; top: parent.top; margins: 12 }
                    spacing: 4
                    Row {
                        spacing: 8
                        PostAvatar {
                            objectName: "AuthorAvatar"
                            width: 28
                            height: 28
                            bitmap: root.item ? root.item.AvatarBitmapSource : null
                            anchors.verticalCenter: parent.verticalCenter
                            AuthorTap { post: root.item; control: root.control }
                            Accessible.role: Accessible.Button
                            Accessible.name: root.item ? root.item.UserName : ""
                            activeFocusOnTab: true
                            Accessible.onPressAction: root.control.User_Clicked(root.item)
                            Keys.onReturnPressed: root.control.User_Clicked(root.item)
                            Keys.onEnterPressed: root.control.User_Clicked(root.item)
                            Keys.onSpacePressed: (event) => { event.accepted = true }
                            Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.User_Clicked(root.item); event.accepted = true } }
                        }
                        Text {
                            objectName: "AuthorName"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.item ? root.item.UserName : ""
                            color: "white"
                            font.pixelSize: 16
                            font.bold: true
                            textFormat: Text.PlainText
                            AuthorTap { post: root.item; control: root.control }
                            Accessible.role: Accessible.Button
                            Accessible.name: root.item ? root.item.UserName : ""
                            activeFocusOnTab: true
                            Accessible.onPressAction: root.control.User_Clicked(root.item)
                            Keys.onReturnPressed: root.control.User_Clicked(root.item)
                            Keys.onEnterPressed: root.control.User_Clicked(root.item)
                            Keys.onSpacePressed: (event) => { event.accepted = true }
                            Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.User_Clicked(root.item); event.accepted = true } }
                        }
                        PostMenuButton { control: root.control; anchors.verticalCenter: parent.verticalCenter }
                    }
                    RezupodByLine { item: root.item; control: root.control }
                    Text {
                        id: overlayCaption
                        objectName: "OverlayCaption"
                        width: parent.width
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: "#eeeeee"
                        textFormat: Text.RichText
                        text: root.item ? root.item.RichBodyNarrow[0] : ""
                        onLinkActivated: (link) => root.control.OpenLink(link)
                        HoverHandler {
                            acceptedDevices: PointerDevice.Mouse
                            onHoveredChanged: {
                                root.control.SetPointerRegion(root.item, "OverlayCaption", hovered)
                                if (hovered) root.control.OverlayCaptionPointerEntered(root.item, true)
                                else root.control.OverlayCaptionPointerExited(root.item, true)
                            }
                        }
                    }
                    Text {
                        objectName: "OverlayCounts"
                        color: "#bbbbbb"
                        textFormat: Text.PlainText
                        text: root.item ? root.item.LoopText + root.item.LoopLabelText : ""
                    }
                    PostActions {
                        width: parent.width
                        item: root.item
                        control: root.control
                    }
                }
                Rectangle {
                    id: nextOverlay
                    objectName: "NextZupoButtonOverlay"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 8 }
                    width: 36; height: 36; radius: 18
                    visible: root.item && root.item.IsNextButtonEnabled
                    color: root.item && root.item.NextOverlayButtonState === "PointerOver" ? "#00bf8f" : "#60ffffff"
                    ZupoIcon { anchors.centerIn: parent; icon: "next"; color: Theme.textOn(nextOverlay.color) }
                    HoverHandler {
                        acceptedDevices: PointerDevice.Mouse
                        onHoveredChanged: root.control.SetPointerRegion(root.item, "NextZupoButtonOverlay", hovered)
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Next")
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.control.Next()
                    Keys.onReturnPressed: root.control.Next()
                    // Space acts on its release, as a button does: the window's keys take that
                    // release first where Space is theirs (it pauses the feed), and then the
                    // button stays still.
                    Keys.onSpacePressed: (event) => { event.accepted = true }
                    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.Next(); event.accepted = true } }
                    TapHandler { onTapped: if (root.isActive) root.control.Next() }
                }
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: root.item && root.item.IsPlaying ? qsTr("Pause") : qsTr("Play")
        activeFocusOnTab: true
        Accessible.onPressAction: if (root.isActive) root.control.PlayerTapped(root.item)
        Keys.onReturnPressed: if (root.isActive) root.control.PlayerTapped(root.item)
        Keys.onEnterPressed: if (root.isActive) root.control.PlayerTapped(root.item)
        Keys.onSpacePressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { if (root.isActive) root.control.PlayerTapped(root.item); event.accepted = true } }
        TapHandler {
            id: tapHandler
            onSingleTapped: if (root.isActive) root.control.PlayerTapped(root.item)
            onDoubleTapped: (point) => root.control.DoubleTapped(point.position.x + wrapper.x, point.position.y + wrapper.y)
            onLongPressed: root.control.PressAndHold(tapHandler.point.device.type === PointerDevice.Mouse)
        }
        HoverHandler {
            acceptedDevices: PointerDevice.Mouse
            onHoveredChanged: {
                root.control.SetPointerRegion(root.item, "ZupoWrapper", hovered)
                if (hovered) root.control.GridPointerEntered(root.item, true)
                else root.control.GridPointerExited(root.item, true)
            }
        }
    }

    // The details: beside the post (Landscape) or under it (PortraitCrop, the
    // inline caption); the square layout shows them over the post instead.
    // Made when a layout other than the square one first shows them, kept from then on.
    KeptLoader {
        id: sidePanel
        // Under the post the comments pane takes its place while it is open.
        visible: !root.square && (root.wide || !root.commentsShown)
        wanted: !root.square
        // Beside the post, never beyond the list's right edge.
        width: root.wide ? Math.max(0, Math.min(420, root.width - wrapper.width - 32)) : root.width - 24
        x: root.wide ? wrapper.x + wrapper.width + 16 : 12
        y: root.wide ? wrapper.y + 16 : wrapper.y + wrapper.height + 8
        sourceComponent: Column {
            spacing: 8

            KeptLoader {
                wanted: root.showsCard
                // the comments pane takes the column's lower part while it is open
                visible: root.wide && root.showsCard && root.control.ShowWideStateTimelineInjection && !root.commentsShown
                width: parent.width
                sourceComponent: InjectionCard {
                    container: "WidestateInjectionContainer"
                    control: root.control
                }
            }
            Row {
                spacing: 10
                width: parent.width
                PostAvatar {
                    objectName: "AuthorAvatar"
                    bitmap: root.item ? root.item.AvatarBitmapSource : null
                    anchors.verticalCenter: parent.verticalCenter
                    AuthorTap { post: root.item; control: root.control }
                    Accessible.role: Accessible.Button
                    Accessible.name: root.item ? root.item.UserName : ""
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.control.User_Clicked(root.item)
                    Keys.onReturnPressed: root.control.User_Clicked(root.item)
                    Keys.onEnterPressed: root.control.User_Clicked(root.item)
                    Keys.onSpacePressed: (event) => { event.accepted = true }
                    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.User_Clicked(root.item); event.accepted = true } }
                }
                Text {
                    id: authorName
                    objectName: "AuthorName"
                    anchors.verticalCenter: parent.verticalCenter
                    // A long name gives way to the menu button.
                    width: Math.min(implicitWidth, parent.width - 36 - 10 - sideMenu.width - 10)
                    elide: Text.ElideRight
                    text: root.item ? root.item.UserName : ""
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    textFormat: Text.PlainText
                    AuthorTap { post: root.item; control: root.control }
                    Accessible.role: Accessible.Button
                    Accessible.name: root.item ? root.item.UserName : ""
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.control.User_Clicked(root.item)
                    Keys.onReturnPressed: root.control.User_Clicked(root.item)
                    Keys.onEnterPressed: root.control.User_Clicked(root.item)
                    Keys.onSpacePressed: (event) => { event.accepted = true }
                    Keys.onReleased: (event) => { if (event.key === Qt.Key_Space && !event.isAutoRepeat) { root.control.User_Clicked(root.item); event.accepted = true } }
                }
                PostMenuButton { id: sideMenu; control: root.control; anchors.verticalCenter: parent.verticalCenter }
            }
            RezupodByLine { item: root.item; control: root.control; width: parent.width }
            Text {
                objectName: "CaptionSection"
                width: parent.width
                // In the square layout the caption is drawn over the post instead.
                visible: !root.control.OverlayCaptionVisibility
                // The active post's caption fades in; it fades out as the list moves on.
                opacity: root.isActive && root.control.CaptionSectionState === "FadeIn" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                wrapMode: Text.Wrap
                color: "#eeeeee"
                textFormat: Text.RichText
                readonly property var body: root.item ? (root.wide ? root.item.RichBodyWide : root.item.RichBodyNarrow) : ["", false]
                text: body[0]
                maximumLineCount: root.wide ? 12 : 3
                elide: body[1] ? Text.ElideRight : Text.ElideNone
                onLinkActivated: (link) => root.control.OpenLink(link)
            }
            Row {
                spacing: 6
                Text {
                    objectName: "LoopCount"
                    text: root.item ? root.item.LoopText : ""
                    color: "#00bf8f"
                    font.pixelSize: 20
                    font.bold: true
                }
                Text { text: root.item ? root.item.LoopLabelText : ""; color: "#00bf8f"; font.pixelSize: 20 }
            }
            PostActions {
                width: parent.width
                item: root.item
                control: root.control
            }
            Row {
                visible: root.item && root.item.HasMusic
                spacing: 4
                ZupoIcon { icon: "music"; color: "#bbbbbb"; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: root.item ? root.item.MusicDisplayString : ""
                    color: "#bbbbbb"
                    textFormat: Text.PlainText
                }
            }
            Text {
                text: root.item ? root.item.CreatedText : ""
                color: "#888888"
                textFormat: Text.PlainText
            }
        }
    }

    // One strip: the glyphs of the two buttons meet in its middle. Over the
    // post at its right edge, where the hover shows them (the details beside
    // or under the post keep their room); the square layout has the next
    // button in the caption over the post instead.
    Column {
        id: strip
        visible: !root.square
        spacing: 0
        x: wrapper.x + wrapper.width - width - 12
        y: wrapper.y + Math.max(0, (wrapper.height - height) / 2)
        Button {
            objectName: "PreviousZupoButton"
            width: 56
            text: qsTr("Previous")
            display: AbstractButton.IconOnly
            icon.source: "qrc:/icons/ui/up.png"
            icon.color: palette.buttonText
            // The small form on a small post; the glyph keeps its distance from the top.
            height: root.item && root.item.PreviousButtonSmall ? 48 : 96
            topPadding: root.item ? root.item.PreviousButtonContentMargin : 45
            bottomPadding: 0
            Accessible.name: qsTr("Previous")
            enabled: root.item && root.item.IsPreviousButtonEnabled
            highlighted: hovered || (root.item && root.item.PreviousButtonState === "PointerOver")
            onHoveredChanged: root.control.SetPointerRegion(root.item, "PreviousZupoButton", hovered)
            onClicked: if (root.isActive) root.control.Previous()
        }
        Button {
            objectName: "NextZupoButton"
            width: 56
            text: qsTr("Next")
            display: AbstractButton.IconOnly
            icon.source: "qrc:/icons/ui/down.png"
            icon.color: palette.buttonText
            // ... and from the bottom.
            height: root.item && root.item.NextButtonSmall ? 48 : 96
            topPadding: 0
            bottomPadding: root.item ? root.item.NextButtonContentMargin : 45
            Accessible.name: qsTr("Next")
            enabled: root.item && root.item.IsNextButtonEnabled
            highlighted: hovered || (root.item && root.item.NextButtonState === "PointerOver")
            onHoveredChanged: root.control.SetPointerRegion(root.item, "NextZupoButton", hovered)
            onClicked: if (root.isActive) root.control.Next()
        }
    }

    // The comments of the active post: beside it in the wide layout, under it
    // (or over its caption in the square layout) in the narrow ones.
    Loader {
        objectName: "WideCommentsLoader"
        // built between frames: a post becomes active without waiting for its comments
        asynchronous: true
        // By its file, so a launch does not load the pane's types for posts that open none.
        readonly property bool open: root.isActive && root.control.IsListMode && root.wide
        function follow() {
            if (open) setSource("CommentsPane.qml", { control: root.control, narrow: false })
            else source = ""
        }
        onOpenChanged: follow()
        Component.onCompleted: if (open) follow()
        x: sidePanel.x
        width: sidePanel.width
        // In the column under the details (at most CommentsMaxHeight), above the list's own buttons.
        readonly property real paneBottom: root.height - root.bottomReserve
        y: Math.max(sidePanel.y + sidePanel.height + 8, paneBottom - root.control.CommentsMaxHeight)
        height: Math.max(0, paneBottom - y)
        z: 3
    }
    Loader {
        objectName: "NarrowCommentsLoader"
        asynchronous: true
        readonly property bool open: root.isActive && root.control.IsListMode && !root.wide
        function follow() {
            if (open) setSource("CommentsPane.qml", { control: root.control, narrow: true })
            else source = ""
        }
        onOpenChanged: follow()
        Component.onCompleted: if (open) follow()
        x: 0
        width: root.width
        readonly property real wanted: Math.max(160, root.control.NarrowCommentHeight)
        readonly property real paneBottom: Math.min(root.square ? wrapper.y + wrapper.height : root.height,
                                                    root.height - root.bottomReserve)
        y: root.square ? Math.max(0, paneBottom - wanted) : Math.min(wrapper.y + wrapper.height, paneBottom)
        height: Math.max(0, Math.min(wanted, paneBottom - y))
        z: 3
    }
}
