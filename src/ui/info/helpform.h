// SPDX-License-Identifier: MIT

#pragma once

#include "ui/info/infowindow.h"

#include "ui/toolkit/label.h"
#include "ui/toolkit/picturebox.h"

namespace ambrel {

// The general-help window.
class HelpForm : public InfoWindow
{
    Q_OBJECT
public:
    explicit HelpForm(QWidget* parent = nullptr);

    static QString helpText();

    // The constructor sets all three pointers. The dialog is the Qt parent of these controls and
    // deletes them, so callers must not.
    PictureBox* Picture1 = nullptr;
    Label* Label1 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    void Command1_Click();
};

} // namespace ambrel
