// The dialog builder over the program's own tables: every control where its table puts
// it, found by its id, with its state; static texts and their access keys.
#include "DialogTemplate.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

TEST(DialogTemplate, StaticTextShowsAmpersandsAsTheControlDoes)
{
    struct SCase
    {
        const char* text;
        bool noPrefix;
        const char* shown;
    };
    const SCase cases[] = {
        {"Left && Right", false, "Left & Right"},
        {"&Source", false, "Source"},   // the access key's mark is not shown
        {"a&&&b", false, "a&b"},
        {"&&&&", false, "&&"},
        {"end &", false, "end "},
        {"Tom && Jerry", true, "Tom && Jerry"},   // shown as it is
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.shown, CDialogTemplate::StaticText(c.text, c.noPrefix).toStdString());
    }
}

// Catches a control outside its dialog, a unit mix-up and a lost id or state.
TEST(DialogTemplate, BuildsEveryControlWhereItsTableSays)
{
    for (int id : {kAboutDialogId, kMainDialogId, kTaskDialogId}) {
        SCOPED_TRACE(id);
        const SDialogTable* table = FindDialogTable(id);
        ASSERT_NE(nullptr, table);
        const CDialogTemplate layout(*table);
        QDialog dialog;
        layout.Build(&dialog);
        EXPECT_EQ(layout.MapDialogRect(0, 0, table->cx, table->cy).size(), dialog.size());
        EXPECT_EQ(table->caption, dialog.windowTitle().toStdString());
        for (size_t i = 0; i < table->controlCount; ++i) {
            const SDialogControl& c = table->controls[i];
            SCOPED_TRACE(c.id);
            EXPECT_LE(c.x + c.cx, table->cx);
            EXPECT_LE(c.y + c.cy, table->cy);
            if (c.id == kNoControlId)
                continue;
            const QWidget* widget = CDialogTemplate::GetItem(&dialog, c.id);
            ASSERT_NE(nullptr, widget);
            EXPECT_EQ(layout.MapDialogRect(c.x, c.y, c.cx, c.cy), widget->geometry());
            EXPECT_EQ((c.style & StyleDisabled) == 0, widget->isEnabled());
            EXPECT_EQ((c.style & StyleHidden) != 0, widget->isHidden());
        }
        EXPECT_EQ(nullptr, CDialogTemplate::GetItem(&dialog, 4242));
    }
    EXPECT_EQ(nullptr, FindDialogTable(101));
}

// Four horizontal units are one average character, eight vertical units one line.
TEST(DialogTemplate, DialogUnitsArePartsOfTheFontsCharacterCell)
{
    const CDialogTemplate layout(*FindDialogTable(kTaskDialogId));
    const int x = layout.GetBaseUnitX(), y = layout.GetBaseUnitY();
    EXPECT_EQ(QFontMetrics(layout.GetFont()).height(), y);
    EXPECT_EQ(QRect(x, y, 2 * x, 2 * y), layout.MapDialogRect(4, 8, 8, 16));
}

TEST(DialogTemplate, StaticAccessKeyFocusesTheNextTabStop)
{
    QDialog dialog;
    CDialogTemplate(*FindDialogTable(kMainDialogId)).Build(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* folder = qobject_cast<QLineEdit*>(CDialogTemplate::GetItem(&dialog, kIdDestFolder));
    ASSERT_NE(nullptr, folder);
    EXPECT_FALSE(folder->hasFocus());
    QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);   // "Destination &Folder"
    EXPECT_TRUE(folder->hasFocus());

    bool found = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        found |= label->text().startsWith("This application splits left & right audio channels");
    EXPECT_TRUE(found);
}

// Where the table's "MS Sans Serif" is missing, DejaVu Sans Condensed stands in: at 8 points
// and 96 dots per inch its units are the designed 6 x 13 pixels, so each window has its
// designed size in pixels.
TEST(DialogTemplate, TheStandInFontGivesTheDesignedPixelSizes)
{
    if (!QFontDatabase::families().contains("DejaVu Sans Condensed"))
        GTEST_SKIP() << "fonts-dejavu-extra is not installed";
    if (QFontDatabase::families().contains("MS Sans Serif"))
        GTEST_SKIP() << "the designed font itself is installed";
    const struct
    {
        int id;
        QSize size;
    } cases[] = {{kMainDialogId, {518, 406}}, {kTaskDialogId, {401, 296}}, {kAboutDialogId, {410, 140}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const CDialogTemplate layout(*FindDialogTable(c.id));
        EXPECT_EQ("MS Sans Serif", layout.GetFont().family());   // still the first choice
        EXPECT_EQ("DejaVu Sans Condensed", QFontInfo(layout.GetFont()).family());
        EXPECT_EQ(6, layout.GetBaseUnitX());
        EXPECT_EQ(13, layout.GetBaseUnitY());
        QDialog dialog;
        layout.Build(&dialog);
        EXPECT_EQ(c.size, dialog.size());
        EXPECT_EQ("DejaVu Sans Condensed", QFontInfo(dialog.findChild<QLabel*>()->font()).family());
    }
}

// Static texts underline their access keys as the buttons do, and no text loses a line to
// its box, in whatever font stands in.
TEST(DialogTemplate, StaticTextsUnderlineTheirAccessKeysAndShowWhole)
{
    for (int id : {kAboutDialogId, kMainDialogId, kTaskDialogId}) {
        SCOPED_TRACE(id);
        QDialog dialog;
        CDialogTemplate(*FindDialogTable(id)).Build(&dialog);
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            }
            EXPECT_LE(label->geometry().right(), dialog.width());
        }
    }
    QDialog dialog;
    CDialogTemplate(*FindDialogTable(kMainDialogId)).Build(&dialog);
    QStringList underlined;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->textFormat() == Qt::RichText)
            underlined << label->text();
    EXPECT_EQ((QStringList{"<u>S</u>ource<br>Files<br>List:", "Destination <u>F</u>older"}), underlined);
}
