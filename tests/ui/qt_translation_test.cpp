/*
 * Checks that Qt's own dialogs speak Russian once the translation is installed and stay English
 * when the folder given holds none. Each test keeps what InstallQtTranslation returns in the
 * fixture, then reads the texts of dialogs built after that call, and TearDown takes the
 * translator out of the application again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "tests/support/temp_dir.h"
#include "ui/qt_translation.h"

namespace {

// Removes the translator a test installed, so that the next test sees Qt's own texts again.
class QtTranslationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Null after a skipped test or a missing translation: nothing was installed then.
        if (translator_ != nullptr) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
    }

    QTranslator* translator_ = nullptr;
};

QString CancelButtonText() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Talmoro"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

// The folder chooser as the window opens it where the desktop offers no chooser of its own.
QString FolderChooserLookInText() {
    QFileDialog chooser;
    // A native chooser has no Qt label inside it for findChild to return.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    auto* label = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    // Without the label the text is empty, so the comparison in the test fails instead of
    // crashing.
    return label != nullptr ? label->text() : QString();
}

TEST_F(QtTranslationTest, QuestionsAndFolderChooserSpeakRussian) {
    translator_ = InstallQtTranslation(*QCoreApplication::instance());
    // Null means no translation was found, which depends on the machine, so the test is skipped.
    if (translator_ == nullptr) {
        GTEST_SKIP() << "Qt's Russian translation is not installed";
    }
    EXPECT_EQ(CancelButtonText(), QStringLiteral("Отмена"));
    EXPECT_EQ(FolderChooserLookInText(), QStringLiteral("Перейти к:"));
}

TEST_F(QtTranslationTest, MissingTranslationChangesNothing) {
    const testing_support::TempDir empty;
    translator_ =
        InstallQtTranslation(*QCoreApplication::instance(), QString::fromStdString(empty.str()));
    EXPECT_EQ(translator_, nullptr);
    EXPECT_EQ(CancelButtonText(), QStringLiteral("Cancel"));
    EXPECT_EQ(FolderChooserLookInText(), QStringLiteral("Look in:"));
}

}  // namespace
