#pragma once
// Files the user picked, reachable again later by a token instead of a path:
// token -> absolute path, kept in "futureAccessList.json" of the local folder.
// The file itself is never copied or touched; a token whose file has gone is
// an error when it is opened. Safe to use from any thread.

#include <QString>

namespace platform::storage {

class FutureAccessList
{
public:
    // Adds the file (an existing regular file) and returns its new token.
    // Throws StorageError when the path is not a file or the list cannot be written.
    static QString Add(const QString &path);
    // The absolute path of the token's file. Throws StorageError for an unknown
    // token, or when the file no longer exists.
    static QString GetFile(const QString &token);
    static bool ContainsItem(const QString &token);
    // Forgets the token (nothing happens for an unknown one); the file stays.
    static void Remove(const QString &token);
};

} // namespace platform::storage
