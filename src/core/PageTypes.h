/*
 * Gives page names as compile-time string constants, with no logic or state, so that code needing
 * a page's name shares one spelling of it.
 */
#pragma once
// Persisted full type names of the pages the shell navigates to by name.

namespace zupo::PageTypes {

// Each value is the constant's own name behind the prefix Zupo.Views., as in HomeTimelinePage
// here. Because the values are persisted, changing one would stop it from matching text saved
// earlier. These are plain char pointers, so == between two of them compares addresses; compare
// them as QString or with strcmp.
inline constexpr const char *HomeTimelinePage = "Zupo.Views.HomeTimelinePage";
inline constexpr const char *ZupoTimelinePage = "Zupo.Views.ZupoTimelinePage";
inline constexpr const char *SplashPage = "Zupo.Views.SplashPage";
inline constexpr const char *MePage = "Zupo.Views.MePage";
inline constexpr const char *ProfilePage = "Zupo.Views.ProfilePage";
inline constexpr const char *ZupoUserListPage = "Zupo.Views.ZupoUserListPage";
inline constexpr const char *NotificationsPage = "Zupo.Views.NotificationsPage";
inline constexpr const char *FindFriendsPage = "Zupo.Views.FindFriendsPage";
inline constexpr const char *SearchPage = "Zupo.Views.SearchPage";
inline constexpr const char *UploadStartPage = "Zupo.Views.UploadStartPage";
inline constexpr const char *UploadEditPage = "Zupo.Views.UploadEditPage";
inline constexpr const char *UploadDetailsPage = "Zupo.Views.UploadDetailsPage";
inline constexpr const char *UploadSharePage = "Zupo.Views.UploadSharePage";
inline constexpr const char *ImportSharePage = "Zupo.Views.ImportSharePage";
inline constexpr const char *ImportLoggedOutPage = "Zupo.Views.ImportLoggedOutPage";
inline constexpr const char *FullScreenLoginModal = "Zupo.Views.FullScreenLoginModal";
inline constexpr const char *SignupPage = "Zupo.Views.SignupPage";
inline constexpr const char *KwazoLoginPage = "Zupo.Views.KwazoLoginPage";
inline constexpr const char *DebugTestingPage = "Zupo.Views.DebugTestingPage";

} // namespace zupo::PageTypes
