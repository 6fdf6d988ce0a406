#pragma once

#include <string>
#include <vector>

// One filter of an open-file chooser: the text the user sees and its wildcard pattern.
struct SFileFilter
{
    std::string text;
    std::string pattern;
};
using FileFilterList = std::vector<SFileFilter>;

// The two filters of the source and destination choosers: WAV files, then every file
// ("*.*" stands for every file, with or without a dot in its name).
const FileFilterList& WavFileFilters();

// What one chooser is asked to show.
struct SChooserRequest
{
    std::string title;
    FileFilterList filters;
    int filterIndex = 0;        // 1-based; 0 or out of range selects the first filter
    std::string startFolder;    // empty: the chooser picks where it opens
    std::string proposedName;   // the name the name box holds when the chooser opens
};

// What the user accepted.
struct SChooserAnswer
{
    std::vector<std::string> paths;   // full paths in the chooser's order
    int filterIndex = 1;              // 1-based index of the filter in use at the end
};

// The seam between the path operations and the platform's chooser windows, so that the
// result handling can be tested without a window. Both Choose operations block until the
// user closes the chooser and return false (answer untouched) when it was cancelled.
class CFileChooser
{
public:
    virtual ~CFileChooser() = default;

    // A multi-select chooser of existing files.
    virtual bool ChooseFiles(const SChooserRequest& request, SChooserAnswer& answer) = 0;
    // A chooser of one name, existing or not, in an existing folder; answer.paths holds it.
    virtual bool ChoosePath(const SChooserRequest& request, SChooserAnswer& answer) = 0;
    // Shows an error message with an OK button.
    virtual void ReportError(const std::string& text) = 0;
};
