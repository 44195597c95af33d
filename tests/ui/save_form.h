#pragma once

#include "ui/zel_baritem.h"
#include "ui/zel_form.h"

// A window of the program with a menu button that keeps its shortcut to itself.
class TZelSaveForm : public TZelForm {
    Q_OBJECT
public:
    TZelSaveForm() {
        button = new TdxBarButtonEx(this);
        button->setObjectName("dxBBSaveAndClose");
        button->SetCaption(QString::fromUtf8("Speichern und schließen"));
        button->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
    }
    TdxBarButtonEx* button;
};
