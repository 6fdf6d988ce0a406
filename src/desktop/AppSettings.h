#pragma once
// CAppSettings: what the desktop program remembers between runs, in one INI file,
// $XDG_CONFIG_HOME/duosplit/duosplit.conf (~/.config/duosplit/duosplit.conf): the
// destination folder, the main window's size and place, the list's column widths, whether
// outputs may replace existing files without a question, and the output options.
//
// Every getter gives its default when the file is missing, cannot be read or parsed, or
// holds a value of the wrong kind or range; nothing here fails or throws. Anything but a
// regular file in the file's place (a FIFO, a device, a folder) is never opened: it gives
// the defaults at once and the setters leave it alone. Every setter
// writes the file at once, so that a crash loses nothing that was set. Objects are cheap
// and short-lived: make one where a value is needed (window's thread only).
#include "ExtractOptions.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

class QSettings;

class CAppSettings
{
public:
    CAppSettings();
    ~CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // The settings file's path, looked up afresh each time.
    static std::string FileName();

    // The destination folder text as the file system's bytes; empty by default.
    std::string GetDestFolder() const;
    void SetDestFolder(const std::string& folder);

    // The main window's geometry as QWidget::saveGeometry gives it; empty by default.
    QByteArray GetWindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

    // The list's column widths in pixels, by column index; empty by default, and empty
    // when any stored width is not a sensible one.
    std::vector<int> GetColumnWidths() const;
    void SetColumnWidths(const std::vector<int>& widths);

    // Outputs replace existing files without a question; false by default.
    bool GetReplaceWithoutAsking() const;
    void SetReplaceWithoutAsking(bool replace);

    // The output options of the next run; SExtractOptions' defaults by default. The naming
    // scheme of a file written before there were schemes is its track-names flag's.
    SExtractOptions GetExtractOptions() const;
    void SetExtractOptions(const SExtractOptions& options);

private:
    bool IsReadable() const;
    bool IsWritable() const;
    void Write();

    std::unique_ptr<QSettings> m_settings;
};
