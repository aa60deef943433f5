/*
 * Fills the dialog with controls from a template, then has the IDOK button close it as accepted.
 */
#include "ui/about_dlg.h"

#include <QPushButton>

#include "ui/dialog_templates.h"
#include "ui/template_renderer.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const RenderedDialog controls = RenderTemplate(*this, g_aboutBoxTemplate);
    connect(controls.Find<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
}
