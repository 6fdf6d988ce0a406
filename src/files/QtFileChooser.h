#pragma once

#include "FileChooser.h"

#include <QString>

class QWidget;

// The choosers on Qt's own file dialog, modal over `parent` (none: application modal).
// Filter indexes are 1-based as in SChooserRequest; a "*.*" pattern lists every file,
// with or without a dot. Paths cross as the file system's bytes (QFile::encodeName).
class CQtFileChooser : public CFileChooser
{
public:
    explicit CQtFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}

    bool ChooseFiles(const SChooserRequest& request, SChooserAnswer& answer) override;
    // Accepts only a name whose folder exists; a folder name opens that folder instead.
    bool ChoosePath(const SChooserRequest& request, SChooserAnswer& answer) override;
    // A message box with the error icon, an OK button and the application's title.
    void ReportError(const std::string& text) override;

private:
    QWidget* m_parent;
};

// The application's title: the executable's file name without its extension.
QString ApplicationTitle();
