#pragma once

#include <QIcon>

// The program icon IDR_MAINFRAME, at every size installed for the desktop: 16 to 256 pixels.
QIcon ProgramIcon();
