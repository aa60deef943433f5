#pragma once

#include <QDialog>
#include <vector>

#include "ui/dialog_template.h"

struct RenderedControl {
    int id;
    QWidget* widget;
};

// The widgets that a template became, in template order.
class RenderedDialog {
  public:
    explicit RenderedDialog(std::vector<RenderedControl> controls)
        : controls_(std::move(controls)) {}

    const std::vector<RenderedControl>& Controls() const { return controls_; }

    // The first control with identifier `id`, or null.
    QWidget* Find(int id) const;
    template <typename T>
    T* Find(int id) const {
        return qobject_cast<T*>(Find(id));
    }

  private:
    std::vector<RenderedControl> controls_;
};

// Gives `dialog` the template's font (or the desktop's, where larger), caption, frame and size
// (fixed, or the smallest of a resizable dialog), and creates its controls as children, placed
// in pixels of that font, with their texts, alignments and tab order; in a resizable dialog
// they follow its edges as their anchors say. A list view becomes a ResultsView.
RenderedDialog RenderTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate);
