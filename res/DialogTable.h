#pragma once
// The dialog layouts as plain tables: one SDialogTable per dialog, one SDialogControl per
// control, positions and sizes in dialog units. CDialogTemplate (src/task) turns a table
// into widgets; the tables themselves are data and know nothing of Qt.
#include <cstddef>
#include <cstdint>

// What a control is. A static may be a text, a frame or an icon (see the style flags).
enum class EControlClass
{
    Static,
    Button,
    Edit,
    Animate,
    ComboBox,   // a drop-down list; its text holds the items, one a line
};

// Style flags of a control; which ones apply depends on its class.
enum EControlStyle : uint32_t
{
    // every class
    StyleHidden = 1u << 0,
    StyleDisabled = 1u << 1,
    StyleTabStop = 1u << 2,
    StyleSunken = 1u << 3,   // a thin sunken edge around the control
    // static texts: horizontal alignment (left when neither is set), vertical centring
    StyleCenter = 1u << 4,
    StyleRight = 1u << 5,
    StyleVCenter = 1u << 6,
    StyleNoPrefix = 1u << 7,   // "&" is shown as it is instead of marking an access key
    // static subtypes: a one-pixel black frame, or an icon whose text is its resource path
    StyleBlackFrame = 1u << 8,
    StyleIcon = 1u << 9,
    // buttons
    StyleDefault = 1u << 10,   // Enter presses it
    // edit boxes
    StyleMultiLine = 1u << 11,
    StyleReadOnly = 1u << 12,
    StyleWantReturn = 1u << 13,
    StyleAutoHScroll = 1u << 14,
    StyleAutoVScroll = 1u << 15,
    StyleHScroll = 1u << 16,
    StyleVScroll = 1u << 17,
    StyleBorder = 1u << 18,
    // animation controls
    StyleAnimCenter = 1u << 19,
    StyleAnimTransparent = 1u << 20,
    StyleAnimAutoPlay = 1u << 21,
    // buttons: a check box with its text beside it
    StyleCheckBox = 1u << 22,
};

// Control id of the controls that nobody looks up (labels, icons).
constexpr int kNoControlId = -1;

struct SDialogControl
{
    int id;
    EControlClass controlClass;
    const char* text;   // "\n" breaks a line; "&&" is one "&" unless StyleNoPrefix
    uint32_t style;     // EControlStyle flags
    int x, y, cx, cy;   // dialog units
};

// Window flags of a dialog.
enum EDialogStyle : uint32_t
{
    DialogCaption = 1u << 0,   // a title bar with the caption and a close box
    DialogSystemMenu = 1u << 1,
    DialogCentered = 1u << 2,    // centred on the screen rather than on its owner
    DialogAppWindow = 1u << 3,   // has its own taskbar button
};

struct SDialogTable
{
    int id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    uint32_t style;   // EDialogStyle flags
    int cx, cy;       // client size in dialog units
    const SDialogControl* controls;
    size_t controlCount;
};
