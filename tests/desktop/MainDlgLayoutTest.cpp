// The main window's size and keys as a user meets them, offscreen: the designed size as the
// smallest, controls anchored to their edges while the list takes the extra room, Alt+S to
// the list, and the names assistive technology reads.
#include "DialogTemplate.h"
#include "MainDlg.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

class MainDlgLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dlg = std::make_unique<CMainDlg>();
        m_dlg->show();
        m_dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    }

    QRect Designed(int id) const
    {
        const SDialogTable& table = *FindDialogTable(kMainDialogId);
        const CDialogTemplate layout(table);
        for (size_t i = 0; i < table.controlCount; ++i) {
            const SDialogControl& c = table.controls[i];
            if (c.id == id)
                return layout.MapDialogRect(c.x, c.y, c.cx, c.cy);
        }
        return QRect();
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

}   // namespace

// At the designed size every control stands where the template puts it and the list's
// columns keep their widths; larger, the list takes the room and the last column widens
// into it, buttons below the list follow the bottom edge, those on the right the right
// edge; back at the designed size everything is as it was, pixel for pixel.
TEST_F(MainDlgLayoutTest, ControlsKeepTheirEdgesAndTheListTakesTheExtraRoom)
{
    const QSize designed = m_dlg->size();
    EXPECT_EQ(designed, m_dlg->minimumSize());
    EXPECT_GT(m_dlg->maximumWidth(), designed.width());
    CSourceFileList& list = m_dlg->GetSourceList();
    const int ids[] = {kIdListFrame,  kIdAddFiles,     kIdRemoveFiles, kIdPlay,     kIdStop,
                       kIdDestFolder, kIdBrowseFolder, kIdExtract,     kIdAppAbout, kIdCancel};
    for (int id : ids)
        EXPECT_EQ(Designed(id), m_dlg->GetItem(id)->geometry()) << id;
    const int lastWidth = list.GetHeader()->sectionSize(3);
    EXPECT_EQ(lastWidth, list.GetNaturalColumnWidth(3));
    const QImage before = m_dlg->grab().toImage();

    struct SMove
    {
        int id;
        int dx;
        int dy;
        int dw;
        int dh;
    };
    const int dx = 700, dy = 150;
    const SMove moves[] = {
        // the list (and its frame) grows both ways
        {kIdListFrame, 0, 0, dx, dy},
        // below the list on the left: down only
        {kIdAddFiles, 0, dy, 0, 0},
        {kIdRemoveFiles, 0, dy, 0, 0},
        {kIdExtract, 0, dy, 0, 0},
        // below the list on the right: down and right
        {kIdPlay, dx, dy, 0, 0},
        {kIdStop, dx, dy, 0, 0},
        {kIdBrowseFolder, dx, dy, 0, 0},
        {kIdAppAbout, dx, dy, 0, 0},
        {kIdCancel, dx, dy, 0, 0},
        // the destination edit box widens between its label and the chooser button
        {kIdDestFolder, 0, dy, dx, 0},
    };
    m_dlg->resize(designed + QSize(dx, dy));
    QApplication::processEvents();
    for (const SMove& m : moves) {
        SCOPED_TRACE(m.id);
        const QRect d = Designed(m.id);
        EXPECT_EQ(QRect(d.x() + m.dx, d.y() + m.dy, d.width() + m.dw, d.height() + m.dh),
                  m_dlg->GetItem(m.id)->geometry());
    }
    EXPECT_EQ(m_dlg->GetItem(kIdListFrame)->geometry().adjusted(2, 2, -2, -2), list.geometry());
    // Every column shows now; the last one ends at the view's right edge.
    EXPECT_EQ(list.viewport()->width(), list.GetHeader()->length());
    EXPECT_GT(list.GetHeader()->sectionSize(3), lastWidth);
    EXPECT_EQ(lastWidth, list.GetNaturalColumnWidth(3));

    m_dlg->resize(designed);
    QApplication::processEvents();
    EXPECT_EQ(lastWidth, list.GetHeader()->sectionSize(3));
    EXPECT_EQ(before, m_dlg->grab().toImage());
}

// The smallest size is the designed one.
TEST_F(MainDlgLayoutTest, CannotShrinkBelowTheDesignedSize)
{
    const QSize designed = m_dlg->size();
    m_dlg->resize(designed - QSize(100, 100));
    QApplication::processEvents();
    EXPECT_EQ(designed, m_dlg->size());
}

// Alt+S, the access key of "Source Files List:", moves the focus to the list (also when the
// focus is in the edit box, which takes letters); Alt+F still goes to the edit box.
TEST_F(MainDlgLayoutTest, AltSMovesTheFocusToTheList)
{
    CSourceFileList& list = m_dlg->GetSourceList();
    QWidget* edit = m_dlg->GetItem(kIdDestFolder);
    ASSERT_EQ(m_dlg->GetItem(kIdAddFiles), QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(&list, QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(edit, QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(&list, QApplication::focusWidget());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(edit)->text().isEmpty());
}

// The controls whose text says little or nothing have a name of their own.
TEST_F(MainDlgLayoutTest, ControlsHaveAccessibleNames)
{
    struct SName
    {
        QObject* control;
        const char* name;
    };
    const SName names[] = {
        {&m_dlg->GetSourceList(), "Source Files List"},
        {m_dlg->GetItem(kIdDestFolder), "Destination Folder"},
        {m_dlg->GetItem(kIdBrowseFolder), "Choose destination folder"},
    };
    for (const SName& n : names) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(n.control);
        ASSERT_NE(nullptr, control) << n.name;
        EXPECT_EQ(n.name, control->text(QAccessible::Name).toStdString());
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&m_dlg->GetSourceList());
    EXPECT_EQ(QAccessible::Table, list->role());
    EXPECT_FALSE(list->text(QAccessible::Description).isEmpty());
}
