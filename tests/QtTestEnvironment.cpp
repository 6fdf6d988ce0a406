// One QApplication for the whole run of a window test program, on the offscreen platform
// unless the environment chooses another. Linked into the programs registered with QT_APP.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class CQtTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "duosplit_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CQtTestEnvironment);

}   // namespace
