import QtQuick
import QtQuick.Controls

// The post list's context menus, one per key: the post menu of list mode,
// the grid tile menu and the user menu, each for its situation. The control
// picks the key and the window point; an item calls its handler. The list
// makes them on its first request and hands each request to show().
Item {
    id: menus
    required property var control
    // The edit-caption item of the own-post menus, as the control asked.
    property bool editCaptionVisible: false
    readonly property var byKey: ({})

    function show(key, x, y, editVisible) {
        const menu = menus.byKey[key]
        if (!menu) { menus.control.MenuClosed(); return }
        menus.editCaptionVisible = editVisible
        const at = menus.mapFromItem(null, x, y)
        menu.popup(at.x, at.y)
    }
    Component.onCompleted: {
        for (const m of [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10]) menus.byKey[m.objectName] = m
    }
    Menu {
        id: m0
        objectName: "MyZupoThumbnailContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "MyZupoThumbnailContextMenuShare_GridMenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "MyZupoThumbnailContextMenuCopyLink_GridMenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "MyZupoThumbnailContextMenuDelete_GridMenuItemClicked"
            text: qsTr("Delete")
            onTriggered: menus.control.Delete_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "GridEditCaptionItem"
            text: qsTr("Edit caption")
            visible: menus.editCaptionVisible
            height: visible ? implicitHeight : 0
            onTriggered: menus.control.EditCaption_GridMenuItemClicked()
        }
    }
    Menu {
        id: m1
        objectName: "ZupoThumbnailContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "ZupoThumbnailContextMenuLike_GridMenuItemClicked"
            text: qsTr("Like")
            onTriggered: menus.control.Like_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "ZupoThumbnailContextMenuRezupo_GridMenuItemClicked"
            text: qsTr("Re-post")
            onTriggered: menus.control.Rezupo_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "ZupoThumbnailContextMenuShare_GridMenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "ZupoThumbnailContextMenuCopyLink_GridMenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "ZupoThumbnailContextMenuBlockZupo_GridMenuItemClicked"
            text: qsTr("Block")
            onTriggered: menus.control.BlockZupo_GridMenuItemClicked()
        }
    }
    Menu {
        id: m2
        objectName: "LoggedOutZupoThumbnailContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "LoggedOutZupoThumbnailContextMenuShare_GridMenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_GridMenuItemClicked()
        }
        MenuItem {
            objectName: "LoggedOutZupoThumbnailContextMenuCopyLink_GridMenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_GridMenuItemClicked()
        }
    }
    Menu {
        id: m3
        objectName: "MyZupoSettingsContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "MyZupoSettingsContextMenuShare_MenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_MenuItemClicked()
        }
        MenuItem {
            objectName: "MyZupoSettingsContextMenuCopyLink_MenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_MenuItemClicked()
        }
        MenuItem {
            objectName: "MyZupoSettingsContextMenuDelete_MenuItemClicked"
            text: qsTr("Delete")
            onTriggered: menus.control.Delete_MenuItemClicked()
        }
        MenuItem {
            objectName: "MyZupoSettingsContextMenuRestrictComments_MenuItemClicked"
            text: qsTr("Restrict comments")
            onTriggered: menus.control.RestrictComments_MenuItemClicked()
        }
        MenuItem {
            objectName: "EditCaptionItem"
            text: qsTr("Edit caption")
            visible: menus.editCaptionVisible
            height: visible ? implicitHeight : 0
            onTriggered: menus.control.EditCaption_MenuItemClicked()
        }
    }
    Menu {
        id: m4
        objectName: "SettingsContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "SettingsContextMenuShare_MenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_MenuItemClicked()
        }
        MenuItem {
            objectName: "SettingsContextMenuCopyLink_MenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_MenuItemClicked()
        }
        MenuItem {
            objectName: "SettingsContextMenuBlockZupo_MenuItemClicked"
            text: qsTr("Block")
            onTriggered: menus.control.BlockZupo_MenuItemClicked()
        }
    }
    Menu {
        id: m5
        objectName: "UnblockedSettingsContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "UnblockedSettingsContextMenuShare_MenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_MenuItemClicked()
        }
        MenuItem {
            objectName: "UnblockedSettingsContextMenuCopyLink_MenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_MenuItemClicked()
        }
        MenuItem {
            objectName: "UnblockedSettingsContextMenuUnblockZupo_MenuItemClicked"
            text: qsTr("Unblock")
            onTriggered: menus.control.UnblockZupo_MenuItemClicked()
        }
    }
    Menu {
        id: m6
        objectName: "LoggedOutSettingsContextMenu"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "LoggedOutSettingsContextMenuShare_MenuItemClicked"
            text: qsTr("Share")
            onTriggered: menus.control.Share_MenuItemClicked()
        }
        MenuItem {
            objectName: "LoggedOutSettingsContextMenuCopyLink_MenuItemClicked"
            text: qsTr("Copy link")
            onTriggered: menus.control.CopyLink_MenuItemClicked()
        }
    }
    Menu {
        id: m7
        objectName: "CurrentUserFlyout"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "CurrentUserFlyoutSettings_OnClick"
            text: qsTr("Settings")
            onTriggered: menus.control.Settings_OnClick()
        }
    }
    Menu {
        id: m8
        objectName: "UnblockedUserFlyout"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "UnblockedUserFlyoutShareProfile_MenuItemClicked"
            text: qsTr("Share profile")
            onTriggered: menus.control.ShareProfile_MenuItemClicked()
        }
        MenuItem {
            objectName: "UnblockedUserFlyoutBlockUser_MenuItemClicked"
            text: qsTr("Block")
            onTriggered: menus.control.BlockUser_MenuItemClicked()
        }
    }
    Menu {
        id: m9
        objectName: "BlockedUserFlyout"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "BlockedUserFlyoutShareProfile_MenuItemClicked"
            text: qsTr("Share profile")
            onTriggered: menus.control.ShareProfile_MenuItemClicked()
        }
        MenuItem {
            objectName: "BlockedUserFlyoutUnblockUser_MenuItemClicked"
            text: qsTr("Unblock")
            onTriggered: menus.control.UnblockUser_MenuItemClicked()
        }
    }
    Menu {
        id: m10
        objectName: "LoggedOutUserFlyout"
        onClosed: menus.control.MenuClosed()
        MenuItem {
            objectName: "LoggedOutUserFlyoutShareProfile_MenuItemClicked"
            text: qsTr("Share profile")
            onTriggered: menus.control.ShareProfile_MenuItemClicked()
        }
    }
}
