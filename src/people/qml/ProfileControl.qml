import QtQuick
import QtQuick.Controls
import Zupo.App
import Zupo.Feed

// A user's profile: the header over four tabs (posts and likes as grids,
// followers and followings as user lists). The header collapses as the shown
// tab's list scrolls: every part of it binds to the control's collapse of
// that list's position.
Item {
    id: root
    objectName: "ProfileControlRoot"
    required property var control
    readonly property var user: control.User
    readonly property var thumbnails: control.ActiveThumbnails
    readonly property real windowWidth: Window.width
    onWindowWidthChanged: root.control.Current_SizeChanged(windowWidth)
    Component.onCompleted: root.control.Current_SizeChanged(windowWidth)

    // The list the header follows, chosen at each tab change.
    readonly property Flickable collapseFlickable: control.CollapseSource === 0 ? grid
        : control.CollapseSource === 2 ? (followersLoader.item ? followersLoader.item.listView : null)
        : control.CollapseSource === 3 ? (followingLoader.item ? followingLoader.item.listView : null) : null
    // how far the list has moved up from where it starts (below the header)
    readonly property real collapseScroll: collapseFlickable
        ? collapseFlickable.contentY - collapseFlickable.originY + collapseFlickable.topMargin : 0
    readonly property var collapse: control.Collapse(collapseScroll, control.CollapseOffset)
    readonly property real headerHeight: bioArea.height

    readonly property var hostWindow: Window.window
    Connections {
        target: root.hostWindow
        function onActiveChanged() { root.control.WindowLostFocus(!root.hostWindow.active) }
    }

    // ---- the grids
    GridView {
        id: grid
        objectName: "ZupoThumbnailsGridView"
        anchors.fill: parent
        visible: root.control.IsThumbnailsShowing && root.thumbnails !== null
        clip: true
        topMargin: root.control.GridViewPadding.Top
        leftMargin: root.control.GridViewPadding.Left
        cellWidth: root.control.FullTileSize
        cellHeight: root.control.FullTileSize
        reuseItems: true
        cacheBuffer: root.control.FullTileSize * 2
        boundsBehavior: Flickable.StopAtBounds
        model: root.thumbnails ? root.thumbnails.Zupos : null
        delegate: ProfileThumbnailTile {
            width: grid.cellWidth
            height: grid.cellHeight
            control: root.control
        }
        ScrollBar.vertical: ScrollBar {}
        readonly property real offset: contentY - originY + topMargin
        // The header's height is the top margin. When it changes (the user's
        // bio arrives, the suggestions open) a grid resting at its top stays
        // there, below the header, instead of sliding under it, which would
        // read as a collapse. A scrolled grid is left where the view puts it.
        property real placedTopMargin: 0
        function restAtTop() {
            grid.contentY = grid.originY - grid.topMargin
            // the view's clamping on the way may have reported another offset
            root.control.OnViewChanged(grid.offset)
        }
        onTopMarginChanged: {
            const atRest = contentY - originY + placedTopMargin <= 0
            placedTopMargin = topMargin
            // later: after the view's own repositioning, and outside the
            // bindings that read the margin
            if (atRest) Qt.callLater(grid.restAtTop)
        }
        onMovingChanged: moving ? root.control.OnViewChanging() : root.control.OnViewChanged(offset)
        onContentYChanged: {
            if (!moving) root.control.OnViewChanged(offset)
            if (atYEnd && count > 0 && root.thumbnails && root.thumbnails.Zupos.HasMoreItems)
                root.thumbnails.Zupos.LoadMoreItemsAsync(0)
        }
        readonly property real scrollTarget: root.control.GridScrollTarget
        onScrollTargetChanged: Qt.callLater(grid.applyScroll)
        onCountChanged: if (root.control.GridScrollTarget >= 0) Qt.callLater(grid.applyScroll)
        function applyScroll() {
            const target = root.control.GridScrollTarget
            if (target < 0) return
            grid.contentY = grid.originY - grid.topMargin
                + Math.min(target, Math.max(0, grid.contentHeight + grid.topMargin - grid.height))
            root.control.GridScrollApplied()
        }
    }
    // The empty grid.
    Column {
        objectName: "EmptyGrid"
        visible: root.control.IsThumbnailsShowing && root.thumbnails !== null && root.thumbnails.IsEmpty
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: root.headerHeight + 40 }
        spacing: 12
        Text {
            objectName: "EmptyGridText"
            width: parent.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.thumbnails ? root.thumbnails.EmptyText : ""
            color: "#9A9A9A"
            font.pixelSize: 16
            textFormat: Text.PlainText
        }
    }

    // ---- the user lists (made when their tab is first shown)
    Loader {
        id: followersLoader
        objectName: "FollowersList"
        anchors.fill: parent
        active: root.control.IsFollowersGridShowing || item !== null
        visible: root.control.IsFollowersGridShowing
        sourceComponent: ZupoUserListControl {
            control: root.control.FollowersList
            listView.topMargin: root.headerHeight
        }
    }
    Loader {
        id: followingLoader
        objectName: "FollowingList"
        anchors.fill: parent
        active: root.control.IsFollowingGridShowing || item !== null
        visible: root.control.IsFollowingGridShowing
        sourceComponent: ZupoUserListControl {
            control: root.control.FollowingList
            listView.topMargin: root.headerHeight
        }
    }

    // ---- panels
    Text {
        objectName: "ProtectedAccountGrid"
        visible: root.control.IsProtectedAccountGridShowing
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: root.headerHeight + 40; margins: 20 }
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("This account is private. Follow to see its posts.")
        color: "#9A9A9A"
        font.pixelSize: 16
    }
    MessageHost {
        objectName: "ErrorPanel"
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: root.headerHeight + 20 }
        height: 120
        template: root.control.IsConnectivityErrorGridVisible ? "ConnectivityErrorTemplate"
            : root.control.IsGeneralErrorGridVisible ? "GeneralErrorTemplate" : ""
        retryable: true
        onRetry: root.control.Retry_Click()
    }
    BusyIndicator {
        objectName: "ProfileBusyRing"
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: root.headerHeight + 60 }
        running: root.control.IsRetrying
        visible: running
    }

    // ---- the header
    Rectangle {
        // the header's background, as tall as what is left of it
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Math.max(0, bioArea.height + root.collapse.RowsOffsetY)
        color: "#101010"
    }
    Column {
        id: bioArea
        objectName: "BioArea"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        topPadding: 16
        onHeightChanged: root.control.BioArea_OnSizeChanged(height, descriptionGrid.height)
        Component.onCompleted: root.control.BioArea_OnSizeChanged(height, descriptionGrid.height)

        Item {
            width: parent.width
            height: 96
            Item {
                id: avatar
                objectName: "ProfileAvatarGrid"
                x: 16
                width: 88
                height: 88
                transformOrigin: Item.TopLeft
                scale: root.collapse.AvatarScale
                PostAvatar {
                    anchors.fill: parent
                    bitmap: root.user ? root.user.AvatarBitmapSource : null
                }
                Accessible.role: Accessible.Button
                Accessible.name: root.user ? root.user.Username : ""
                activeFocusOnTab: true
                Accessible.onPressAction: root.control.NavigateToProfile_Tapped()
                Keys.onReturnPressed: root.control.NavigateToProfile_Tapped()
                Keys.onSpacePressed: root.control.NavigateToProfile_Tapped()
                TapHandler { onTapped: root.control.NavigateToProfile_Tapped() }
            }
            Column {
                anchors { left: avatar.right; leftMargin: 16; right: dropdown.left; rightMargin: 8; verticalCenter: avatar.verticalCenter }
                spacing: 4
                Text {
                    objectName: "ProfileName"
                    width: parent.width
                    text: root.user ? root.user.Username : ""
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Button
                    Accessible.name: root.user ? root.user.Username : ""
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.control.NavigateToProfile_Tapped()
                    Keys.onReturnPressed: root.control.NavigateToProfile_Tapped()
                    Keys.onSpacePressed: root.control.NavigateToProfile_Tapped()
                    TapHandler { onTapped: root.control.NavigateToProfile_Tapped() }
                }
                // The user's Kwazo screen name, a link to their Kwazo profile.
                Text {
                    objectName: "ProfileKwazoName"
                    visible: root.user !== null && root.user.IsKwazoDisplayed
                    width: Math.min(implicitWidth, parent.width)
                    text: root.user ? root.user.KwazoDisplayScreenname : ""
                    color: "#9A9A9A"
                    font.pixelSize: 14
                    font.underline: kwazoHover.hovered
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    HoverHandler { id: kwazoHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: root.user.KwazoDisplay_Click() }
                }
                Text {
                    objectName: "ProfileLoops"
                    width: parent.width
                    text: root.user ? root.user.RichLoopsAndCountText : ""
                    color: "#9A9A9A"
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
            IconButton {
                id: dropdown
                objectName: "Settings"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: avatar.verticalCenter }
                visible: root.user !== null
                iconName: root.control.IsCurrentUser ? "settings" : "more"
                text: root.control.IsCurrentUser ? qsTr("Settings") : qsTr("More")
                onClicked: {
                    const at = dropdown.mapToItem(null, 0, dropdown.height)
                    root.control.DropdownMenu_Click(at.x, at.y)
                }
            }
        }
        // The bio block: clipped from below as it collapses, and allowed to
        // draw 30 above its bounds while its texts rise.
        Item {
            id: descriptionClip
            width: parent.width
            height: descriptionGrid.height
            Item {
                anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: -30 }
                height: Math.max(0, descriptionGrid.height + 30 - root.collapse.ClipBottomInset)
                clip: true
                Column {
                    id: descriptionGrid
                    objectName: "ProfileDescriptionGrid"
                    y: 30
                    width: parent.width
                    topPadding: 8
                    bottomPadding: 8
                    Text {
                        objectName: "ProfileDescriptionTextBlock"
                        x: 16
                        width: parent.width - 32
                        visible: text !== ""
                        text: root.user ? root.user.Description : ""
                        color: "white"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        opacity: root.collapse.TextOpacity
                        transform: Translate { y: root.collapse.TextOffsetY }
                    }
                    Text {
                        objectName: "ProfileLocationTextBlock"
                        x: 16
                        width: parent.width - 32
                        visible: text !== ""
                        text: root.user ? root.user.Location : ""
                        color: "#9A9A9A"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        opacity: root.collapse.TextOpacity
                        transform: Translate { y: root.collapse.TextOffsetY }
                    }
                    onHeightChanged: root.control.BioArea_OnSizeChanged(bioArea.height, height)
                }
            }
        }
        // The rows under the bio move up as it collapses.
        Column {
            id: rows
            width: parent.width
            spacing: 8
            transform: Translate { y: root.collapse.RowsOffsetY }
            Row {
                id: actionsGrid
                objectName: "ActionsGrid"
                x: 16
                spacing: 8
                visible: root.user !== null && !root.control.IsCurrentUser
                ZupoFollowToggleButton {
                    objectName: "LargeFollowButton"
                    visible: root.control.LargeFollowButtonVisibility && followState !== 0
                    user: root.user
                    large: true
                }
                ZupoFollowToggleButton {
                    objectName: "SmallFollowButton"
                    visible: root.control.SmallFollowButtonVisibility && followState !== 0
                    user: root.user
                }
                ZupoBlockButton {
                    objectName: root.control.LargeBlockButtonVisibility ? "LargeBlockedButton" : "SmallBlockedButton"
                    visible: root.user !== null && root.user.Blocking
                    implicitWidth: root.control.LargeBlockButtonVisibility ? 140 : 96
                    onTapped: {
                        const at = mapToItem(null, 0, height)
                        root.control.DropdownMenu_Click(at.x, at.y)
                    }
                }
            }
            Row {
                id: followRequestGrid
                objectName: "FollowRequestGrid"
                x: 16
                spacing: 8
                visible: root.user !== null && root.user.FollowApprovalPending
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("wants to follow you")
                    color: "white"
                    font.pixelSize: 14
                }
                Button { objectName: "AcceptFollow"; text: qsTr("Accept"); onClicked: root.control.AcceptFollow_Clicked() }
                Button { objectName: "RejectFollow"; text: qsTr("Decline"); onClicked: root.control.RejectFollow_Clicked() }
            }
            ListView {
                id: suggestedUsersGrid
                objectName: "SuggestedUsersGridView"
                x: 16
                width: parent.width - 32
                height: visible ? 120 : 0
                visible: root.control.IsSuggestedUsersShowing
                orientation: ListView.Horizontal
                spacing: 12
                model: root.control.SuggestedUsers
                delegate: Item {
                    id: suggestion
                    objectName: "SuggestedUsersListViewItem"
                    required property var modelData
                    width: 110
                    height: 120
                    Item {
                        id: suggestedAvatar
                        objectName: "AvatarContainer"
                        property var fill: null
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 56
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "#333333"
                            RoundImage {
                                anchors.fill: parent
                                asynchronous: true
                                source: suggestedAvatar.fill ? suggestedAvatar.fill.Source : ""
                                onStatusChanged: {
                                    if (!suggestedAvatar.fill) return
                                    if (status === Image.Ready) suggestedAvatar.fill.BitmapOnImageOpened()
                                    else if (status === Image.Error) suggestedAvatar.fill.BitmapOnImageFailed()
                                }
                            }
                        }
                        Component.onCompleted: root.control.SuggestedUserContainerChanging(suggestedAvatar, suggestion.modelData, false)
                        Accessible.role: Accessible.Button
                        Accessible.name: suggestion.modelData && suggestion.modelData.Username ? suggestion.modelData.Username : ""
                        activeFocusOnTab: true
                        Accessible.onPressAction: root.control.SuggestedUser_Clicked(suggestion.modelData)
                        Keys.onReturnPressed: root.control.SuggestedUser_Clicked(suggestion.modelData)
                        Keys.onSpacePressed: root.control.SuggestedUser_Clicked(suggestion.modelData)
                        TapHandler { onTapped: root.control.SuggestedUser_Clicked(suggestion.modelData) }
                    }
                    Text {
                        anchors { top: suggestedAvatar.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: suggestion.modelData ? suggestion.modelData.Username : ""
                        color: "white"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Button {
                        objectName: "SuggestedFollowButton"
                        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                        text: qsTr("Follow")
                        onClicked: root.control.SuggestedUser_FollowButton_Clicked(suggestion.modelData)
                    }
                }
            }
            // The tab strip.
            Item {
                id: navTabs
                objectName: "NavTabs"
                width: parent.width
                // The sort button stands beside the tabs where they leave it
                // room, else under their right end: it never lies over a tab.
                readonly property bool filterBeside: !filter.visible
                    || 8 + tabRow.width + Math.max(0, root.control.NavTabMargin.Right - 31) + filter.width + 16 <= width
                height: filterBeside ? 56 : 56 + filter.height + 4
                visible: root.control.AreNavTabsVisible
                Row {
                    id: tabRow
                    anchors { left: parent.left; leftMargin: 8; top: parent.top }
                    BlankHoverButton {
                        objectName: "PostsTab"
                        glyph: root.user ? root.user.RichPostCount : ""
                        text: root.user ? root.user.RichPostText : ""
                        isPressedIn: root.control.IsPostsChecked
                        onClicked: root.control.Posts_Click()
                    }
                    BlankHoverButton {
                        objectName: "LikesTab"
                        glyph: root.user ? root.user.RichLikesCount : ""
                        text: root.user ? root.user.RichLikesText : ""
                        isPressedIn: root.control.IsLikesChecked
                        onClicked: root.control.Likes_Click()
                    }
                    BlankHoverButton {
                        objectName: "FollowersTab"
                        glyph: root.user ? root.user.RichFollowersCount : ""
                        text: root.control.FollowersLabel
                        isPressedIn: root.control.IsFollowersChecked
                        onClicked: root.control.Follower_Click()
                    }
                    BlankHoverButton {
                        objectName: "FollowingTab"
                        glyph: root.user ? root.user.RichFollowingCount : ""
                        text: root.control.FollowingLabel
                        isPressedIn: root.control.IsFollowingChecked
                        onClicked: root.control.Following_Click()
                    }
                }
                IconButton {
                    id: filter
                    objectName: root.control.CurrentTab === 1 ? "LikeFilterButton" : "PostFilterButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: navTabs.filterBeside ? (56 - height) / 2 : 56
                    visible: root.control.CurrentTab <= 1 && root.thumbnails !== null
                    iconName: "sort"
                    text: qsTr("Sort")
                    onClicked: (root.control.CurrentTab === 1 ? likesSortMenu : postsSortMenu).popup(filter, 0, filter.height)
                }
            }
        }
    }

    // ---- menus (the control names the one to open)
    function menuNamed(name) {
        switch (name) {
        case "MeThumbnailMyZupoContextMenu": return myZupoMenu
        case "MeThumbnailOtherZupoContextMenu": return otherZupoMenu
        case "MeThumbnailLikeContextMenu": return likeMenu
        case "OtherThumbnailContextMenu": return otherThumbnailMenu
        case "UnblockedUserFlyout": return unblockedUserMenu
        case "BlockedUserFlyout": return blockedUserMenu
        case "LoggedOutUserFlyout": return loggedOutUserMenu
        }
        return null
    }
    Connections {
        target: root.control
        function onContextMenuRequested(menu, x, y) {
            const m = root.menuNamed(menu)
            if (!m) return
            const at = root.mapFromItem(null, x, y)
            m.popup(root, at.x, at.y)
        }
        function onUploadMenuRequested(item, x, y) {
            uploadMenu.tile = item
            const at = root.mapFromItem(null, x, y)
            uploadMenu.popup(root, at.x, at.y)
        }
    }
    Menu {
        id: myZupoMenu
        objectName: "MeThumbnailMyZupoContextMenu"
        MenuItem { objectName: "ShareMenuItem"; text: qsTr("Share"); onTriggered: root.control.Share_MenuItemClicked() }
        MenuItem { objectName: "CopyLinkMenuItem"; text: qsTr("Copy link"); onTriggered: root.control.CopyLink_MenuItemClicked() }
        MenuItem { objectName: "DeleteMenuItem"; text: qsTr("Delete"); onTriggered: root.control.Delete_MenuItemClicked() }
        MenuItem {
            objectName: "EditMenuFlyout"
            text: qsTr("Edit caption")
            visible: root.control.IsEditMenuVisible
            height: visible ? implicitHeight : 0
            onTriggered: root.control.Edit_MenuItemClicked()
        }
    }
    Menu {
        id: otherZupoMenu
        objectName: "MeThumbnailOtherZupoContextMenu"
        MenuItem { objectName: "ShareMenuItem"; text: qsTr("Share"); onTriggered: root.control.Share_MenuItemClicked() }
        MenuItem { objectName: "CopyLinkMenuItem"; text: qsTr("Copy link"); onTriggered: root.control.CopyLink_MenuItemClicked() }
        MenuItem { objectName: "UnzupoMenuItem"; text: qsTr("Undo re-post"); onTriggered: root.control.Unzupo_MenuItemClicked() }
    }
    Menu {
        id: likeMenu
        objectName: "MeThumbnailLikeContextMenu"
        MenuItem { objectName: "ShareMenuItem"; text: qsTr("Share"); onTriggered: root.control.Share_MenuItemClicked() }
        MenuItem { objectName: "CopyLinkMenuItem"; text: qsTr("Copy link"); onTriggered: root.control.CopyLink_MenuItemClicked() }
        MenuItem { objectName: "UnlikeMenuItem"; text: qsTr("Unlike"); onTriggered: root.control.Unlike_MenuItemClicked() }
    }
    Menu {
        id: otherThumbnailMenu
        objectName: "OtherThumbnailContextMenu"
        MenuItem { objectName: "ShareMenuItem"; text: qsTr("Share"); onTriggered: root.control.Share_MenuItemClicked() }
        MenuItem { objectName: "CopyLinkMenuItem"; text: qsTr("Copy link"); onTriggered: root.control.CopyLink_MenuItemClicked() }
    }
    Menu {
        id: unblockedUserMenu
        objectName: "UnblockedUserFlyout"
        MenuItem { objectName: "ShareProfileMenuItem"; text: qsTr("Share profile"); onTriggered: root.control.ShareProfile_MenuItemClicked() }
        MenuItem { objectName: "BlockMenuItem"; text: qsTr("Block"); onTriggered: root.control.Block_MenuItemClicked() }
    }
    Menu {
        id: blockedUserMenu
        objectName: "BlockedUserFlyout"
        MenuItem { objectName: "ShareProfileMenuItem"; text: qsTr("Share profile"); onTriggered: root.control.ShareProfile_MenuItemClicked() }
        MenuItem { objectName: "UnblockMenuItem"; text: qsTr("Unblock"); onTriggered: root.control.UnblockUser_MenuItemClicked() }
    }
    Menu {
        id: loggedOutUserMenu
        objectName: "LoggedOutUserFlyout"
        MenuItem { objectName: "ShareProfileMenuItem"; text: qsTr("Share profile"); onTriggered: root.control.ShareProfile_MenuItemClicked() }
    }
    Menu {
        id: uploadMenu
        objectName: "UploadJobMenu"
        property var tile: null
        MenuItem {
            objectName: "RetryMenuItem"
            text: qsTr("Retry")
            onTriggered: if (uploadMenu.tile && uploadMenu.tile.UploadJob) uploadMenu.tile.UploadJob.RetryJobCommand.Execute(uploadMenu.tile.UploadJob)
        }
        MenuItem {
            objectName: "DeleteJobMenuItem"
            text: qsTr("Delete")
            onTriggered: if (uploadMenu.tile && uploadMenu.tile.UploadJob) uploadMenu.tile.UploadJob.DeleteJobCommand.Execute(uploadMenu.tile.UploadJob)
        }
    }
    // The sort menus: the style's check mark on the list's sort (the page
    // decides it; a press only asks).
    component SortItem: MenuItem {
        property bool on: false
        property string label: ""
        text: label
        checkable: true
        checked: on
        onToggled: checked = Qt.binding(() => on)
    }
    Menu {
        id: postsSortMenu
        objectName: "PostsSortMenu"
        SortItem {
            objectName: "SortNewest"; label: qsTr("Newest")
            on: root.control.Posts !== null && root.control.Posts.IsSortByNewestChecked
            onTriggered: root.control.FilterByNewest_MenuItemClicked()
        }
        SortItem {
            objectName: "SortOldest"; label: qsTr("Oldest")
            on: root.control.Posts !== null && root.control.Posts.IsSortByOldestChecked
            onTriggered: root.control.FilterByOldest_MenuItemClicked()
        }
        SortItem {
            objectName: "SortPopular"; label: qsTr("Popular")
            on: root.control.Posts !== null && root.control.Posts.IsSortByPopularChecked
            onTriggered: root.control.FilterByPopular_MenuItemClicked()
        }
        MenuSeparator {}
        SortItem {
            objectName: "HideRezupos"; label: qsTr("Hide re-posts")
            on: root.control.Posts !== null && root.control.Posts.AreRezuposHidden
            onTriggered: root.control.HideRezupos_MenuItemClicked()
        }
    }
    Menu {
        id: likesSortMenu
        objectName: "LikesSortMenu"
        SortItem {
            objectName: "SortNewest"; label: qsTr("Newest")
            on: root.control.Likes !== null && root.control.Likes.IsSortByNewestChecked
            onTriggered: root.control.FilterByNewest_MenuItemClicked()
        }
        SortItem {
            objectName: "SortOldest"; label: qsTr("Oldest")
            on: root.control.Likes !== null && root.control.Likes.IsSortByOldestChecked
            onTriggered: root.control.FilterByOldest_MenuItemClicked()
        }
    }
}
