#include "ui/template_renderer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/results_view.h"

namespace {

// Where the template's font is missing, a font with the metrics of the one templates were drawn
// with stands in: in a wider one the captions would no longer fit their controls.
constexpr const char* kFontStandIns[] = {"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                         "Arimo"};

QFont TemplateFont(const DialogTemplate& dialogTemplate) {
    QStringList families{QString::fromUtf8(dialogTemplate.fontName)};
    for (const char* standIn : kFontStandIns) {
        families.append(QString::fromLatin1(standIn));
    }
    QFont font(families.front(), dialogTemplate.fontPointSize);
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            // Enter presses the button that has the focus, and only the default button
            // elsewhere; QDialog would otherwise make every focused button its default.
            button->setAutoDefault(false);
            button->setDefault((control.styles & kDefaultButton) != 0);
            return button;
        }
        case ControlKind::ListView: {
            auto* list = new ResultsView(parent);
            list->setFrameShape((control.styles & kBorder) != 0 ? QFrame::StyledPanel
                                                                : QFrame::NoFrame);
            return list;
        }
        case ControlKind::ProgressBar: {
            auto* progress = new QProgressBar(parent);
            progress->setTextVisible(false);
            progress->setRange(0, 100);
            progress->setValue(0);
            return progress;
        }
        case ControlKind::StaticText: {
            auto* label = new QLabel(text, parent);
            const Qt::Alignment horizontal =
                (control.styles & kAlignRight) != 0 ? Qt::AlignRight : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            return label;
        }
    }
    return nullptr;
}

Qt::WindowFlags FrameFlags(unsigned styles) {
    // A dialog frame of fixed size: caption, system menu and close box, no maximise box.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // A top-level window of its own kind gets its own taskbar entry; a dialog may not.
    flags |= (styles & kAppWindow) != 0 ? Qt::Window : Qt::Dialog;
    if ((styles & kMinimizeBox) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

}  // namespace

QWidget* RenderedDialog::Find(int id) const {
    for (const RenderedControl& control : controls_) {
        if (control.id == id) {
            return control.widget;
        }
    }
    return nullptr;
}

RenderedDialog RenderTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    dialog.setFont(TemplateFont(dialogTemplate));
    const DialogUnits units(dialog.font());

    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    dialog.setWindowFlags(FrameFlags(dialogTemplate.styles));
    dialog.setFixedSize(units.ToPixels(dialogTemplate.rect).size());
    dialog.setSizeGripEnabled(false);

    std::vector<RenderedControl> controls;
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, &dialog);
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(units.ToPixels(control.rect));
        if ((control.styles & kTabStop) != 0) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop != nullptr) {
                QWidget::setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        controls.push_back({control.id, widget});
    }
    return RenderedDialog(std::move(controls));
}
