// The About box, opened twice through its modal run and closed with Enter: each box is
// new, so its animation starts again from the first frame.
#include "AboutDlg.h"
#include "AnimateCtrl.h"
#include "DialogTemplate.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

TEST(AboutDlg, OpensTwiceWithItsAnimationFromTheFirstFrameAndEnterCloses)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CAboutDlg box;
        EXPECT_EQ("About Duosplit", box.windowTitle().toStdString());
        CAnimateCtrl* clip = box.GetAnimation();
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(100, clip->GetFrameCount());
        EXPECT_EQ(0, clip->GetCurrentFrame());

        int frameSeen = -1;
        bool playing = false;
        QTimer::singleShot(0, &box, [&] {
            for (int i = 0; i < 5; ++i)
                clip->AdvanceFrame();
            frameSeen = clip->GetCurrentFrame();
            playing = clip->IsPlaying();
            QTest::keyClick(&box, Qt::Key_Return);   // OK is the default button
        });
        EXPECT_EQ(QDialog::Accepted, box.DoModal());
        EXPECT_EQ(5, frameSeen);
        EXPECT_TRUE(playing);
    }
}

TEST(AboutDlg, ShowsTheIconAndTheVersionLine)
{
    CAboutDlg box;
    bool version = false, icon = false;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        version |= label->text() == "Duosplit Version 1.1";
        icon |= label->pixmap().size() == QSize(32, 32);
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(icon);
    EXPECT_STREQ("1.1.0.1", GetProductVersion());
    EXPECT_EQ("&About Duosplit...", LoadResString(kAboutMenuTextId));
}
