// duosplit: the desktop program. Its one window is the main window; when it closes, the
// program ends.
#include "SplitterApp.h"

int main(int argc, char** argv)
{
    CSplitterApp theApp(argc, argv);
    theApp.InitInstance();
    return 0;
}
