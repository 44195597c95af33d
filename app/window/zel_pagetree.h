#pragma once

// What the two trees of the contact pages share: the program's 16-pixel pictures (the trees' nodes among them, and
// those of the bar buttons and the paste button), the look (no border, rows 22 pixels high, alternating row colours of
// the skin, no root lines, no expanding by double click, text cut with an ellipsis and shown whole as a hint) and the
// order of names when the user sorts a column.

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "ui/zel_treelist.h"

class TZelImageList;

// The pictures of the tree nodes and the bar buttons by their index in the program's 16-pixel list.
enum TZelImage16 : int {
    ii16Settings = 1,
    // An ERP customer group or category.
    ii16FilterEntry = 3,
    // A root node; also the system work space's group (TZelData::GetWorkSpaceImageIndex gives 5 to 9).
    ii16Root = 5,
    ii16WorkSpaceForbidden = 6,
    ii16WorkSpacePersonal = 7,
    ii16WorkSpaceShared = 8,
    ii16WorkSpaceForeign = 9,
    ii16SaveAndClose = 11,
    ii16Info = 12,
    ii16Exit = 14,
    // Drawn into the header of a check column.
    ii16CheckHeader = 18,
    // The paste button of the initial set-up page, up and held down.
    ii16Paste = 19,
    ii16PasteDown = 20,
};

// The program's 16-pixel pictures; an index without a picture draws nothing. Main thread.
const TZelImageList& ImageList16();

// A node whose names sort by the program's collation, letter case ignored.
class TZelPageTreeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

class TZelPageTree : public TZelTreeList {
    Q_OBJECT
public:
    explicit TZelPageTree(QWidget* parent = nullptr);

    // A node under parent (a top-level node without one) with a text, a picture of ImageList16 and its data.
    TZelPageTreeItem* AddNode(QTreeWidgetItem* parent, const QString& text, int imageIndex, int nodeData);
    // The data of a node; 0 for none.
    [[nodiscard]] static int NodeData(const QTreeWidgetItem* item);
    [[nodiscard]] static int NodeImage(const QTreeWidgetItem* item);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyRowColors();
};
