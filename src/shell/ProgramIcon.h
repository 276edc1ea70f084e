// The program's icon, which every window of the program and of its helper programs carries.
#pragma once

// Gives the application the program's icon: every window without one of its own (the main
// window, the dialogs, the message boxes) shows it in its title bar and the desktop's task list.
// Called once the application exists: by the main window when it is made, and by each helper
// program.
void SetProgramIcon();
