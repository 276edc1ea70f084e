// The program's run inside the application that main() makes: the data module, the main window,
// the message loop and the close after it.
#pragma once

// Makes the data module and the main window, runs the message loop until the window closes, then
// closes the tables while the window still hears what their close finds (TfMain::CloseAtEnd) and
// lets the window and the data module go. Gives the loop's exit code, and in `signal` the signal
// that ended the program (TfMain::EndOnSignal), or 0; the caller ends with that signal once its
// application is gone (EndBySignal).
int RunProgram(int& signal);
