// What the Channels view's measuring costs beside the window: the program's peak resident
// memory while the view measures a file, less its resident memory with a window up and a
// view of the same file shown once already without measuring (so that fonts, styles and
// the view's own widgets are counted out), and how long the measuring takes.
//
//     channels_view_bench FILE
//
// prints "FILE seconds MiB" on one line (exit 1 when the levels could not be measured).
// scripts/bench runs it over files of several lengths.
#include "ChannelsDlg.h"
#include "SplitterApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: channels_view_bench FILE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CSplitterApp app(argc, argv);
    QWidget window;
    window.resize(700, 500);
    window.show();
    QTest::qWait(200);
    const CSourceFileEntry entry = CSourceFileEntry::FromFile(argv[1]);
    {
        CChannelsDlg warm(entry, &window, [](const std::string&, std::vector<SChannelLevel>&,
                                             const std::function<bool(uint64_t, uint64_t)>&, std::string&) {
            return false;
        });
        warm.show();
        QTest::qWait(200);
    }
    QTest::qWait(100);
    std::ofstream("/proc/self/clear_refs") << "5";   // the peak starts again from here
    const long before = StatusKib("VmRSS");
    QElapsedTimer clock;
    clock.start();
    CChannelsDlg view(entry, &window);
    view.show();
    while (view.IsMeasuring())
        QTest::qWait(5);
    QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const long peak = StatusKib("VmHWM");
    std::printf("%s %.3f %.2f\n", argv[1], seconds, double(peak - before) / 1024.0);
    return view.GetStatusText().startsWith(QStringLiteral("Levels measured")) ? 0 : 1;
}
