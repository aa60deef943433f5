#include "ui/template_renderer.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "ui/dialog_units.h"
#include "ui/mnemonics.h"
#include "ui/results_view.h"

namespace {

// Where the template's font is missing, a font with the metrics of the one templates were drawn
// with stands in: in a wider one the captions would no longer fit their controls.
constexpr const char* kFontStandIns[] = {"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                         "Arimo"};

// The template's font at the template's size, or at the desktop's font size where that is
// larger: dialog units follow the font, so the whole dialog grows with it and nothing is cut.
QFont TemplateFont(const DialogTemplate& dialogTemplate) {
    QStringList families{QString::fromUtf8(dialogTemplate.fontName)};
    for (const char* standIn : kFontStandIns) {
        families.append(QString::fromLatin1(standIn));
    }
    // A desktop font given in pixels has no point size of its own: the one it comes out at.
    const QFont desktop = QApplication::font();
    const qreal desktopPoints =
        desktop.pointSizeF() > 0 ? desktop.pointSizeF() : QFontInfo(desktop).pointSizeF();
    QFont font(families.front());
    font.setPointSizeF(std::max<qreal>(dialogTemplate.fontPointSize, desktopPoints));
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// A caption laid out to the left grows to the right as far as its text needs: where no font
// with the template's metrics is installed, a wider one would cut its end, the colon first.
QRect WithRoomForCaption(QRect rect, const QWidget& control) {
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (label != nullptr && (label->alignment() & Qt::AlignLeft) != 0) {
        rect.setWidth(std::max(rect.width(), label->sizeHint().width()));
    }
    return rect;
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(WithMnemonic(text), parent);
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
            // Whatever the scan sets later is shown as it is, never read as markup.
            label->setTextFormat(Qt::PlainText);
            const Qt::Alignment horizontal =
                (control.styles & kAlignRight) != 0 ? Qt::AlignRight : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            return label;
        }
    }
    return nullptr;
}

Qt::WindowFlags FrameFlags(unsigned styles) {
    // A dialog frame: caption, system menu and close box; a maximise box only where it can be
    // resized.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((styles & kResizable) != 0) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    // A top-level window of its own kind gets its own taskbar entry; a dialog may not.
    flags |= (styles & kAppWindow) != 0 ? Qt::Window : Qt::Dialog;
    if ((styles & kMinimizeBox) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

// Moves and stretches the controls of a resizable dialog by how much the dialog has grown
// beyond the template's size, each as its anchors say.
class AnchorLayout : public QObject {
  public:
    struct Item {
        QWidget* widget;
        QRect rect;  // at the template's size
        unsigned anchors;
    };

    AnchorLayout(QDialog& dialog, QSize templateSize, std::vector<Item> items)
        : QObject(&dialog), templateSize_(templateSize), items_(std::move(items)) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            Place(static_cast<QResizeEvent*>(event)->size() - templateSize_);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Place(QSize growth) const {
        const int dx = std::max(growth.width(), 0);
        const int dy = std::max(growth.height(), 0);
        for (const Item& item : items_) {
            QRect rect = item.rect;
            if ((item.anchors & kFollowRight) != 0) {
                rect.translate(dx, 0);
            }
            if ((item.anchors & kFollowBottom) != 0) {
                rect.translate(0, dy);
            }
            if ((item.anchors & kGrowWidth) != 0) {
                rect.setWidth(rect.width() + dx);
            }
            if ((item.anchors & kGrowHeight) != 0) {
                rect.setHeight(rect.height() + dy);
            }
            item.widget->setGeometry(rect);
        }
    }

    QSize templateSize_;
    std::vector<Item> items_;
};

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
    const QSize size = units.ToPixels(dialogTemplate.rect).size();
    const bool resizable = (dialogTemplate.styles & kResizable) != 0;
    if (resizable) {
        dialog.setMinimumSize(size);
        dialog.resize(size);
    } else {
        dialog.setFixedSize(size);
    }
    dialog.setSizeGripEnabled(false);

    std::vector<RenderedControl> controls;
    std::vector<AnchorLayout::Item> anchored;
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, &dialog);
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(WithRoomForCaption(units.ToPixels(control.rect), *widget));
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
        anchored.push_back({widget, widget->geometry(), control.anchors});
    }
    if (resizable) {
        new AnchorLayout(dialog, size, std::move(anchored));
    }
    return RenderedDialog(std::move(controls));
}
