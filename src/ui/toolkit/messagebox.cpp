// SPDX-License-Identifier: MIT

#include "ui/toolkit/messagebox.h"

#include <QMessageBox>

namespace ambrel {

// Blocks in the box's own event loop until it is closed; the text format is set before that.
void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace ambrel
