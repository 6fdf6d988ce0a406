#pragma once
// The program's resources: dialog layouts, the About menu text, the two icons and the two
// animation clips, found by their resource numbers. The pictures and clips are made by
// tools/MakeResources at build time and compiled into the program as Qt resources.
#include "DialogTable.h"

#include <QByteArray>
#include <QPixmap>
#include <string>

// Resource numbers.
constexpr int kAboutDialogId = 100;     // the About box
constexpr int kAboutMenuTextId = 101;   // "&About Duosplit..." of the system menu
constexpr int kMainDialogId = 102;      // the main window
constexpr int kOptionsDialogId = 103;   // the Output Options dialog
constexpr int kBigIconId = 128;         // 32 x 32, 256 colours
constexpr int kSmallIconId = 130;       // 16 x 16, 256 colours
constexpr int kAboutClipId = 135;       // 100 frames of 100 x 100, uncompressed 8-bit
constexpr int kTaskDialogId = 136;      // the progress window
constexpr int kTaskClipId = 137;        // 6 frames of 48 x 48, 8-bit run-length encoded

// Control ids shared by the dialogs and the code behind them.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdDestFolder = 1000;   // main window: destination folder edit box
constexpr int kIdListFrame = 1001;    //   placeholder frame of the source-files list
constexpr int kIdBrowseFolder = 1002;
constexpr int kIdAddFiles = 1003;
constexpr int kIdRemoveFiles = 1004;
constexpr int kIdPlay = 1005;
constexpr int kIdStop = 1007;
constexpr int kIdAboutClip = 1007;   // About box: its animation control
constexpr int kIdExtract = 1008;
constexpr int kIdAbort = 1009;   // progress window
constexpr int kIdPause = 1010;
constexpr int kIdContinue = 1011;
constexpr int kIdLogBox = 1013;
constexpr int kIdStepName = 1014;
constexpr int kIdTaskName = 1015;
constexpr int kIdRemainingTime = 1016;
constexpr int kIdMinimize = 1017;
constexpr int kIdElapsedTime = 1018;
constexpr int kIdBarFrame = 1019;
constexpr int kIdTotalTime = 1020;
constexpr int kIdTaskClip = 1021;
constexpr int kIdAppAbout = 57664;      // main window: the About button
constexpr int kIdSampleFormat = 1100;   // Output Options: the sample format list
constexpr int kIdDither = 1101;         //   check boxes
constexpr int kIdMetadata = 1102;
constexpr int kIdNameScheme = 1103;   //   the naming scheme list
constexpr int kIdPartial = 1104;
constexpr int kIdAskReplace = 1105;
constexpr int kIdSkipSilent = 1106;
constexpr int kIdDedupe = 1107;

// The dialog layout with that resource number, or nullptr.
const SDialogTable* FindDialogTable(int id);

// The string resource with that number, or an empty text.
std::string LoadResString(int id);

// The icon's picture at its own size, or a null pixmap for an unknown number.
QPixmap LoadResIcon(int id);

// The bytes of the AVI clip with that number, or an empty array.
QByteArray LoadResClip(int id);

// The Qt resource path under which an icon or clip is stored ("" for an unknown number).
const char* ResourcePath(int id);

// The program's file and product version, "1.1.0.1".
const char* GetProductVersion();
