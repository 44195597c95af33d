#pragma once

// What the pages of the settings window share in building their controls.

#include <string>
#include <string_view>

class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

// A named child control with a German caption; the language overwrites it under the name.
QLabel* NewLabel(QWidget* parent, const char* name, std::string_view caption);
// Page Up and Page Down step by largeStep, or by ten single steps where it is 0.
QSpinBox* NewSpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value, int largeStep = 0);
QLineEdit* NewTextEdit(QWidget* parent, const char* name, int maxLength = 32767);
// A text edit that shows each character as a dot.
QLineEdit* NewPasswordEdit(QWidget* parent, const char* name, int maxLength = 32767);
// A row of the grid: caption, then the control, which the caption's accelerator focuses.
void AddRow(QGridLayout& grid, int row, QLabel* label, QWidget* control);
