/*
 * Shows a file's channels in a modal window where the user picks those to use, while their levels
 * are measured in the background. The constructor reads the names from the file's header, fills
 * the model, builds the widgets and only then starts the measuring. A timer polls the progress
 * until OnMeasured hands the levels or a reason to the model and the status line. The choice lives
 * in the model alone, and its dataChanged signal keeps the OK button in step. Measuring is stopped
 * both when the dialog closes and when it is destroyed.
 */
#include "ChannelsDlg.h"

#include "ChannelTableModel.h"
#include "File.h"
#include "LevelMeterDelegate.h"
#include "LevelScaleHeader.h"
#include "MeasureProgressBar.h"
#include "SpeakerNames.h"
#include "WavMetadata.h"
#include "WavReader.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// As often as the progress window redraws its bar.
constexpr int kProgressPeriodMs = 80;

// Each channel's name: its iXML track name, else its speaker position. False with the
// reason when the header cannot be read; a file cut short still names its channels.
bool ReadChannelNames(const std::string& path, std::vector<std::string>& names, std::string& reason)
{
    // The failure returns come before names is touched, so the caller's list stays empty and its
    // size of 0 counts the channels of an unreadable file.
    CFile file;
    if (!file.OpenRead(path)) {
        reason = std::strerror(errno);
        return false;
    }
    CWavFileSource source(file);
    const SWavLayout layout = ReadWavLayout(source);
    if (!layout.hasChunks || (layout.error != EWavError::None && layout.error != EWavError::Truncated)) {
        // For a failed read the reason comes from errno, so nothing that may change errno belongs
        // between reading the layout and this line.
        reason = layout.error == EWavError::ReadFailed ? std::strerror(errno) : DescribeWavError(layout.error);
        return false;
    }
    CWavMetadata metadata;
    const bool haveMetadata = metadata.Read(source, layout) != 0;
    names = ChannelSpeakerNames(layout.channelMask, layout.channels);
    // Makes exactly one entry per channel, however many the speaker mask names; the loop below and
    // the model's rows rely on it. Channels without a position get an empty name.
    names.resize(layout.channels);
    // A track name replaces the speaker position only when it is not empty, so a file that names
    // some of its tracks shows a mix of both.
    for (uint16_t channel = 0; channel < layout.channels; ++channel)
        if (const std::string track = haveMetadata ? metadata.GetTrackName(channel) : std::string(); !track.empty())
            names[channel] = track;
    return true;
}

}   // namespace

CChannelsDlg::CChannelsDlg(const CSourceFileEntry& entry, QWidget* parent, LevelMeasureFunction measure) :
    QDialog(parent), m_measure(std::move(measure))
{
    std::vector<std::string> names;
    std::string reason;
    const bool readable = ReadChannelNames(entry.m_path.m_strPath, names, reason);
    m_channelCount = uint32_t(names.size());
    // The model must exist before BuildWindow, which attaches it to the table and sets the current
    // row. It gets its own copy of names because BuildWindow still needs them.
    m_model = new CChannelTableModel(names, entry.m_channels, this);
    BuildWindow(entry, names);
    // Connected only after BuildWindow, since UpdateOk uses the button made there. The checks set
    // in the model's constructor send no signal, so the first state is set by the direct call.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &CChannelsDlg::UpdateOk);
    UpdateOk();
    // The window still opens to show the reason. With no rows nothing can be checked, so OK stays
    // disabled and Cancel is the way out; neither timer nor measuring is started.
    if (!readable || names.empty()) {
        m_model->SetNoLevelsText(QStringLiteral("not measured"));
        m_status->setText(QStringLiteral("Can't read the file: ") +
                          QString::fromStdString(readable ? "it has no channels" : reason));
        return;
    }
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CChannelsDlg::ShowProgress);
    // The timer runs before the measuring starts, so that OnMeasured finds it to stop however soon
    // the result comes.
    m_timer->start(kProgressPeriodMs);
    m_measure.Start(entry.m_path.m_strPath, this,
                    [this](bool ok, const std::vector<SChannelLevel>& levels, const std::string& why) {
                        OnMeasured(ok, levels, why);
                    });
}

// The worker stops before the window's parts go.
CChannelsDlg::~CChannelsDlg() { m_measure.Stop(); }

void CChannelsDlg::BuildWindow(const CSourceFileEntry& entry, const std::vector<std::string>& names)
{
    setWindowTitle(QStringLiteral("Channels: ") + QString::fromStdString(entry.m_path.GetFileName()));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QString::fromStdString(entry.m_path.GetFileName() + ": " + entry.m_summary), this);
    // Plain text keeps a file name such as "<b>.wav" from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    m_table = new QTableView(this);
    m_table->setHorizontalHeader(new CLevelScaleHeader(CChannelTableModel::LevelColumn, m_table));
    // The model goes in before the header's sections are sized and the current index is set: the
    // sections exist only once the model gives columns, and setModel replaces the selection.
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(CChannelTableModel::LevelColumn, new CLevelMeterDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor, yet a click on a check box still reaches the model's setData.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->setAccessibleName(QStringLiteral("Channels"));
    QHeaderView* header = m_table->horizontalHeader();
    // The level column takes the width the other three leave; those are sized from the font, so
    // they grow with it.
    header->setSectionResizeMode(CChannelTableModel::LevelColumn, QHeaderView::Stretch);
    header->resizeSection(CChannelTableModel::NumberColumn, fontMetrics().horizontalAdvance(QStringLiteral("Channel")) + 40);
    header->resizeSection(CChannelTableModel::NameColumn, fontMetrics().horizontalAdvance(QStringLiteral("M")) * 12);
    header->resizeSection(CChannelTableModel::MarksColumn,
                          fontMetrics().horizontalAdvance(QStringLiteral("silent, same as 99")) + 16);
    // Lets eventFilter see the table's keys before the table does.
    m_table->installEventFilter(this);
    if (!names.empty())
        m_table->setCurrentIndex(m_model->index(0, CChannelTableModel::NumberColumn));
    auto* label = new QLabel(QStringLiteral("&Channels:"), this);
    // Alt+C on the label moves the focus to the table, which is why the table is made first
    // although it stands below.
    label->setBuddy(m_table);
    layout->addWidget(label);
    layout->addWidget(m_table, 1);

    auto* progressLine = new QHBoxLayout;
    m_progress = new CMeasureProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("Measuring levels"));
    m_status = new QLabel(QStringLiteral("Measuring the levels..."), this);
    // The reasons put here come from outside the dialog, so they too are shown without markup.
    m_status->setTextFormat(Qt::PlainText);
    progressLine->addWidget(m_progress, 1);
    progressLine->addWidget(m_status, 1);
    layout->addLayout(progressLine);
    layout->addLayout(BuildButtons());

    // Room for every row up to a dozen (four at least), the rest scrolls.
    const int rows = std::clamp(int(names.size()), 4, 12);
    // A file with 2 channels gets 4 rows of height and one with 20 gets 12. The vertical header is
    // hidden but still supplies the row height.
    const int tableHeight = header->sizeHint().height() + rows * m_table->verticalHeader()->defaultSectionSize() +
        2 * m_table->frameWidth();
    // The table's own height hint is swapped for the computed one: a dialog hint of 400 with a
    // table hint of 192 and a computed 300 gives 508.
    resize(std::max(640, sizeHint().width()), sizeHint().height() - m_table->sizeHint().height() + tableHeight);
    m_table->setFocus();
}

// Sets m_ok, so it must run before the first UpdateOk.
QLayout* CChannelsDlg::BuildButtons()
{
    auto* line = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Choose &All"), this);
    auto* none = new QPushButton(QStringLiteral("Choose &None"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Without this, a focused button would become the default and take Enter away from OK.
    for (QPushButton* button : {all, none, cancel})
        button->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(all, &QPushButton::clicked, this, [this] { m_model->ChooseAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { m_model->ChooseAll(false); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    line->addWidget(all);
    line->addWidget(none);
    line->addStretch(1);
    line->addWidget(m_ok);
    line->addWidget(cancel);
    return line;
}

bool CChannelsDlg::DoModal() { return exec() == QDialog::Accepted; }

std::vector<uint32_t> CChannelsDlg::GetChosenChannels() const { return m_model->GetChosen(); }

QString CChannelsDlg::GetStatusText() const { return m_status->text(); }

// OK, Cancel and Escape all end here, so measuring has stopped before exec returns to the caller.
// The destructor calls Stop again, also when nothing was ever started, so Stop has to bear both.
// The timer is tested because an unreadable file never gets one.
void CChannelsDlg::done(int result)
{
    m_measure.Stop();
    if (m_timer)
        m_timer->stop();
    QDialog::done(result);
}

// Space turns the row's check box over wherever the cursor stands in the row.
bool CChannelsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Without a current cell the row is -1, which Toggle ignores.
            m_model->Toggle(m_table->currentIndex().row());
            // The key must be consumed: in the number column the table would handle Space as well
            // and turn the box back.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CChannelsDlg::ShowProgress() { m_progress->SetRatio(m_measure.GetProgress()); }

void CChannelsDlg::OnMeasured(bool ok, const std::vector<SChannelLevel>& levels, const std::string& reason)
{
    // Stopped first, so that no later tick draws over the final state.
    if (m_timer)
        m_timer->stop();
    if (ok) {
        // The last poll may have shown less than the whole, so the bar is filled here.
        m_progress->SetRatio(1.0);
        m_model->SetLevels(levels);
        m_status->setText(QStringLiteral("Levels measured: the dark bar RMS, the light one the peak"));
    } else {
        // A failure touches only the meters and the status; the checks stay, and channels can
        // still be chosen without levels.
        m_model->SetNoLevelsText(QStringLiteral("not measured"));
        m_status->setText(QStringLiteral("Can't measure the levels: ") + QString::fromStdString(reason));
    }
}

// At least one channel must be checked, because an empty list given to the model means every
// channel and so could not stand for none.
void CChannelsDlg::UpdateOk() { m_ok->setEnabled(!m_model->GetChosen().empty()); }
