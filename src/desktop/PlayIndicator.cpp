#include "PlayIndicator.h"

#include "SourceFileList.h"
#include "WavePlayer.h"

#include <QAbstractButton>
#include <QFile>

namespace {

// The access key stays that of "&Play", so Alt+P plays the cursor row's file again.
const char kPlayingText[] = "&Playing";
constexpr int kWatchMs = 200;

}   // namespace

CPlayIndicator::CPlayIndicator(CWavePlayer& player, CSourceFileList& list, QAbstractButton* play, QAbstractButton* stop,
                               QObject* parent) :
    QObject(parent),
    m_player(player), m_list(list), m_play(play), m_stop(stop)
{
    if (m_play) {
        m_playText = m_play->text();
        m_playTip = m_play->toolTip();
    }
    if (m_stop)
        m_stopTip = m_stop->toolTip();
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &CPlayIndicator::Update);
}

void CPlayIndicator::Update()
{
    if (m_player.IsPlaying()) {
        ShowPlaying(m_player.GetPath());
        return;
    }
    // Played to its end: nothing more will sound, so the device goes back to the system.
    if (m_player.GetDeviceId() != 0)
        m_player.Stop();
    ShowStopped();
}

void CPlayIndicator::ShowPlaying(const std::string& path)
{
    // Paths are the file system's bytes; the tool tip shows them as the system names them.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    if (m_play) {
        m_play->setText(QString::fromLatin1(kPlayingText));
        m_play->setToolTip(shown);
    }
    if (m_stop)
        m_stop->setToolTip(shown);
    m_list.SetPlayingPath(path);
    if (!m_watch.isActive())
        m_watch.start();
}

void CPlayIndicator::ShowStopped()
{
    m_watch.stop();
    if (m_play) {
        m_play->setText(m_playText);
        m_play->setToolTip(m_playTip);
    }
    if (m_stop)
        m_stop->setToolTip(m_stopTip);
    m_list.SetPlayingPath(std::string());
}
