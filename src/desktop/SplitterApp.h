#pragma once
// CSplitterApp: the desktop program's application object. It names the application after
// its executable, gives every window the program's icons and runs the main window
// (CMainDlg) modally; the program ends when that window closes. Before the window shows,
// it finds the log's place (CLogPlace) and puts the files named at start into the list.
//
// AfxMessageBox: the one way the program shows a message. Every box is captioned with the
// application's title, has an OK button and is modal; tests put a hook in its place so
// that nothing waits for a click.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class CMainDlg;

class CSplitterApp : public QApplication
{
public:
    // argc and argv as main received them; they must outlive the object.
    CSplitterApp(int& argc, char** argv);
    ~CSplitterApp() override;

    // Runs the main window modally, as the application's main window, and destroys it
    // (which stops any playback). Returns false: the program then ends instead of
    // entering an event loop of its own.
    virtual bool InitInstance();

    // The files and folders that join the list before the window shows (the command line).
    void SetStartFiles(std::vector<std::string> paths);

    // What InitInstance does to a new main window before it shows: its log goes where
    // CLogPlace says (a place that cannot be made is said once on stderr), and paths join
    // the list as dropped files do, in their order.
    static void PrepareMainDlg(CMainDlg& dlg, const std::vector<std::string>& paths);

    // The executable's file name without its extension.
    static QString GetTitle();

private:
    std::vector<std::string> m_startFiles;
};

// What a message box would have shown: its caption, text and icon.
using MessageBoxHook = std::function<void(const std::string& caption, const std::string& text, QMessageBox::Icon icon)>;

// Shows text in a modal box with an OK button over the active window (or the application's
// main window), captioned CSplitterApp::GetTitle(), and returns when it is closed. An OK
// box without an icon of its own shows the warning icon. While a hook is set, the hook is
// called instead and nothing is shown.
void AfxMessageBox(const std::string& text, QMessageBox::Icon icon = QMessageBox::Warning);

// The same box with a "Show Details..." button that opens details (none when empty). A
// hook receives text, then a blank line and details when there are any.
void AfxMessageBox(const std::string& text, const std::string& details, QMessageBox::Icon icon);

// Replaces the boxes with hook; an empty hook shows real boxes again.
void SetMessageBoxHook(MessageBoxHook hook);

// A question before something is done: its buttons, the first of them the one that goes
// ahead and the default, the last the one that Escape and the close box answer with; and
// an optional check box ("Don't ask again") that starts clear.
struct SQuestion
{
    std::string text;
    std::vector<std::string> buttons;   // "&" marks an access key
    std::string checkText;              // empty: no check box
};

// What a question would have answered: the index of the button pressed; checked is the
// check box's final state.
using QuestionHook = std::function<int(const std::string& caption, const SQuestion& question, bool& checked)>;

// Asks the question in a modal box captioned like AfxMessageBox's, with the question
// icon, and returns the index of the button pressed. *checked (when given) receives the
// check box's state. While a hook is set, the hook answers instead.
int AfxQuestion(const SQuestion& question, bool* checked = nullptr);

// Replaces the questions with hook; an empty hook asks for real again.
void SetQuestionHook(QuestionHook hook);
