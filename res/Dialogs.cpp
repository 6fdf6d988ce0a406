// The layouts of the four dialogs, in dialog units, controls in tab order.
#include "Resources.h"

#include <iterator>

namespace {

// One-letter aliases for the second column of the rows below, because a scoped enum would
// otherwise need its full name in each row. The unnamed namespace keeps such short names out of
// other source files.
constexpr EControlClass S = EControlClass::Static;
// Serves push buttons and check boxes alike; a row becomes a check box only through StyleCheckBox
// in its style.
constexpr EControlClass B = EControlClass::Button;
constexpr EControlClass E = EControlClass::Edit;
constexpr EControlClass A = EControlClass::Animate;
constexpr EControlClass C = EControlClass::ComboBox;

// A plain push button needs no flag but the tab stop. Rows add StyleDefault, StyleDisabled or
// StyleHidden with "|" where they differ.
constexpr uint32_t kPush = StyleTabStop;
// Includes the tab stop, so the progress window's clip, which has none, spells out its three
// animation flags instead of using this.
constexpr uint32_t kClip = StyleTabStop | StyleAnimCenter | StyleAnimTransparent | StyleAnimAutoPlay;

// The About box.
const SDialogControl kAboutControls[] = {
    {kNoControlId, S, "128", StyleIcon, 117, 4, 20, 20},
    {kNoControlId, S, "Duosplit Version 1.1", StyleNoPrefix, 141, 15, 105, 8},
    {kNoControlId, S, "Copyright (C) 2024 the Duosplit developers", StyleCenter, 100, 29, 166, 8},
    {kIdOk, B, "OK", kPush | StyleDefault, 151, 65, 66, 14},
    {kIdAboutClip, A, "", kClip, 7, 7, 88, 72},
    {kNoControlId, S, "Home page: duosplit.example", StyleCenter, 100, 47, 166, 8},
};

// The main window.
const SDialogControl kMainControls[] = {
    {kNoControlId, S, "128", StyleIcon, 7, 7, 20, 20},
    {kNoControlId, S,
     "This application splits left && right audio channels in 2 files : "
     "Filename_L.wav && Filename_R.wav.\nFirst, add all files to the source files list.\n"
     "Then select the destination folder and click the button 'Extract'...",
     0, 31, 7, 307, 28},
    {kNoControlId, S, "&Source\nFiles\nList:", StyleRight, 7, 39, 26, 29},
    {kIdListFrame, S, "", StyleBlackFrame | StyleSunken, 38, 39, 300, 134},
    {kNoControlId, S, "Use the [SPACE] key or the right mouse button to select or unselect an item of the list.",
     StyleCenter, 7, 75, 29, 98},
    {kIdAddFiles, B, "A&dd File(s)...", kPush, 38, 176, 64, 14},
    {kIdRemoveFiles, B, "&Remove File(s)", kPush, 106, 176, 64, 14},
    {kIdPlay, B, "&Play", kPush, 234, 176, 50, 14},
    {kIdStop, B, "St&op", kPush, 288, 176, 50, 14},
    {kNoControlId, S, "Destination &Folder", 0, 7, 203, 58, 8},
    {kIdDestFolder, E, "", StyleTabStop | StyleBorder | StyleAutoHScroll, 69, 201, 252, 14},
    {kIdBrowseFolder, B, "...", kPush, 324, 201, 14, 14},
    {kIdExtract, B, "&Extract Audio Channels To Files", kPush, 7, 229, 132, 14},
    {kIdAppAbout, B, "&About...", kPush, 234, 229, 50, 14},
    {kIdCancel, B, "E&xit", kPush, 288, 229, 50, 14},
};

// The progress window.
constexpr uint32_t kTimeText = StyleRight;
// Abort and Close share one rectangle (210, 161, 50 x 14). Close starts hidden, so code that shows
// it has to hide Abort, or the two overlap. Continue starts disabled because a task begins
// unpaused. The rows keep a margin of 7 units: 7 + 253 = 260 of the 267 wide, and 161 + 14 = 175
// of the 182 high.
const SDialogControl kTaskControls[] = {
    {kIdTaskName, S, "Task Name", StyleCenter | StyleVCenter, 7, 6, 253, 10},
    {kIdBarFrame, S, "", StyleBlackFrame, 7, 19, 253, 12},
    {kIdRemainingTime, S, "", kTimeText, 7, 35, 179, 8},
    {kIdElapsedTime, S, "", kTimeText, 7, 46, 179, 8},
    {kIdTotalTime, S, "", kTimeText, 7, 57, 179, 8},
    {kIdTaskClip, A, "Animate1", StyleAnimCenter | StyleAnimTransparent | StyleAnimAutoPlay, 191, 34, 69, 35},
    {kIdLogBox, E, "",
     StyleMultiLine | StyleReadOnly | StyleWantReturn | StyleAutoHScroll | StyleAutoVScroll | StyleHScroll |
         StyleVScroll | StyleSunken,
     7, 70, 253, 67},
    {kIdStepName, S, "Current Task Name", StyleCenter | StyleVCenter | StyleSunken, 7, 144, 253, 10},
    {kIdMinimize, B, "&Minimize", kPush, 7, 161, 50, 14},
    {kIdPause, B, "&Pause", kPush, 65, 161, 50, 14},
    {kIdContinue, B, "&Continue", kPush | StyleDisabled, 123, 161, 50, 14},
    {kIdAbort, B, "&Abort...", kPush, 210, 161, 50, 14},
    {kIdOk, B, "&Close", kPush | StyleHidden, 210, 161, 50, 14},
};

// The Output Options dialog; the list's items are in the order of their EOutputDepth
// mapping in the dialog's code.
constexpr uint32_t kCheck = StyleTabStop | StyleCheckBox;
// A list item is known by its place: "24-bit" is item 2 counting from 0, so a line inserted before
// it shifts the later ones. Check boxes stand 13 units apart, the last ending at 110 + 10 = 120.
// One more at 123 would reach 133 and run into the buttons at 129, so the buttons and the dialog's
// height of 150 would have to move down too.
const SDialogControl kOptionsControls[] = {
    {kNoControlId, S, "Sample &format:", StyleVCenter, 7, 7, 58, 14},
    {kIdSampleFormat, C, "16-bit\nSame as the source\n24-bit\n32-bit float", StyleTabStop, 68, 7, 122, 14},
    {kNoControlId, S, "Output &names:", StyleVCenter, 7, 25, 58, 14},
    {kIdNameScheme, C, "Numbers (_1, _L, _R)\nTrack names (iXML)\nSpeaker positions (_FL, _FR)\nPro Tools (.L, .R)",
     StyleTabStop, 68, 25, 122, 14},
    {kIdDither, B, "&Dither when reducing the bits", kCheck, 7, 45, 183, 10},
    {kIdMetadata, B, "Keep recorder &metadata (bext, iXML, cues)", kCheck, 7, 58, 183, 10},
    {kIdSkipSilent, B, "Leave out &silent channels", kCheck, 7, 71, 183, 10},
    {kIdDedupe, B, "Write &identical channels once", kCheck, 7, 84, 183, 10},
    {kIdPartial, B, "Split the whole frames of &cut files", kCheck, 7, 97, 183, 10},
    {kIdAskReplace, B, "&Ask before replacing existing files", kCheck, 7, 110, 183, 10},
    {kIdOk, B, "OK", kPush | StyleDefault, 86, 129, 50, 14},
    {kIdCancel, B, "Cancel", kPush, 140, 129, 50, 14},
};

// The counts come from std::size, so a row added to a control array is picked up without a change
// here. Ids must be unique, since a lookup stops at the first match. The progress window has
// neither a caption text nor DialogCaption, so it gets no title bar.
const SDialogTable kDialogs[] = {
    {kAboutDialogId, "About Duosplit", "MS Sans Serif", 8, DialogCaption | DialogSystemMenu, 273, 86, kAboutControls,
     std::size(kAboutControls)},
    {kMainDialogId, "Duosplit", "MS Sans Serif", 8, DialogCaption | DialogSystemMenu | DialogAppWindow, 345, 250,
     kMainControls, std::size(kMainControls)},
    {kTaskDialogId, "", "MS Sans Serif", 8, DialogCentered, 267, 182, kTaskControls, std::size(kTaskControls)},
    {kOptionsDialogId, "Output Options", "MS Sans Serif", 8, DialogCaption | DialogSystemMenu, 197, 150,
     kOptionsControls, std::size(kOptionsControls)},
};

}   // namespace

// Searches kDialogs from the front; being in an unnamed namespace, the tables can be reached from
// other files only through this function. The result points into static data: it stays valid for
// the whole run, and the caller must not free it.
const SDialogTable* FindDialogTable(int id)
{
    // The loop variable must be a reference: the address of a copy would dangle after the return.
    for (const SDialogTable& table : kDialogs)
        if (table.id == id)
            return &table;
    // Other resource numbers end here too: 101 is a menu text, not a dialog, and yields null.
    return nullptr;
}
