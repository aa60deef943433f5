/*
 * Holds the two dialogs as constant tables, laid out in dialog units, for the renderer to turn
 * into widgets. The scan dialog keeps a margin of 7 units: its rightmost controls end at 313 of
 * 320 and the progress bar at 120 of 127. The templates at the end only refer to the control
 * arrays, so a control is added or moved in its array, and its place there decides the tab order.
 */
#include "ui/dialog_templates.h"

#include "scan/program_texts.h"
#include "scan/scan_report.h"
#include "talmoro_version.h"

namespace {

constexpr unsigned kButton = kTabStop;
// The list grows with the window; the buttons and counters stay at its right edge, the
// progress bar at its bottom.
constexpr unsigned kRight = kFollowRight;
constexpr unsigned kCaption = kGroup;
// Flush right, so that numbers of different lengths end at the same edge: 274 + 39 = 313.
constexpr unsigned kNumber = kGroup | kAlignRight;

// A caption and its number must have the same y, with the caption on the left, because
// TieCountersToCaptions pairs them that way: x 201 and x 274 at y 28, for instance. Captions keep
// IDC_STATIC and numbers an id of their own, or they are not paired.
constexpr ControlTemplate kScanDialogControls[] = {
    {ControlKind::PushButton,
     IDC_CHECK,
     "IDC_CHECK",
     "Проверить...",
     {201, 7, 50, 14},
     kButton,
     kRight},
    {ControlKind::PushButton,
     IDC_ABOUT,
     "IDC_ABOUT",
     "О программе...",
     {259, 7, 54, 14},
     kButton,
     kRight},
    {ControlKind::ListView,
     IDC_RESULTS,
     "IDC_RESULTS",
     "List1",
     {7, 7, 191, 99},
     kBorder | kTabStop,
     kGrowWidth | kGrowHeight},
    {ControlKind::ProgressBar,
     IDC_PROGRESS,
     "IDC_PROGRESS",
     "Progress1",
     {7, 112, 306, 8},
     kBorder,
     kFollowBottom | kGrowWidth},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     kCaptionChecked,
     {201, 28, 61, 8},
     kCaption,
     kRight},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     kCaptionInfected,
     {201, 40, 61, 8},
     kCaption,
     kRight},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     kCaptionCured,
     {201, 52, 61, 8},
     kCaption,
     kRight},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     kCaptionDeleted,
     {201, 64, 61, 8},
     kCaption,
     kRight},
    {ControlKind::StaticText, IDC_CHECKED, "IDC_CHECKED", "0", {274, 28, 39, 9}, kNumber, kRight},
    {ControlKind::StaticText, IDC_INFECTED, "IDC_INFECTED", "0", {274, 40, 39, 9}, kNumber, kRight},
    {ControlKind::StaticText, IDC_CURED, "IDC_CURED", "0", {274, 52, 39, 9}, kNumber, kRight},
    {ControlKind::StaticText, IDC_DELETED, "IDC_DELETED", "0", {274, 64, 39, 9}, kNumber, kRight},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     kCaptionTime,
     {201, 76, 61, 8},
     kCaption,
     kRight},
    {ControlKind::StaticText, IDC_TIME, "IDC_TIME", "0", {274, 76, 39, 9}, kNumber, kRight},
};

// TALMORO_VERSION has to be a string literal, because it is joined with its neighbours at compile
// time.
constexpr ControlTemplate kAboutBoxControls[] = {
    {ControlKind::PushButton, IDOK, "IDOK", "OK", {34, 20, 50, 14}, kTabStop | kDefaultButton},
    {ControlKind::StaticText,
     IDC_STATIC,
     "IDC_STATIC",
     "Talmoro " TALMORO_VERSION ", сканер вирусов",
     {7, 7, 106, 8},
     kCaption},
};

}  // namespace

const DialogTemplate g_scanDialogTemplate = {
    IDD_SCAN_DIALOG, "Talmoro", {0, 0, 320, 127},    kMinimizeBox | kAppWindow | kResizable,
    "MS Sans Serif", 8,         kScanDialogControls,
};

const DialogTemplate g_aboutBoxTemplate = {
    IDD_ABOUTBOX, "О программе...", {0, 0, 120, 41}, 0, "MS Sans Serif", 8, kAboutBoxControls,
};
