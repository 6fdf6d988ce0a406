#pragma once
// CDialogTemplate: turns a dialog table (res/DialogTable.h) into Qt widgets.
//
// Positions and sizes are in dialog units, converted through the dialog font's metrics:
// a horizontal unit is a quarter of the font's average character width, a vertical unit
// an eighth of its character height, so a layout keeps its proportions whatever font
// the system substitutes for the one the table names. Where the table's font is missing,
// DejaVu Sans Condensed stands in: its units at 8 points match the designed 6 x 13 pixels.
//
// Controls become: static texts QLabel (with "&&" shown as "&", a lone "&" marking the
// access key that moves the focus to the next tab stop, or to the control placed over a
// black frame with an id, shown underlined), black frames QFrame, icons a
// QLabel with the icon at its own size, buttons QPushButton (check boxes QCheckBox),
// multi-line edit boxes QPlainTextEdit, one-line edit boxes QLineEdit, animations
// CAnimateCtrl, drop-down lists QComboBox. Each control
// with an id can be found again with GetItem.
#include "DialogTable.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

class CDialogTemplate
{
public:
    explicit CDialogTemplate(const SDialogTable& table);

    // Gives dialog the table's font, caption, window flags and fixed client size, and
    // creates every control as its child in table order, so the tab order follows the
    // table. A centred dialog is placed in the middle of its screen. Call once, on a
    // dialog without children.
    void Build(QWidget* dialog) const;

    // A rectangle in dialog units as pixels of this dialog.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    // Pixels of 4 horizontal and of 8 vertical dialog units: the average character
    // width and the character height of the dialog font.
    int GetBaseUnitX() const { return m_baseX; }
    int GetBaseUnitY() const { return m_baseY; }
    const QFont& GetFont() const { return m_font; }

    // The control with that id among dialog's children, or nullptr when there is none.
    static QWidget* GetItem(const QWidget* dialog, int id);

    // A static text as the control shows it: "&&" becomes "&" and a lone "&" (the mark
    // of the access key) disappears; with noPrefix the text is shown as it is.
    static QString StaticText(const char* text, bool noPrefix = false);
    static QString StaticText(const QString& text, bool noPrefix = false);

    // Moves a top-level widget to the middle of the screen it is on.
    static void CenterOnScreen(QWidget* widget);

private:
    QWidget* CreateControl(const SDialogControl& control, QWidget* parent) const;
    void AddAccessKeys(QWidget* dialog, const std::vector<QWidget*>& made) const;
    static void FitStaticText(QLabel* label, const std::vector<QWidget*>& made, int dialogWidth);

    const SDialogTable& m_table;
    QFont m_font;
    int m_baseX;
    int m_baseY;
};
