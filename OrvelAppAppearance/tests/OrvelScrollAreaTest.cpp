/*
 * Checks which scroll area is found in a widget tree and that scrolling to an end moves that one
 * alone. The search goes depth first, counts the starting widget itself, and accepts null.
 */
#include <OrvelAppAppearance/OrvelScrollArea.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using OrvelAppAppearance::findScrollArea;

namespace {

TEST(FindScrollArea, TakesTheFirstScrollAreaDepthFirst)
{
    // root
    //   form: combo box (its popup list made), text field, nested: deep scroll area
    //   shallow scroll area
    QWidget root;
    auto* form = new QWidget(&root);
    auto* combo = new QComboBox(form);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    // Asking for the view creates the popup list, itself a scrolling widget. Neither it nor the
    // text field may count as a find.
    ASSERT_NE(combo->view(), nullptr);
    new QTextEdit(form);
    auto* nested = new QWidget(form);
    auto* deep = new QScrollArea(nested);
    auto* shallow = new QScrollArea(&root);

    EXPECT_EQ(findScrollArea(&root), deep);
    EXPECT_EQ(findScrollArea(shallow), shallow);
    EXPECT_EQ(findScrollArea(combo), nullptr);
    EXPECT_EQ(findScrollArea(nullptr), nullptr);

    // Takes the deep area along as its child, which leaves the shallow one as the first.
    delete nested;
    EXPECT_EQ(findScrollArea(&root), shallow);
}

TEST(ScrollToTopOrBottom, MovesTheFirstScrollAreaOnly)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* nested = new QWidget;
    auto* nestedLayout = new QVBoxLayout(nested);
    QScrollArea* areas[2];
    for (QScrollArea*& area : areas) {
        area = new QScrollArea;
        auto* content = new QWidget;
        // Far taller than the 100-pixel area, so there is a range to scroll.
        content->setFixedSize(200, 2000);
        area->setWidget(content);
        area->setFixedSize(150, 100);
    }
    nestedLayout->addWidget(areas[0]);
    layout->addWidget(nested);
    layout->addWidget(areas[1]);
    window.show();

    OrvelAppAppearance::scrollToTopOrBottom(&window, true);
    // Without this check a range of zero would satisfy the next line.
    EXPECT_GT(areas[0]->verticalScrollBar()->value(), 0);
    EXPECT_EQ(areas[0]->verticalScrollBar()->value(), areas[0]->verticalScrollBar()->maximum());
    EXPECT_EQ(areas[1]->verticalScrollBar()->value(), 0);

    OrvelAppAppearance::scrollToTopOrBottom(&window, false);
    EXPECT_EQ(areas[0]->verticalScrollBar()->value(), 0);
    OrvelAppAppearance::scrollToTopOrBottom(nullptr, true);
}

}  // namespace
