/*
 * Finds strings, pictures and clips by resource number, with one table mapping the picture and
 * clip numbers to Qt resource paths. An unknown number gives an empty result, not an error.
 */
#include "Resources.h"

#include <QFile>

namespace {

struct SResourceFile
{
    int id;
    const char* path;
};

// Where tools/MakeResources' pictures and clips land inside the program.
const SResourceFile kFiles[] = {
    {kBigIconId, ":/res/icon128.png"},
    {kSmallIconId, ":/res/icon130.png"},
    {kAboutClipId, ":/res/clip135.avi"},
    {kTaskClipId, ":/res/clip137.avi"},
};

}   // namespace

const char* ResourcePath(int id)
{
    for (const SResourceFile& file : kFiles)
        if (file.id == id)
            return file.path;
    return "";
}

std::string LoadResString(int id) { return id == kAboutMenuTextId ? "&About Duosplit..." : ""; }

QPixmap LoadResIcon(int id)
{
    // Clip numbers have paths in the table too, so without this check 135 would hand an AVI file
    // to QPixmap.
    if (id != kBigIconId && id != kSmallIconId)
        return QPixmap();
    return QPixmap(QString::fromLatin1(ResourcePath(id)));
}

QByteArray LoadResClip(int id)
{
    if (id != kAboutClipId && id != kTaskClipId)
        return QByteArray();
    QFile file(QString::fromLatin1(ResourcePath(id)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const char* GetProductVersion() { return DUOSPLIT_PRODUCT_VERSION; }
