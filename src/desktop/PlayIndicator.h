#pragma once
// Shows the user what the player is doing: while a file plays, the Play button reads
// "Playing", the Play and Stop buttons' tool tips name the file, and its rows in the list
// are drawn in bold. While it plays, it looks at the player every 200 ms; once the file has
// played to its end it stops the player (which closes the sound device) and shows nothing
// playing again. For the user-interface thread; the player, list and buttons must outlive it.

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class CSourceFileList;
class CWavePlayer;
class QAbstractButton;

class CPlayIndicator : public QObject
{
    Q_OBJECT

public:
    // Either button may be null (a window without it): it then shows nothing.
    CPlayIndicator(CWavePlayer& player, CSourceFileList& list, QAbstractButton* play, QAbstractButton* stop,
                   QObject* parent = nullptr);

    // Shows what the player does now; call it after every Play and Stop.
    void Update();

private:
    void ShowPlaying(const std::string& path);
    void ShowStopped();

    CWavePlayer& m_player;
    CSourceFileList& m_list;
    QAbstractButton* m_play;
    QAbstractButton* m_stop;
    QString m_playText;   // the Play button's own text and the tool tips, to go back to
    QString m_playTip;
    QString m_stopTip;
    QTimer m_watch;
};
