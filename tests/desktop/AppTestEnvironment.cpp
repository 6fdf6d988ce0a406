// The program's own application object for the whole run of the main window tests, on the
// offscreen platform and SDL's disk driver unless the environment chooses others. The disk
// driver writes into a file of this run's own, removed at the end. The settings live in a
// folder of this run's own too, so that no test reads the user's or another run's, and
// every test starts without a settings file, as a first start of the program does; and
// questions answer with their first button unless a test asks them itself, so that no
// question waits for a click.
#include "SplitterApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
        m_soundFile =
            (std::filesystem::temp_directory_path() / ("duosplit-app-sound-" + std::to_string(::getpid()) + ".raw"))
                .string();
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(m_soundFile));
        m_configFolder =
            (std::filesystem::temp_directory_path() / ("duosplit-app-config-" + std::to_string(::getpid()))).string();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_configFolder));
        SetQuestionHook([](const std::string&, const SQuestion&, bool&) { return 0; });
        m_app = new CSplitterApp(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        std::remove(m_soundFile.c_str());
        std::error_code error;
        std::filesystem::remove_all(m_configFolder, error);
    }

private:
    CSplitterApp* m_app = nullptr;
    std::string m_soundFile;
    std::string m_configFolder;
};

// What one test's window remembered never reaches the next test.
class CFreshSettings : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { RemoveSettings(); }
    void OnTestEnd(const ::testing::TestInfo&) override { RemoveSettings(); }
    static void RemoveSettings()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            std::remove((qgetenv("XDG_CONFIG_HOME").toStdString() + "/duosplit/duosplit.conf").c_str());
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CAppTestEnvironment);
const bool kFreshSettings = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshSettings);
    return true;
}();

}   // namespace
