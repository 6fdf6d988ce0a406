/*
 * Turns a drop's URLs into file names in the file system's encoding.
 */
#include "DroppedFiles.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

bool HasDroppedFiles(const QMimeData* mime) { return mime != nullptr && mime->hasUrls(); }

std::vector<std::string> DroppedFileNames(const QMimeData* mime)
{
    std::vector<std::string> names;
    if (!HasDroppedFiles(mime))
        return names;
    // A non-local URL still adds an entry, so names and URLs match by position.
    for (const QUrl& url : mime->urls())
        names.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString() : std::string());
    return names;
}
