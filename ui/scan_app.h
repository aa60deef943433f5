#pragma once

// The application: its whole working life is the main window, run modally.
class CScanApp {
  public:
    // Runs the main window until it closes; false, so that the program then ends.
    bool InitInstance();
};

extern CScanApp theApp;
