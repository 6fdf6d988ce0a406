/*
 * Holds the choosers' filter list, built on first use and shared.
 */
#include "FileChooser.h"

const FileFilterList& WavFileFilters()
{
    static const FileFilterList filters = {
        {"Windows WAV Audio File (*.wav)", "*.wav"},
        {"All Files (*.*)", "*.*"},
    };
    return filters;
}
