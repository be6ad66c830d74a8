// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QWidget>

namespace ambrel {

// Shows a modal warning with an OK button. Its text is plain, as it names folders and files
// from the disk.
void showWarning(QWidget* parent, const QString& title, const QString& text);

} // namespace ambrel
