#pragma once

#include "ui/dialog_template.h"

// Identifiers of the program's templates and of the controls that are not in ControlId.
inline constexpr int IDD_SCAN_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ABOUTBOX = 129;
inline constexpr int IDOK = 1;
inline constexpr int IDC_STATIC = -1;

extern const DialogTemplate g_scanDialogTemplate;
extern const DialogTemplate g_aboutBoxTemplate;
