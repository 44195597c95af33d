// The two contact pages on their own, under real mouse clicks: the filter's check boxes and the lists they make,
// and the group tree with the group that receives new contacts.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include "app/window/zel_contactfilter.h"
#include "app/window/zel_contactgroups.h"
#include "app/window/zel_pagetree.h"
#include "ui/zel_qstring.h"

namespace {

using rpc_groupslib_types::TRpcWorkSpace;

void ClickCell(QTreeWidget& tree, QTreeWidgetItem* item, int column) {
    ASSERT_NE(item, nullptr);
    tree.scrollToItem(item);
    const QRect cell = tree.visualItemRect(item);
    const int left = tree.header()->sectionViewportPosition(column);
    const QPoint at(left + tree.header()->sectionSize(column) / 2, cell.center().y());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
}

void ClickHeader(QTreeWidget& tree, int column) {
    QHeaderView* header = tree.header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

bool Checked(const QTreeWidgetItem* item) {
    return item->checkState(TZelContactFilter::kCheckColumn) == Qt::Checked;
}

class ContactFilterTest : public testing::Test {
protected:
    void SetUp() override {
        frame.resize(400, 400);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    void Fill(const TContactFilterSettings& settings) {
        frame.ShowSettings(settings);
        frame.FillTree({{"Endkunden", 1}, {"H\xE4ndler", 3}, {"Gro\xDFkunden", 2}},
                       {{"Stammkunde", 7}, {"Neukunde", 8}, {"Premium", 9}});
    }

    QTreeWidgetItem* Group(int id) const { return frame.FindNode(TZelContactFilter::kGroupsRoot, id); }
    QTreeWidgetItem* Category(int id) const { return frame.FindNode(TZelContactFilter::kCategoriesRoot, id); }

    TZelContactFilter frame;
};

TEST_F(ContactFilterTest, TheTreeShowsBothListsInTheirOrderWithTheStoredTicks) {
    TContactFilterSettings stored;
    stored.CustomerGroups.SetCommaText("3,42");
    stored.CustomerCategories.SetCommaText("9,7");
    Fill(stored);

    QTreeWidget& tree = *frame.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    const QTreeWidgetItem* groups = tree.topLevelItem(0);
    const QTreeWidgetItem* categories = tree.topLevelItem(1);
    EXPECT_EQ(groups->text(0), QStringLiteral("Gruppen"));
    EXPECT_EQ(categories->text(0), QStringLiteral("Kategorien"));
    EXPECT_TRUE(groups->isExpanded() && categories->isExpanded());
    EXPECT_FALSE(Checked(groups) || Checked(categories));
    ASSERT_EQ(groups->childCount(), 3);
    EXPECT_EQ(groups->child(1)->text(0), AnsiToQString("H\xE4ndler"));
    EXPECT_EQ(TZelPageTree::NodeData(groups->child(2)), 2);
    EXPECT_EQ(TZelPageTree::NodeImage(groups->child(2)), ii16FilterEntry);
    EXPECT_TRUE(Checked(Group(3)));
    EXPECT_FALSE(Checked(Group(1)) || Checked(Group(2)) || Checked(Category(8)));
    EXPECT_TRUE(Checked(Category(7)) && Checked(Category(9)));
    // A group that the ERP no longer has stays in the filter; it matches nobody.
    EXPECT_EQ(frame.GetSqlFilter(), "kKundenGruppe in (3,42) or kKundenKategorie in (7,9)");
}

TEST_F(ContactFilterTest, TickingBoxesMakesTheFilterAndARootStaysUnticked) {
    Fill({});
    EXPECT_EQ(frame.GetSqlFilter(), "");

    QTreeWidget& tree = *frame.Tree();
    ClickCell(tree, Category(9), TZelContactFilter::kCheckColumn);
    ClickCell(tree, Category(7), TZelContactFilter::kCheckColumn);
    EXPECT_EQ(frame.GetSqlFilter(), "kKundenKategorie in (7,9)");
    ClickCell(tree, Group(3), TZelContactFilter::kCheckColumn);
    ClickCell(tree, Category(9), TZelContactFilter::kCheckColumn);
    EXPECT_EQ(frame.GetSqlFilter(), "kKundenGruppe in (3) or kKundenKategorie in (7)");

    ClickCell(tree, tree.topLevelItem(0), TZelContactFilter::kCheckColumn);
    EXPECT_FALSE(Checked(tree.topLevelItem(0)));
    EXPECT_EQ(frame.CustomerGroups().GetCommaText(), "3");

    TContactFilterSettings taken;
    frame.TakeSettings(taken);
    EXPECT_EQ(taken.CustomerGroups.GetCommaText(), "3");
    EXPECT_EQ(taken.CustomerCategories.GetCommaText(), "7");
}

TEST_F(ContactFilterTest, TheCheckColumnsHeaderClearsEveryTick) {
    TContactFilterSettings stored;
    stored.CustomerGroups.SetCommaText("1,2");
    stored.CustomerCategories.SetCommaText("8");
    Fill(stored);

    ClickHeader(*frame.Tree(), TZelContactFilter::kCheckColumn);
    EXPECT_EQ(frame.CustomerGroups().Count(), 0);
    EXPECT_EQ(frame.CustomerCategories().Count(), 0);
    EXPECT_FALSE(Checked(Group(1)) || Checked(Group(2)) || Checked(Category(8)));
    EXPECT_EQ(frame.GetSqlFilter(), "");

    // The name column's header sorts instead, and leaves the ticks alone.
    ClickCell(*frame.Tree(), Group(2), TZelContactFilter::kCheckColumn);
    ClickHeader(*frame.Tree(), TZelContactFilter::kNameColumn);
    EXPECT_EQ(frame.Tree()->topLevelItem(0)->child(1)->text(0), AnsiToQString("Gro\xDFkunden"));
    EXPECT_EQ(frame.CustomerGroups().GetCommaText(), "2");
}

TRpcGroup Group(std::int32_t id, std::int32_t parent, TRpcWorkSpace workSpace, const std::string& name) {
    TRpcGroup group;
    group.ID = id;
    group.ParentRef = parent;
    group.WorkSpace = workSpace;
    group.Name = name;
    return group;
}

class ContactGroupTest : public testing::Test {
protected:
    void SetUp() override {
        // Group 12 is listed before its parent 11 and so lands below "Alle".
        groups.Add(Group(10, 0, TRpcWorkSpace::wsSystem, "Allgemein"));
        groups.Add(Group(12, 11, TRpcWorkSpace::wsShared, "Vertrieb Nord"));
        groups.Add(Group(11, 0, TRpcWorkSpace::wsShared, "Vertrieb"));
        groups.Add(Group(13, 11, TRpcWorkSpace::wsPersonal, "Meine Kontakte"));
        groups.Add(Group(14, 0, TRpcWorkSpace::wsForeign, "Fremd"));
        groups.Add(Group(15, 10, TRpcWorkSpace::wsForbidden, "Gesperrt"));
        page.resize(400, 400);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    [[nodiscard]] int ParentOf(std::int32_t id) const {
        const QTreeWidgetItem* node = page.FindNode(id);
        return node == nullptr ? 0 : TZelPageTree::NodeData(node->parent());
    }

    TRpcGroupList groups;
    TZelContactGroupPage page;
};

TEST_F(ContactGroupTest, EachGroupLiesBelowItsParentWhenTheParentCameFirst) {
    page.FillTree(&groups);
    QTreeWidget& tree = *page.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Alle"));
    EXPECT_EQ(ParentOf(12), TZelContactGroupPage::kRootData);
    EXPECT_EQ(ParentOf(13), 11);
    EXPECT_EQ(ParentOf(15), 10);
    EXPECT_EQ(TZelPageTree::NodeImage(page.FindNode(13)), ii16WorkSpacePersonal);
    EXPECT_TRUE(page.FindNode(13)->font(0).italic());
    EXPECT_TRUE(page.FindNode(14)->font(0).italic());
    EXPECT_FALSE(page.FindNode(10)->font(0).italic());

    // "Alle" stays open.
    tree.collapseItem(tree.topLevelItem(0));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
}

TEST_F(ContactGroupTest, TheStoredGroupIsFocusedWhereItMayReceiveContacts) {
    struct Case {
        std::int32_t stored;
        std::int32_t selected; // afterwards; 1 when the root is focused
    };
    for (const Case c : {Case{13, 13}, Case{10, 10}, Case{14, 1}, Case{15, 1}, Case{99, 1}}) {
        SCOPED_TRACE(c.stored);
        page.SetSelectedContactGroup(c.stored);
        page.FillTree(&groups);
        EXPECT_EQ(page.SelectedContactGroup(), c.selected);
        EXPECT_EQ(TZelPageTree::NodeData(page.Tree()->currentItem()),
                  c.selected == 1 ? TZelContactGroupPage::kRootData : c.selected);
    }
}

TEST_F(ContactGroupTest, AFailedLoadShowsOnlyTheRootAndKeepsTheChosenGroup) {
    page.SetSelectedContactGroup(13);
    page.FillTree(nullptr);
    EXPECT_EQ(page.Tree()->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(page.Tree()->currentItem(), page.Tree()->topLevelItem(0));
    EXPECT_EQ(page.SelectedContactGroup(), 13);
}

TEST_F(ContactGroupTest, ClickingAGroupChoosesItWhateverItsWorkSpace) {
    page.FillTree(&groups);
    ClickCell(*page.Tree(), page.FindNode(14), 0);
    EXPECT_EQ(page.SelectedContactGroup(), 14);
    ClickCell(*page.Tree(), page.Tree()->topLevelItem(0), 0);
    EXPECT_EQ(page.SelectedContactGroup(), 1);
}

TEST_F(ContactGroupTest, TheHeaderSortsUpThenDownThenAsksForTheServersOrder) {
    page.FillTree(&groups);
    QSignalSpy reload(&page, &TZelContactGroupPage::ReloadGroups);
    const QTreeWidgetItem* root = page.Tree()->topLevelItem(0);
    const auto firstChild = [&] { return QStringToAnsi(page.Tree()->topLevelItem(0)->child(0)->text(0)); };
    ASSERT_EQ(firstChild(), "Allgemein");
    ClickHeader(*page.Tree(), 0);
    EXPECT_EQ(firstChild(), "Allgemein");
    EXPECT_EQ(QStringToAnsi(root->child(root->childCount() - 1)->text(0)), "Vertrieb Nord");
    ClickHeader(*page.Tree(), 0);
    EXPECT_EQ(firstChild(), "Vertrieb Nord");
    EXPECT_EQ(reload.count(), 0);
    ClickHeader(*page.Tree(), 0);
    EXPECT_EQ(reload.count(), 1);
    page.FillTree(&groups);
    EXPECT_EQ(QStringToAnsi(page.Tree()->topLevelItem(0)->child(1)->text(0)), "Vertrieb Nord");
}

} // namespace
