/*
 * Checks that installQtTranslations() turns the texts Qt itself supplies, on message box buttons
 * and in the file dialog, into German.
 */
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include "app/startup.h"

namespace {

// Qt's own dialogs and buttons in the program's language.
TEST(QtTranslationsTest, QtsOwnDialogsAndButtonsSpeakGerman)
{
    // Installed before the dialogs are built, because they fetch their texts while being made.
    ASSERT_TRUE(installQtTranslations());

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Save)->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(box.button(QMessageBox::Discard)->text(), QStringLiteral("Verwerfen"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    QFileDialog dialog;
    // A native dialog has no Qt label to look up by name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Suchen in:"));
}

} // namespace
