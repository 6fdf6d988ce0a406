// The program's own application object for the whole run of the main window tests, on the
// offscreen platform and SDL's disk driver unless the environment chooses others. The disk
// driver writes into a file of this run's own, removed at the end.
#include "SplitterApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CAppTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "desktop_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
            qputenv("SDL_AUDIODRIVER", "disk");
        m_soundFile = (std::filesystem::temp_directory_path() /
                       ("duosplit-app-sound-" + std::to_string(::getpid()) + ".raw")).string();
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(m_soundFile));
        m_app = new CSplitterApp(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        std::remove(m_soundFile.c_str());
    }

private:
    CSplitterApp* m_app = nullptr;
    std::string m_soundFile;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CAppTestEnvironment);

} // namespace
