// SPDX-License-Identifier: MIT

#include "ui/info/helpform.h"

#include "ui/toolkit/layout.h"

#include <QPushButton>

namespace ambrel {

// Supplies the general help text and the dialog that shows it, with one wrapping label, the shared
// picture and an OK button that closes it. The text comes from a static method, so it can be read
// without building a window.
QString HelpForm::helpText()
{
    return QStringLiteral(
        "Use the directory list boxes and the file list boxes to navigate to the WAV file you want to play. "
        "Then either double-click the file, or click on the file and click \"Play WAV File\". "
        "The Enable Filtering button will show only WAV files with the .WAV extension. "
        "Further questions are welcome at www.example.com or help@example.com.");
}

HelpForm::HelpForm(QWidget* parent)
    : InfoWindow(QStringLiteral("HelpForm"), QStringLiteral("General Help"), QRect(1935, 2190, 6300, 2070),
                 QStringLiteral(":/pictures/book.ico"), parent)
{
    Picture1 = makePicture(0, 120);
    // Wrapping turns auto-size off, so a longer text needs a taller rectangle here. This one ends
    // at 2055, just inside the client height of 2070, so the window would have to grow too.
    Label1 = makeLabel(QStringLiteral("Label1"), QRect(1320, 0, 4935, 2055),
                       layoutFont(QStringLiteral("Times New Roman"), 12), true, helpText());
    Command1 = makeButton(QStringLiteral("Command1"), QRect(0, 1440, 1215, 615), QStringLiteral("OK"));
    setTabOrder(Picture1, Command1);
    setFocusOnOpen(Picture1);
    connect(Command1, &QPushButton::clicked, this, &HelpForm::Command1_Click);
}

void HelpForm::Command1_Click()
{
    close();
}

} // namespace ambrel
