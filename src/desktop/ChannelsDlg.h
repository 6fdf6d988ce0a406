#pragma once
// CChannelsDlg: the Channels view of one listed file: a table of its channels (number with
// a check box, name, level meter, marks; CChannelTableModel), a progress bar while the
// levels are measured, and the buttons Choose All, Choose None, OK and Cancel. The check
// boxes choose the channels of the file's next run; OK gives the choice back (it cannot be
// pressed with none chosen), Cancel, Escape and the close box leave the file's choice as it
// was.
//
// The window opens at once: only the file's header is read on the window's thread (for
// the channels and their names), while the levels are measured on a worker (CLevelMeasure)
// whose progress an 80 ms timer shows. Closing the window, however it closes, stops the
// measuring at its next block.
//
// Keys: Alt+C the table, Up and Down move in it, Space turns the check box of the row at
// the cursor over wherever the cursor stands in the row; Alt+A and Alt+N choose all and
// none, Enter is OK, Escape Cancel.
#include "LevelMeasure.h"
#include "SourceFileEntry.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class CChannelTableModel;
class CMeasureProgressBar;
class QLabel;
class QLayout;
class QPushButton;
class QTableView;
class QTimer;

class CChannelsDlg : public QDialog
{
    Q_OBJECT

public:
    CChannelsDlg(const CSourceFileEntry& entry, QWidget* parent, LevelMeasureFunction measure = MeasureChannelLevels);
    ~CChannelsDlg() override;

    // Shows the window modally; true when OK closed it.
    bool DoModal();
    // The checked channels, from 1, in order.
    std::vector<uint32_t> GetChosenChannels() const;
    // The file's channels as its header gives them (0 when it cannot be read).
    uint32_t GetChannelCount() const { return m_channelCount; }
    bool IsMeasuring() const { return m_measure.IsRunning(); }

    QTableView* GetTable() const { return m_table; }
    CChannelTableModel* GetModel() const { return m_model; }
    CMeasureProgressBar* GetProgressBar() const { return m_progress; }
    QString GetStatusText() const;

    // Closing the window by any way stops the measuring first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow(const CSourceFileEntry& entry, const std::vector<std::string>& names);
    QLayout* BuildButtons();
    void OnMeasured(bool ok, const std::vector<SChannelLevel>& levels, const std::string& reason);
    void ShowProgress();
    void UpdateOk();

    CLevelMeasure m_measure;
    uint32_t m_channelCount = 0;
    CChannelTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    CMeasureProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QTimer* m_timer = nullptr;
};
