#pragma once

#include <QIcon>

// The program icon IDR_MAINFRAME, 32 x 32 and 16 x 16.
QIcon ProgramIcon();
