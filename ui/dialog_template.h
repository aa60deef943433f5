#pragma once

#include <span>

// The form of a dialog template: the dialog's frame and every control with its identifier,
// kind, text, place and styles. Positions and sizes are dialog units, which the renderer turns
// into pixels from the dialog font, so a template keeps its proportions at any font size.

enum class ControlKind { PushButton, ListView, ProgressBar, StaticText };

// The control styles that differ between the controls of our templates.
enum ControlStyle : unsigned {
    kTabStop = 1u << 0,        // reached with Tab
    kGroup = 1u << 1,          // starts a group; kept as the template has it, though only
                               // static texts carry it and they never take the focus
    kBorder = 1u << 2,         // a thin frame around the control
    kAlignRight = 1u << 3,     // static text flush right (left otherwise)
    kDefaultButton = 1u << 4,  // the push button that Enter presses wherever the focus is
};

// The frame styles that differ between our two dialogs.
enum DialogStyle : unsigned {
    kMinimizeBox = 1u << 0,  // a minimise box in the caption
    kAppWindow = 1u << 1,    // an entry of its own in the taskbar
    kResizable = 1u << 2,    // a sizing border and a maximise box; the template's size is the
                             // smallest
};

// How a control follows a resizable dialog from the template's size: by default it keeps its
// place measured from the dialog's left and top edges.
enum ControlAnchor : unsigned {
    kFollowRight = 1u << 0,   // keeps its distance to the right edge
    kFollowBottom = 1u << 1,  // keeps its distance to the bottom edge
    kGrowWidth = 1u << 2,     // keeps its distances to both sides
    kGrowHeight = 1u << 3,    // keeps its distances to the top and the bottom
};

// A rectangle in dialog units.
struct DialogRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* name;  // the identifier's name; the widget's object name
    const char* text;  // UTF-8; lists and progress bars keep it but do not show it
    DialogRect rect;
    unsigned styles;
    unsigned anchors = 0;
};

struct DialogTemplate {
    int id;
    const char* caption;
    DialogRect rect;
    unsigned styles;
    const char* fontName;
    int fontPointSize;
    // In template order, which is also the tab order.
    std::span<const ControlTemplate> controls;
};
