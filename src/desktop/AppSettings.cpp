#include "AppSettings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

#include <cerrno>
#include <iterator>

namespace {

const char kDestFolderKey[] = "destination/folder";
const char kReplaceKey[] = "destination/replaceWithoutAsking";
const char kGeometryKey[] = "window/geometry";
const char kColumnsKey[] = "window/columnWidths";
const char kDepthKey[] = "output/sampleFormat";
const char kDitherKey[] = "output/dither";
const char kMetadataKey[] = "output/metadata";
const char kNamesKey[] = "output/names";
const char kTrackNamesKey[] = "output/trackNames";   // before the naming schemes: true for Tracks
const char kPartialKey[] = "output/partial";
const char kSkipSilentKey[] = "output/skipSilent";
const char kDedupeKey[] = "output/dedupe";

// No width a screen can show is wider; a larger stored value is damage, not a choice.
constexpr int kMaxColumnWidth = 10000;

// The sample formats by the names the file keeps, so that the file stays readable.
const struct
{
    // A new depth needs a row here: without one, SetExtractOptions would leave the previously
    // stored name in place.
    EOutputDepth depth;
    const char* name;
} kDepthNames[] = {
    {EOutputDepth::Pcm16, "16"},
    {EOutputDepth::Same, "same"},
    {EOutputDepth::Pcm24, "24"},
    {EOutputDepth::Float32, "float"},
};

// The naming schemes by the names the file keeps (the console's --names words).
const struct
{
    EOutputNames names;
    const char* name;
} kNamesNames[] = {
    {EOutputNames::Numbers, "numbers"},
    {EOutputNames::Tracks, "tracks"},
    {EOutputNames::Speakers, "speakers"},
    {EOutputNames::ProTools, "protools"},
};

// Whether the settings file may be opened at all: a FIFO would block the opening until some
// writer came, a device may never end (/dev/zero) or act on being opened, and a folder is no
// file to read. Only a regular file (through links) or no file at all is used; stat looks
// without opening anything.
bool IsUsableFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    return errno == ENOENT;
}

// A stored flag; anything but a plain true or false is taken as not set.
bool ReadFlag(const QSettings& settings, const char* key, bool fallback)
{
    // A missing key gives an empty text and so the fallback, as do "1" and "TRUE".
    const QString text = settings.value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

// The scheme stored, or the older track-names flag when there is none.
EOutputNames ReadNames(const QSettings& settings)
{
    const QString text = settings.value(kNamesKey).toString();
    for (const auto& entry : kNamesNames)
        if (text == QLatin1String(entry.name))
            return entry.names;
    if (!settings.contains(kNamesKey) && ReadFlag(settings, kTrackNamesKey, false))
        return EOutputNames::Tracks;
    return EOutputNames::Numbers;
}

}   // namespace

CAppSettings::CAppSettings()
{
    const std::string path = FileName();
    if (IsUsableFile(path))
        m_settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
CAppSettings::~CAppSettings() = default;

std::string CAppSettings::FileName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + QStringLiteral("/duosplit/duosplit.conf")).toStdString();
}

// A file that does not parse gives no value at all, rather than some of them.
bool CAppSettings::IsReadable() const { return m_settings && m_settings->status() != QSettings::FormatError; }

void CAppSettings::Write() { m_settings->sync(); }

bool CAppSettings::IsWritable() const { return m_settings != nullptr; }

std::string CAppSettings::GetDestFolder() const
{
    if (!IsReadable())
        return std::string();
    return QFile::encodeName(m_settings->value(kDestFolderKey).toString()).toStdString();
}

void CAppSettings::SetDestFolder(const std::string& folder)
{
    if (!IsWritable())
        return;
    m_settings->setValue(kDestFolderKey, QFile::decodeName(QByteArray::fromStdString(folder)));
    Write();
}

QByteArray CAppSettings::GetWindowGeometry() const
{
    if (!IsReadable())
        return QByteArray();
    return m_settings->value(kGeometryKey).toByteArray();
}

void CAppSettings::SetWindowGeometry(const QByteArray& geometry)
{
    if (!IsWritable())
        return;
    m_settings->setValue(kGeometryKey, geometry);
    Write();
}

std::vector<int> CAppSettings::GetColumnWidths() const
{
    if (!IsReadable())
        return {};
    std::vector<int> widths;
    for (const QString& text : m_settings->value(kColumnsKey).toStringList()) {
        bool ok = false;
        const int width = text.toInt(&ok);
        // One bad entry drops the whole list, because widths go by position: skipping "x" in 80,
        // x, 120 would give 120 to the second column. 0 and 10000 still pass.
        if (!ok || width < 0 || width > kMaxColumnWidth)
            return {};
        widths.push_back(width);
    }
    return widths;
}

void CAppSettings::SetColumnWidths(const std::vector<int>& widths)
{
    if (!IsWritable())
        return;
    QStringList texts;
    for (int width : widths)
        texts.append(QString::number(width));
    m_settings->setValue(kColumnsKey, texts);
    Write();
}

bool CAppSettings::GetReplaceWithoutAsking() const { return IsReadable() && ReadFlag(*m_settings, kReplaceKey, false); }

void CAppSettings::SetReplaceWithoutAsking(bool replace)
{
    if (!IsWritable())
        return;
    m_settings->setValue(kReplaceKey, replace);
    Write();
}

SExtractOptions CAppSettings::GetExtractOptions() const
{
    SExtractOptions options;
    if (!IsReadable())
        return options;
    const QString depth = m_settings->value(kDepthKey).toString();
    for (const auto& entry : kDepthNames)
        if (depth == QLatin1String(entry.name))
            options.depth = entry.depth;
    options.dither = ReadFlag(*m_settings, kDitherKey, options.dither);
    options.metadata = ReadFlag(*m_settings, kMetadataKey, options.metadata);
    options.names = ReadNames(*m_settings);
    options.partial = ReadFlag(*m_settings, kPartialKey, options.partial);
    options.skipSilent = ReadFlag(*m_settings, kSkipSilentKey, options.skipSilent);
    options.dedupe = ReadFlag(*m_settings, kDedupeKey, options.dedupe);
    return options;
}

void CAppSettings::SetExtractOptions(const SExtractOptions& options)
{
    if (!IsWritable())
        return;
    for (const auto& entry : kDepthNames)
        if (entry.depth == options.depth)
            m_settings->setValue(kDepthKey, QString::fromLatin1(entry.name));
    m_settings->setValue(kDitherKey, options.dither);
    m_settings->setValue(kMetadataKey, options.metadata);
    for (const auto& entry : kNamesNames)
        if (entry.names == options.names)
            m_settings->setValue(kNamesKey, QString::fromLatin1(entry.name));
    m_settings->remove(kTrackNamesKey);   // the scheme says it now
    m_settings->setValue(kPartialKey, options.partial);
    m_settings->setValue(kSkipSilentKey, options.skipSilent);
    m_settings->setValue(kDedupeKey, options.dedupe);
    Write();
}
