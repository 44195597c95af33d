#include "app/window/zel_page_helpers.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "ui/zel_qstring.h"

namespace {

class TZelSpinEdit final : public QSpinBox {
public:
    TZelSpinEdit(QWidget* parent, int largeStep) : QSpinBox(parent), largeStep_(largeStep) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool up = event->key() == Qt::Key_PageUp;
        if (largeStep_ > 0 && !isReadOnly() && (up || event->key() == Qt::Key_PageDown)) {
            stepBy(up ? largeStep_ : -largeStep_);
            event->accept();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }

private:
    int largeStep_;
};

} // namespace

QLabel* NewLabel(QWidget* parent, const char* name, std::string_view caption) {
    auto* label = new QLabel(AnsiToQString(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QSpinBox* NewSpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value, int largeStep) {
    auto* spin = new TZelSpinEdit(parent, largeStep);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setAccelerated(true);
    spin->setMinimumWidth(90);
    return spin;
}

QLineEdit* NewTextEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* NewPasswordEdit(QWidget* parent, const char* name, int maxLength) {
    QLineEdit* edit = NewTextEdit(parent, name, maxLength);
    edit->setEchoMode(QLineEdit::Password);
    // A bullet for each character, whatever the style would choose.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    return edit;
}

void AddRow(QGridLayout& grid, int row, QLabel* label, QWidget* control) {
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}
