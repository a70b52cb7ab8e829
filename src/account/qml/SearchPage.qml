import QtQuick
import QtQuick.Controls
import Zupo.Feed
import Zupo.App

// The search and explore tab: the search box on top; below it the explore
// panel (channels, Popular Now, On The Rise), the autocomplete list while
// typing, or the post grid of a search run.
Item {
    id: root
    required property var page
    objectName: "SearchPageRoot"

    readonly property bool narrow: width < 720
    onNarrowChanged: root.page.LayoutStates_OnCurrentStateChanging(narrow ? "NarrowState" : "WideState")
    Component.onCompleted: {
        root.page.LayoutStates_OnCurrentStateChanging(narrow ? "NarrowState" : "WideState")
        root.page.FocusHiddenButton.connect(() => hiddenButton.forceActiveFocus())
        root.page.FocusSearchTextBox.connect(() => searchTextBox.forceActiveFocus())
    }

    Rectangle { anchors.fill: parent; color: "#101010" }

    // Takes the focus away from the text box.
    Button {
        id: hiddenButton
        objectName: "HiddenButton"
        width: 1; height: 1; opacity: 0
        activeFocusOnTab: false
        onActiveFocusChanged: if (activeFocus) root.page.UIElement_OnGotFocus()
    }

    Rectangle {
        id: searchBar
        objectName: "SearchBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "#161616"

        TextField {
            id: searchTextBox
            objectName: "SearchTextBox"
            anchors { left: parent.left; right: queryButton.left; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 8 }
            placeholderText: qsTr("Search people, tags and posts")
            color: "white"
            background: Rectangle { color: "#262626"; radius: 4 }
            rightPadding: deleteButton.visible ? deleteButton.width + 8 : 8
            text: root.page.SearchText
            onTextEdited: root.page.SearchText = text
            onActiveFocusChanged: {
                root.page.SearchTextBoxFocused = activeFocus
                if (activeFocus) root.page.SearchTextBox_OnGotFocus()
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape) {
                    root.page.SearchTextBox_OnKeyDown(event.key)
                    event.accepted = true
                }
            }

            IconButton {
                id: deleteButton
                objectName: "DeleteButton"
                visible: root.page.SearchTextBoxState === "DeleteButtonVisible"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                text: qsTr("Clear")
                onClicked: root.page.DeleteButton_OnClick()
            }
        }
        Button {
            id: queryButton
            objectName: "QueryButton"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            text: qsTr("Search")
            onClicked: root.page.QueryButton_OnClick()
        }
    }

    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: searchBar.bottom; bottom: parent.bottom }

        // ---- explore panel
        Flickable {
            id: rootGrid
            objectName: "RootGrid"
            anchors.fill: parent
            visible: root.page.IsShowingExplore && !root.page.IsShowingAutocomplete
            contentHeight: exploreColumn.height + 24
            clip: true

            Column {
                id: exploreColumn
                x: 12; y: 12
                width: rootGrid.width - 24
                spacing: 12

                Row {
                    spacing: 12
                    Button {
                        objectName: "PopularNowButton"
                        text: qsTr("Popular Now")
                        icon.source: "qrc:/icons/ui/star.png"
                        icon.color: palette.buttonText
                        onClicked: root.page.PopularNow_Tapped()
                    }
                    Button {
                        objectName: "OnTheRiseButton"
                        text: qsTr("On the Rise")
                        icon.source: "qrc:/icons/ui/rising.png"
                        icon.color: palette.buttonText
                        onClicked: root.page.OnTheRise_Tapped()
                    }
                }

                Grid {
                    id: channelGrid
                    objectName: "ZupoChannelsGridView"
                    visible: root.page.ShowChannels
                    columns: Math.max(1, Math.floor(exploreColumn.width / (root.page.ChannelGridSize + 8)))
                    spacing: 8
                    Repeater {
                        model: root.page.Channels
                        delegate: Rectangle {
                            id: channelTile
                            required property var modelData
                            objectName: "ChannelGridViewItem"
                            width: root.page.ChannelGridSize
                            height: root.page.ChannelGridSize
                            color: modelData.BackgroundColor ? modelData.BackgroundBrush : "#333333"
                            Image {
                                objectName: "ChannelIcon"
                                anchors.centerIn: parent
                                width: parent.width * 0.5; height: width
                                fillMode: Image.PreserveAspectFit
                                source: channelTile.modelData.Uri
                                asynchronous: true
                                // Transparent until it has opened, then faded in.
                                opacity: 0
                                onStatusChanged: if (status === Image.Ready) root.page.ChannelIcon_ImageOpened(this)
                            }
                            Text {
                                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 8 }
                                text: channelTile.modelData.ExploreName
                                textFormat: Text.PlainText
                                color: Theme.textOn(channelTile.color)
                                font.bold: true
                            }
                            Accessible.role: Accessible.Button
                            Accessible.name: channelTile.modelData.ExploreName
                            activeFocusOnTab: true
                            Accessible.onPressAction: root.page.Channel_Tapped(channelTile.modelData)
                            Keys.onReturnPressed: root.page.Channel_Tapped(channelTile.modelData)
                            Keys.onSpacePressed: root.page.Channel_Tapped(channelTile.modelData)
                            TapHandler { onTapped: root.page.Channel_Tapped(channelTile.modelData) }
                        }
                    }
                }
            }
        }

        // ---- search results: the post grid under its header
        Item {
            id: results
            anchors.fill: parent
            visible: !root.page.IsShowingExplore && !root.page.IsShowingAutocomplete

            Rectangle {
                id: searchHeader
                objectName: "SearchHeader"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 44
                color: "#161616"
                Button {
                    id: backToChannels
                    objectName: "BackToChannels"
                    anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                    text: qsTr("Explore") // its name; the row below draws it
                    // At most 15% of the header: a narrow window keeps the arrow only.
                    width: Math.min(implicitWidth, Math.max(40, searchHeader.width * 0.15))
                    contentItem: Row {
                        id: backToChannelsContent
                        objectName: "BackToChannelsContent"
                        spacing: 6
                        ZupoIcon { icon: "back"; width: 16; height: 16; color: backToChannels.palette.buttonText; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "BackToChannelsLabel"
                            text: qsTr("Explore")
                            color: backToChannels.palette.buttonText
                            opacity: root.page.BackToChannelsLabelOpacity
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    function sizeChanged() { root.page.BackToChannels_OnSizeChanged(backToChannelsContent.implicitWidth, rightPadding, width) }
                    onWidthChanged: sizeChanged()
                    Component.onCompleted: sizeChanged()
                    onClicked: root.page.BackToChannels_OnClick()
                }
                Text {
                    anchors { left: backToChannels.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: root.page.SearchText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    width: parent.width - backToChannels.width - 32
                    color: "white"
                    font.pixelSize: 16
                }
                Accessible.ignored: true // a tap on the header only takes the focus from the box
                TapHandler { onTapped: hiddenButton.forceActiveFocus() }
            }
            ZupoListControl {
                objectName: "ZupoList"
                anchors { left: parent.left; right: parent.right; top: searchHeader.bottom; bottom: parent.bottom }
                control: root.page.ZupoList
                opacity: root.page.ZupoListOpacity
            }
        }

        // ---- autocomplete list
        ListView {
            id: autoCompleteListView
            objectName: "AutoCompleteListView"
            anchors.fill: parent
            visible: root.page.IsShowingAutocomplete
            clip: true
            model: root.page.AutoCompleteList
            onMovementStarted: root.page.AutoCompleteScrollViewerOnViewChanged()
            delegate: Loader {
                required property var modelData
                property var rowData: modelData
                width: autoCompleteListView.width
                sourceComponent: modelData.IsSearchSuggestion ? suggestionTemplate
                               : modelData.IsUser ? userTemplate
                               : modelData.IsTag ? tagTemplate
                               : modelData.IsRecent ? recentTemplate
                               : headerTemplate
            }
        }

        Rectangle {
            objectName: "PageError"
            visible: root.page.HasError
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 40
            color: "#E6101010"
            Text {
                anchors.centerIn: parent
                color: "white"
                text: root.page.PageErrorTemplate === "ConnectivityErrorTemplate"
                      ? qsTr("No connection. Check your network and try again.")
                      : qsTr("Something went wrong. Try again.")
            }
        }

        BusyIndicator {
            objectName: "SearchLoadingRing"
            anchors.centerIn: parent
            running: root.page.IsLoadingOrBusy
            visible: running
        }
    }

    Component {
        id: headerTemplate
        Rectangle {
            id: headerRow
            objectName: "SearchHeaderRow"
            readonly property var rowData: parent ? parent.rowData : null
            height: 32
            color: "#101010"
            Text {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                text: headerRow.rowData ? headerRow.rowData.HeaderText : ""
                textFormat: Text.PlainText
                color: "#00bf8f"
                font.bold: true
            }
        }
    }
    Component {
        id: suggestionTemplate
        ItemDelegate {
            objectName: "SuggestionRow"
            readonly property var rowData: parent ? parent.rowData : null
            text: rowData ? rowData.Suggestion.Query : ""
            onClicked: root.page.Suggestion_OnTapped(rowData)
        }
    }
    Component {
        id: recentTemplate
        ItemDelegate {
            id: recentRow
            objectName: "RecentRow"
            readonly property var rowData: parent ? parent.rowData : null
            text: rowData ? rowData.Recent.Query : ""
            icon.source: "qrc:/icons/ui/history.png"
            icon.color: palette.text
            onClicked: root.page.Recent_OnTapped(rowData)
            IconButton {
                objectName: "RemoveRecent"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                text: qsTr("Remove")
                onClicked: root.page.RemoveSuggestion_OnTapped(recentRow.rowData)
            }
        }
    }
    Component {
        id: userTemplate
        ItemDelegate {
            id: userRow
            objectName: "UserRow"
            readonly property var rowData: parent ? parent.rowData : null
            readonly property var user: rowData ? rowData.User : null
            height: 52
            onClicked: root.page.User_OnTapped(rowData)
            contentItem: Row {
                spacing: 10
                Rectangle {
                    width: 36; height: 36; radius: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: userRow.user ? userRow.user.ProfileBgBrush : "#00bf8f"
                    RoundImage {
                        anchors.fill: parent
                        source: userRow.user ? userRow.user.AvatarUrl : ""
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: 4
                        Text {
                            text: userRow.user ? userRow.user.Username : ""
                            textFormat: Text.PlainText
                            color: "white"
                        }
                        ZupoIcon {
                            objectName: "VerifiedMark"
                            visible: userRow.user !== null && userRow.user.Verified
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "check"
                            color: "#00bf8f"
                            width: 14
                            height: 14
                        }
                    }
                    Text {
                        objectName: "UserKwazoScreenname"
                        visible: userRow.user !== null && userRow.user.IsKwazoDisplayed
                        text: userRow.user ? userRow.user.KwazoDisplayScreenname : ""
                        textFormat: Text.PlainText
                        color: "#8a8a8a"
                        font.pixelSize: 11
                    }
                    Text {
                        text: userRow.user ? userRow.user.FormattedLoopCount : ""
                        textFormat: Text.PlainText
                        color: "#8a8a8a"
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
    Component {
        id: tagTemplate
        ItemDelegate {
            objectName: "TagRow"
            readonly property var rowData: parent ? parent.rowData : null
            text: rowData ? "#" + rowData.Tag.Tag + "   " + rowData.Tag.FormattedPostCount : ""
            onClicked: root.page.TagItem_OnTapped(rowData)
        }
    }
}
