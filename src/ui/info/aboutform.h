// SPDX-License-Identifier: MIT

#pragma once

#include "ui/info/infowindow.h"

#include "ui/toolkit/label.h"
#include "ui/toolkit/picturebox.h"

namespace ambrel {

// The about window. Its OK button carries the window's own name.
class AboutForm : public InfoWindow
{
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);

    PictureBox* Picture1 = nullptr;
    Label* Label1 = nullptr;
    Label* Label2 = nullptr;
    // The OK button, object name "AboutForm". C++ allows no member named like its class, so
    // the member takes the nearest legal name.
    QPushButton* AboutForm_ = nullptr;
    QPushButton* Command2 = nullptr;

private:
    void AboutForm_Click();
    void Command2_Click();
};

} // namespace ambrel
