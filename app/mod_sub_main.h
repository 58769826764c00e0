#pragma once
// Startup, the switches between the two windows, and the exit.

// Shows the main window and loads the demo window without showing it.
void Main();
// Hides the main window, then shows the demo window.
void SwitchToDemo();
// Hides the demo window, then shows the main window.
void SwitchToMain();
// Unloads the demo window, then the main window, and ends the process.
[[noreturn]] void ExitApplication();
