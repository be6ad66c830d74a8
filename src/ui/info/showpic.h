// SPDX-License-Identifier: MIT

#pragma once

#include "ui/info/infowindow.h"

#include "ui/toolkit/label.h"
#include "ui/toolkit/picturebox.h"

namespace ambrel {

// The window with information on the author, opened from the about window.
class ShowPic : public InfoWindow
{
    Q_OBJECT
public:
    explicit ShowPic(QWidget* parent = nullptr);

    Label* Label1 = nullptr;
    PictureBox* Picture1 = nullptr;
    Label* Label2 = nullptr;
    Label* Label3 = nullptr;
    Label* Label4 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    void Command1_Click();
};

} // namespace ambrel
